/*
 * Declares the host through which the viewport interaction reaches the Studio controller. It
 * watches the controller without owning it and carries the context menu's commands as a member
 * built on the same controller.
 */
#pragma once

#include "studio/studio_viewport_menu_commands.h"
#include "studio/viewport/viewport_host.h"

#include <QPointer>

class EditorUIBuilder;

// The Studio controller as the 3D view's mouse handling sees it.
class StudioViewportHost : public ViewportHost {
public:
  // Both members get the same controller pointer; a null one is accepted here and tested at each
  // call in the source file.
  explicit StudioViewportHost(EditorUIBuilder* builder) : _builder(builder), _menu_commands(builder) {}

  // Makes the viewport interaction for the controller once and keeps it as
  // the controller's delegate (owned by the controller).
  static void install(EditorUIBuilder* builder);

  engine::Camera3D* camera() const override;
  Connector* ensure_connector() override;
  GameMain* game_main() override;
  ExplorerView* explorer() const override;
  bool has_layout() const override;
  QWidget* viewport_panel() const override;
  QWidget* right_panel() const override;
  QWidget* script_view_panel() const override;
  QWidget* curve_panel() const override;
  QWidget* viewport_container() const override;
  QSizeF view_size() const override;
  QPointF mouse_window_pos() const override;
  bool select_whole_model() const override;
  QString active_tab() const override;
  bool team_view_only() const override;
  bool is_tool_active() override;
  bool grid_snap_enabled() const override;
  QString snap_text() override;
  double parse_snap_value(const QString& text) override;
  // Points into this object, so it is valid only as long as the host is and must not be deleted by
  // the caller.
  ViewportMenuCommands* menu_commands() override { return &_menu_commands; }
  void on_entity_selected(const QString& entity_id) override;
  bool handle_pick_target(const QString& block_id) override;
  void hide_light_gizmo() override;
  void refresh_properties_for_selection() override;

private:
  // Becomes null when the controller is destroyed, which is what the tests in the methods rely on.
  QPointer<EditorUIBuilder> _builder;
  StudioViewportMenuCommands _menu_commands;
};
