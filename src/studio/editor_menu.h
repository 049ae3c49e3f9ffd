#pragma once

#include "studio/menu_bar_button.h"
#include "studio/menu_delegate.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class Layout;
class QAbstractButton;
class QEvent;
class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QWidget;
class SnapCheck;

// The Studio window's two top rows: the menu bar (File, Edit, Test/Debug,
// Cosmetics and the account button) and the ribbon of tool groups below it.
// It holds no editing logic: every item and button goes to a call of its
// host, which the root fills, and the ribbon's controls are published
// through the host for the other delegates. It also offers the
// shared factories for bar buttons, ribbon buttons, popups and icons.
// Its build is split by row: editor_menu.cpp (bar, factories, account) and
// editor_menu_ribbon.cpp.
class EditorMenu : public QObject, public MenuDelegate {
  Q_OBJECT
public:
  static constexpr const char* RECENT_CFG = "recent_projects.cfg";
  static constexpr int MAX_RECENT = 8;
  static constexpr int MENU_BUTTON_H = 22;
  static constexpr int MENU_FONT = 12;
  static constexpr int TOOL_BUTTON_W = 52;
  static constexpr int TOOL_BUTTON_H = 56;
  static constexpr int TOOL_ICON = 26;
  static constexpr int TOOL_FONT = 10;
  static constexpr int DROP_W = 20;
  static constexpr int ADD_ELEMENT_W = 96;
  static constexpr int POPUP_ICON = 20;
  static constexpr int GROUP_SEPARATOR_W = 2;
  static constexpr int GROUP_SEPARATOR_H = 76;
  static constexpr int GRID_FIELD_MAX = 6;
  static constexpr int ROT_FIELD_MAX = 4;
  static constexpr const char* ACCOUNT_INITIAL = "Not signed in ▾";
  // The control modifier on every system (Qt's CTRL is Command on macOS).
#ifdef Q_OS_MACOS
  static constexpr int CTRL = int(Qt::META);
#else
  static constexpr int CTRL = int(Qt::CTRL);
#endif

  static constexpr int SNAP_FIELD_W = 56;
  static constexpr int SNAP_FIELD_H = 22;
  static constexpr int SNAP_UNIT_W = 22;

  // What the bar and ribbon reach of the Studio. A call left unset is not
  // offered: its item or button does nothing.
  struct Host {
    // The frame whose top rows are built; none: nothing is built.
    std::function<Layout*()> layout;
    // Publishes a built control under its key ("select_btn", "snap_value", ...).
    std::function<void(const QString& key, QObject* control)> publish;

    // --- the bar
    std::function<void(QMenu* popup)> cosmetics_menu_opens;
    std::function<void(int id)> cosmetics_item;
    std::function<void(int id)> studio_item;
    std::function<void()> log_out;
    // The co-editing window.
    std::function<void()> team_window;
    // Opens a project file once unsaved work was saved or given up, then runs
    // `opened`; unset while there is no project store.
    std::function<void(const QString& path, std::function<void()> opened)> open_project;

    // --- the ribbon's buttons
    std::function<void()> select_tool, move_tool, resize_tool, rotate_tool;
    std::function<void()> add_cube;
    std::function<void(int shape)> add_shape;
    std::function<void()> group, ungroup, curve_maker;
    std::function<void(int id)> group_item;
    std::function<void(int id)> add_element;
    std::function<void()> sculpt_union, sculpt_negate, sculpt_separate;
    std::function<void()> asset_box;

    // --- the snap and whole-model controls
    std::function<void(bool on)> grid_snap_toggled;
    std::function<void(QEvent* event)> grid_snap_key;
    std::function<void(const QString& text)> grid_snap_edited;
    std::function<void(bool on)> rot_snap_toggled;
    std::function<void(QEvent* event)> rot_snap_key;
    std::function<void(const QString& text)> rot_snap_edited;
    std::function<void(const QString& text, QLineEdit* field)> snap_submitted;
    std::function<void(bool on)> whole_model_toggled;
    // The states the switches start in, and the rotate step field once built.
    std::function<bool()> rot_snap_on;
    std::function<bool()> whole_model_on;
    std::function<void(QLineEdit* field)> keep_rot_snap_field;
  };

  explicit EditorMenu(Host host, QObject* parent = nullptr);
  ~EditorMenu() override;

  Host host;

  // --- built controls (null until built)
  QPointer<MenuBarButton> _account_btn;
  QPointer<QMenu> _account_popup;
  QPointer<QMenu> _account_studio_menu;
  QPointer<QMenu> _recent_menu;
  QStringList _recent_projects;

  // --- MenuDelegate
  void create_menus() override;
  void apply_tooltip_theme() override;
  QIcon load_icon(const QString& file_name) override;
  void add_menu_item(QMenu* popup, const QString& icon_name, const QString& label, int id, int accel = 0) override;
  QAbstractButton* create_tool_button(const QString& text, const QString& icon_name, bool toggle = false) override;
  QAbstractButton* make_menu_button(const QString& label) override;
  void style_popup_menu(QMenu* popup) override;
  // recent projects (editor_menu_recent.cpp)
  void load_recent_projects() override;
  void save_recent_projects() override;
  void add_recent_project(const QString& path) override;
  void rebuild_recent_menu() override;
  void apply_ui_scale() override;
  void on_recent_project_pressed(int id) override;
  static QString recent_cfg_path();
  void update_account_button(bool logged, const QString& username) override;

  void _on_account_popup_id(int id);

  // Calls handler with the id of every item chosen directly in popup (not in
  // its submenus, whose choices Qt also reports to it).
  static void connect_id_pressed(QMenu* popup, QObject* context, std::function<void(int)> handler);
  // The id an item was added with (-1 for other actions).
  static int item_id(const QAction* action);
  // A label shown as it stands: Qt would read "&" as a mnemonic.
  static QString literal(const QString& text);

private:
  void _build_menu_bar();
  void _build_ribbon();
  void _store_metadata();

  // ribbon parts (editor_menu_ribbon.cpp)
  QWidget* _make_group(const QString& caption, QWidget* controls);
  QWidget* _make_group_separator();
  QToolButton* _make_drop_button(const QString& text, int width);
  QLineEdit* _make_step_field(const QString& text, int max_length);
  QLabel* _make_unit_label(const QString& text);
  QWidget* _build_edit_group();
  QWidget* _build_snap_group();
  QWidget* _build_whole_model_group();
  QWidget* _build_insert_group();
  QWidget* _build_other_tools_group();
  QWidget* _build_sculpting_group();
  QWidget* _build_view_group();
  void _fill_add_element_popup(QMenu* popup);

  // Interface pixels to device-independent pixels of the Studio window.
  int _px(double units) const;
  Layout* _layout() const { return host.layout ? host.layout() : nullptr; }
  std::function<int(double)> px() const;
  QString _studio_site_host() const;

  QList<QPointer<MenuBarButton>> _bar_buttons;
  // Published controls, by metadata key, in build order.
  QList<QPair<QString, QPointer<QObject>>> _published;
  bool _bar_built = false;
};
