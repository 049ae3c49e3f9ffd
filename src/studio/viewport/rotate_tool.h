#pragma once

#include "engine/math/color.h"
#include "engine/math/math.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_node.h"
#include "studio/viewport/gizmo_tool.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <optional>

namespace engine {
class StaticBody;
}  // namespace engine

// The rotate gizmo: three rings, one perpendicular to each world axis, each
// grabbed by its two knobs. Dragging a knob around turns the selected block
// about its centre, or the model it belongs to about the model's pivot,
// with angle snapping, as one undo step "rotate".
class RotateTool : public GizmoTool {
  Q_OBJECT
public:
  static constexpr double DRAG_THRESHOLD_PX = 6.0;
  static constexpr uint32_t LAYER_RINGS = 4;
  static constexpr float RING_RADIUS = 1.5f;
  static constexpr float RING_SCALE_DISTANCE = 10.0f;
  static constexpr float RING_SCALE_MIN = 0.1f;
  static constexpr float RING_ALPHA = 0.7f;
  // A ring once hovered goes back fainter than it was built.
  static constexpr float RESTORED_ALPHA = 0.55f;
  static constexpr int RING_PRIORITY = 20;
  static constexpr int TORUS_RINGS = 64;
  static constexpr int TORUS_SEGMENTS = 12;
  static constexpr double DEFAULT_SNAP_DEG = 15.0;
  static constexpr double FINE_STEP_DEG = 1.0;
  static constexpr double COARSE_STEP_DEG = 45.0;
  // The mouse this near the pivot turns nothing.
  static constexpr float DEAD_ZONE = 0.05f;
  static constexpr double LOG_CHANGE_DEG = 0.01;

  // The tube width and the knobs' sizes follow the ring radius.
  static float tube_width();
  static float knob_radius();
  static float knob_pick_radius();

  // The snapped angle in degrees of a raw angle in degrees (step 0: free).
  static double snap_degrees(double raw_deg, double step_deg);
  // The step the keys give: 1 with Shift alone, 45 with Ctrl alone, else the
  // rotation snap (at least 1) or none.
  static double step_for(double snap_deg, bool enabled, bool shift, bool ctrl);
  // The label's text of an angle in degrees, brought into (-180, 180].
  static QString angle_text(double deg);
  // The drag plane's normal for a view direction and the ring's axis.
  static engine::vec3 plane_normal(const engine::vec3& view_dir, const engine::vec3& axis);

  explicit RotateTool(const QString& name = QStringLiteral("RotateTool"));
  ~RotateTool() override;

  bool rotate_active = false;

  void init(std::unique_ptr<GizmoToolHost> host, engine::Camera3D* view_camera) override;
  bool is_active() const override { return rotate_active; }
  void set_active(bool on) override { set_rotate_active(on); }
  void handle_input(engine::InputEvent& event) override;
  void create_handles_for_block(engine::MeshNode* block) override { _create_rotate_rings(block); }
  void create_handles_for_center(const engine::vec3& center, const engine::vec3& half, engine::MeshNode* anchor,
                                 bool) override {
    _create_rotate_rings_for_center(center, half, anchor);
  }
  void remove_handles() override { _remove_rotate_rings(); }

  void set_rotate_active(bool value);
  void _create_rotate_rings(engine::MeshNode* block);
  void _create_rotate_rings_for_center(const engine::vec3& center, const engine::vec3& half,
                                       engine::MeshNode* anchor_block = nullptr);
  // A drag still running is finished first: its blocks are written back and
  // its undo step closed.
  void _remove_rotate_rings();

  // --- rings: X, Y, Z
  QList<QPointer<engine::StaticBody>> rotate_rings;
  QPointer<engine::StaticBody> hovered_ring;
  QPointer<engine::MeshNode> rings_anchor;
  engine::vec3 rings_center{0.0f};
  engine::vec3 rings_half{0.0f};

  // --- model of the last drag ("" for one block)
  QString entity_id;
  QStringList entity_members;
  QMap<QString, engine::vec3> entity_from_rot;
  QMap<QString, engine::vec3> entity_from_pos;
  QMap<QString, engine::vec3> entity_from_scale;

  // --- drag
  QPointer<engine::StaticBody> dragging_ring;
  engine::vec3 drag_axis{0.0f};
  QPointer<engine::MeshNode> drag_block;
  engine::mat3 drag_start_basis{1.0f};
  engine::vec3 drag_start_scale{1.0f};
  engine::vec3 drag_start_pos{0.0f};
  engine::vec3 pivot{0.0f};
  engine::vec3 drag_plane_normal{0.0f, 0.0f, 1.0f};
  engine::vec3 start_vector{1.0f, 0.0f, 0.0f};
  engine::vec3 prev_vector{1.0f, 0.0f, 0.0f};
  double raw_angle = 0.0;      // radians
  double snapped_angle = 0.0;  // radians
  bool is_dragging = false;
  bool drag_armed = false;
  QPointF drag_press_mouse;
  double last_logged_deg = 0.0;
  QPointer<engine::Label3D> angle_label;

  void process(double delta) override;
  void input(engine::InputEvent& event) override;

  QString angle_label_text() const { return angle_label ? angle_label->text() : QString(); }
  bool angle_label_visible() const { return angle_label && angle_label->is_visible(); }

private:
  void _build_rings(const engine::vec3& at);
  engine::StaticBody* _make_ring(int which);
  float _scale_for(const engine::vec3& point) const;
  void _rescale_rings();
  void _move_rings(const engine::vec3& at);
  engine::StaticBody* _ring_hit(const QPointF& mouse, engine::vec3* hit_point, engine::StaticBody* only) const;
  void _update_hover();
  void _set_highlight(engine::StaticBody* ring, bool on);

  void _press(const QPointF& mouse);
  void _start_drag();
  // False when the frame ended early (the mouse at the pivot, a bad step).
  bool _drag_frame();
  void _release(bool refresh);
  void _show_label(const QString& text);
  engine::vec3 _members_mean() const;

  QList<QPointer<engine::MeshNode>> _member_nodes;
};
