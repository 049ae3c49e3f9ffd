#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>

class Connector;
class ExplorerView;
class GameMain;
class QWidget;
class ViewportMenuCommands;

namespace engine {
class Camera3D;
}  // namespace engine

// What the 3D view's mouse handling asks of the Studio controller that made
// it. Each answer may be missing (null, false, empty); the step that needs it
// then does nothing.
class ViewportHost {
public:
  virtual ~ViewportHost() = default;

  virtual engine::Camera3D* camera() const { return nullptr; }
  // The hub, looked up again when it is not known yet.
  virtual Connector* ensure_connector() { return nullptr; }
  virtual GameMain* game_main() { return nullptr; }
  virtual ExplorerView* explorer() const { return nullptr; }

  // --- the window's regions (null while missing)
  virtual bool has_layout() const { return false; }
  virtual QWidget* viewport_panel() const { return nullptr; }
  virtual QWidget* right_panel() const { return nullptr; }
  virtual QWidget* script_view_panel() const { return nullptr; }
  virtual QWidget* curve_panel() const { return nullptr; }
  // The widget that shows the 3D view, and the size of the view it shows
  // (invalid while there is no view).
  virtual QWidget* viewport_container() const { return nullptr; }
  virtual QSizeF view_size() const { return {}; }
  // The mouse in window pixels.
  virtual QPointF mouse_window_pos() const { return {}; }

  // --- state
  virtual bool select_whole_model() const { return false; }
  // "view" or "script".
  virtual QString active_tab() const { return QStringLiteral("view"); }
  virtual bool team_view_only() const { return false; }
  // The move, resize or rotate tool is on.
  virtual bool is_tool_active() { return false; }
  // The ribbon's grid: whether it is on, its field's text and that text as
  // a number in the display unit.
  virtual bool grid_snap_enabled() const { return false; }
  virtual QString snap_text() { return {}; }
  virtual double parse_snap_value(const QString& text) { return 0.0; }
  // What the right-click menu's items run.
  virtual ViewportMenuCommands* menu_commands() { return nullptr; }

  // --- what a press hands on
  virtual void on_entity_selected(const QString& entity_id) {}
  // Offers a block to a pending parent, primary-part or weld pick; true when
  // a pick was waiting and took it.
  virtual bool handle_pick_target(const QString& block_id) { return false; }
  virtual void hide_light_gizmo() {}
  virtual void refresh_properties_for_selection() {}
};
