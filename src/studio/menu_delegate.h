#pragma once

#include <QIcon>
#include <QString>

class QAbstractButton;
class QMenu;

// What the Studio controller forwards to its menu object (menu bar, ribbon,
// recent projects). An operation left as it is here means the feature is
// not there yet: the controller's facade then gives the same as without a
// menu object.
class MenuDelegate {
public:
  virtual ~MenuDelegate() = default;

  virtual void create_menus() {}
  virtual void apply_tooltip_theme() {}
  // A null icon when there is none.
  virtual QIcon load_icon(const QString& file_name) { return {}; }
  virtual void add_menu_item(QMenu* popup, const QString& icon_name, const QString& label, int id, int accel = 0) {}
  // Null: the controller makes a plain button.
  virtual QAbstractButton* create_tool_button(const QString& text, const QString& icon_name, bool toggle = false) {
    return nullptr;
  }
  virtual QAbstractButton* make_menu_button(const QString& label) { return nullptr; }
  virtual void style_popup_menu(QMenu* popup) {}
  virtual void load_recent_projects() {}
  virtual void save_recent_projects() {}
  virtual void add_recent_project(const QString& path) {}
  virtual void rebuild_recent_menu() {}
  virtual void on_recent_project_pressed(int id) {}
  virtual void update_account_button(bool logged, const QString& username) {}
  // Sizes the bar and the ribbon again at the current interface scale.
  virtual void apply_ui_scale() {}
};
