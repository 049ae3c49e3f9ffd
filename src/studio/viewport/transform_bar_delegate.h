#pragma once

#include <QString>
#include <QVariantMap>

class QEvent;
class QLineEdit;

// What the Studio controller forwards to the ribbon's transform bar (tool
// switches, grid and rotate snap, whole-model selection, light gizmo).
// Defaults are what the facades give while the bar is missing.
class TransformBarDelegate {
public:
  virtual ~TransformBarDelegate() = default;

  virtual void on_select_toggle() {}
  virtual void on_move_toggle() {}
  virtual void on_resize_toggle() {}
  virtual void on_rotate_toggle() {}
  virtual bool is_tool_active() { return false; }
  virtual void on_grid_snap_toggled(bool value) {}
  virtual void on_snap_value_gui_input(QEvent* event) {}
  virtual void on_grid_snap_value_changed(const QString& new_text) {}
  virtual void on_snap_field_submitted(const QString& text, QLineEdit* field) {}
  virtual QString get_snap_text() { return QStringLiteral("50"); }
  virtual double parse_snap_value(const QString& text) { return 50.0; }
  virtual void refresh_snap_field_for_units() {}
  virtual void apply_grid_snap_to_connector() {}
  virtual void on_rot_snap_toggled(bool enabled) {}
  virtual double get_rot_snap_deg() { return 15.0; }
  virtual void on_rot_snap_gui_input(QEvent* event) {}
  virtual void on_rot_snap_changed(const QString& text) {}
  virtual void on_model_select_toggle(bool value) {}
  virtual void apply_select_mode_to_connector() {}
  virtual void show_light_gizmo(const QString& entity_id, const QVariantMap& data) {}
  virtual void update_light_gizmo(const QString& entity_id, const QVariantMap& data) {}
  virtual void refresh_light_gizmo(const QString& entity_id) {}
  virtual void hide_light_gizmo() {}
};
