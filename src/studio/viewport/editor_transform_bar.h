#pragma once

#include "engine/math/color.h"
#include "engine/math/math.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "shell/units.h"
#include "studio/viewport/transform_bar_delegate.h"
#include "studio/viewport/transform_bar_host.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <memory>

class QAbstractButton;
class QEvent;
class QLineEdit;

// The controller behind the ribbon's tool buttons, its grid and rotate snap
// controls and its Whole Model tick; it also draws the line and brightness
// of the selected Light in the 3D view. It keeps no snap state of its own:
// each call reads what the ribbon and the controller show, so the tools
// always get what the person sees.
class EditorTransformBar : public QObject, public TransformBarDelegate {
  Q_OBJECT
public:
  static constexpr double GRID_FALLBACK = 50.0;
  static constexpr double ROT_FALLBACK = 15.0;
  static constexpr float LIGHT_LINE_RADIUS = 0.04f;
  static constexpr float LIGHT_LINE_ALPHA = 0.6f;
  static constexpr int LIGHT_LABEL_FONT = 64;
  static constexpr float LIGHT_LABEL_PIXEL = 0.01f;
  static constexpr int LIGHT_LABEL_OUTLINE = 8;
  static constexpr float MIN_RANGE = 0.01f;
  static constexpr const char* GIZMO_PREFIX = "LightGizmo_";

  // The host is owned by the bar.
  explicit EditorTransformBar(std::unique_ptr<TransformBarHost> host, QObject* parent = nullptr);
  ~EditorTransformBar() override;

  TransformBarHost* host() const { return _host.get(); }

  // --- tool buttons
  void on_select_toggle() override;
  void on_move_toggle() override;
  void on_resize_toggle() override;
  void on_rotate_toggle() override;
  bool is_tool_active() override;

  // --- grid snap
  void on_grid_snap_toggled(bool value) override;
  // Accepts (keeps from the field) every key press that may not be typed.
  void on_snap_value_gui_input(QEvent* event) override;
  void on_grid_snap_value_changed(const QString& new_text) override;
  void on_snap_field_submitted(const QString& text, QLineEdit* field) override;
  QString get_snap_text() override;
  // The step in the display unit; 50 for text that gives no positive number.
  double parse_snap_value(const QString& text) override;
  void refresh_snap_field_for_units() override;
  void apply_grid_snap_to_connector() override;

  // --- rotate snap
  void on_rot_snap_toggled(bool enabled) override;
  double get_rot_snap_deg() override;
  void on_rot_snap_gui_input(QEvent* event) override;
  void on_rot_snap_changed(const QString& text) override;

  // --- whole model
  void on_model_select_toggle(bool value) override;
  void apply_select_mode_to_connector() override;

  // --- light gizmo (editor_transform_bar_light.cpp)
  void show_light_gizmo(const QString& entity_id, const QVariantMap& data) override;
  void update_light_gizmo(const QString& entity_id, const QVariantMap& data) override;
  void refresh_light_gizmo(const QString& entity_id) override;
  void hide_light_gizmo() override;
  engine::Node3D* light_gizmo() const { return _gizmo_root.data(); }
  engine::MeshNode* light_line() const { return _gizmo_line.data(); }
  engine::Label3D* light_label() const { return _gizmo_label.data(); }
  QString light_gizmo_id() const { return _gizmo_id; }

  // The light line's place under the gizmo root: its Y axis along the unit
  // direction stretched to the range, its radius kept, its centre halfway.
  static engine::Transform3D light_line_transform(const engine::vec3& direction, float range);

  // The leading decimal number of a text ("," read as "."); 0 without one.
  static double leading_number(const QString& text);
  // Whether a key may reach the grid field, or the rotate field.
  static bool grid_key_allowed(int key, Qt::KeyboardModifiers mods);
  static bool rot_key_allowed(int key, Qt::KeyboardModifiers mods);

private:
  QAbstractButton* _button(const char* key) const;
  QLineEdit* _snap_field() const;
  // Releases the other tool buttons (by code, so no handler runs).
  void _release_all_but(const char* key);
  // One tool button's click: its new state decides between the tool alone
  // and switching that tool off.
  void _tool_clicked(const char* key, const QString& tool, void (Connector::*off)(bool), const char* line);
  static void _filter_keys(QEvent* event, bool (*allowed)(int, Qt::KeyboardModifiers));
  void _place_light_line(const engine::vec3& direction, float range, const engine::Color& colour);

  std::unique_ptr<TransformBarHost> _host;
  // The unit the grid field's number is written in: the controller does not
  // record the unit before a change, so the bar keeps it.
  Units::Unit _field_unit = Units::current;

  QPointer<engine::Node3D> _gizmo_root;
  QPointer<engine::MeshNode> _gizmo_line;
  std::shared_ptr<engine::StandardMaterial> _gizmo_material;
  QPointer<engine::Label3D> _gizmo_label;
  QString _gizmo_id;
};
