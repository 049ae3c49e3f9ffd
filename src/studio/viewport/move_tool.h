#pragma once

#include "engine/math/color.h"
#include "engine/math/math.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "studio/viewport/gizmo_tool.h"
#include "studio/viewport/snap_modes.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <array>
#include <functional>
#include <optional>

namespace engine {
class StaticBody;
}  // namespace engine

// The move gizmo: six arrows around the selection, one on each side of each
// world axis. Dragging one moves the selected block, model or
// multi-selection along its axis on the grid, pulled onto neighbouring
// blocks by the object snapping, as one undo step "move".
class MoveTool : public GizmoTool {
  Q_OBJECT
public:
  static constexpr double DRAG_THRESHOLD_PX = 6.0;
  static constexpr uint32_t LAYER_ARROWS = 2;
  static constexpr float ARROW_SCALE_DISTANCE = 10.0f;
  static constexpr float ARROW_SCALE_MIN = 0.8f;
  static constexpr float ARROW_SCALE_MAX = 3.0f;
  static constexpr float RAY_LENGTH = gizmo::RAY_LENGTH;
  // The gap between the box's face and an arrow's foot; it does not scale.
  static constexpr float ARROW_GAP = 0.3f;
  static constexpr float ARROW_ALPHA = 0.85f;
  static constexpr float XRAY_SIZE = gizmo::XRAY_SIZE;
  static constexpr float LABEL_HEIGHT = gizmo::LABEL_HEIGHT;
  static constexpr double DEFAULT_GRID = 0.5;
  static constexpr double MIN_FINE_STEP = 0.05;
  static constexpr double MIN_TILT_RAD = M_PI / 180.0;
  static constexpr float SLOPE_ABOVE = 0.01f;

  // The arrows' directions, in build order, and their axis colours.
  static const std::array<engine::vec3, 6> DIRECTIONS;
  static engine::Color axis_color(const engine::vec3& direction);
  // The hovered look of a handle of that base colour.
  static engine::Color highlight_color(const engine::Color& base);
  // The drag's step: 0 with the grid off, fine with Shift, coarse with Ctrl.
  static double step_for(double grid, bool enabled, bool shift, bool ctrl);
  // How far a face pulls on a drag with that step.
  static double face_tolerance(double step, bool grid_enabled);
  // The nearest multiple of the step, halves up.
  static double round_to_step(double v, double step);

  explicit MoveTool(const QString& name = QStringLiteral("MoveTool"));
  ~MoveTool() override;

  bool move_active = false;

  bool is_active() const override { return move_active; }
  void set_active(bool on) override { set_move_active(on); }
  void handle_input(engine::InputEvent& event) override;
  void create_handles_for_block(engine::MeshNode* block) override { create_move_arrows(block); }
  void create_handles_for_center(const engine::vec3& center, const engine::vec3& half, engine::MeshNode* anchor,
                                 bool) override {
    create_move_arrows_for_center(center, half, anchor);
  }
  void remove_handles() override { _remove_move_arrows(); }

  void set_move_active(bool value);
  void create_move_arrows(engine::MeshNode* block);
  void create_move_arrows_for_center(const engine::vec3& center, const engine::vec3& half,
                                     engine::MeshNode* anchor_block);
  // A drag still running is finished first: its blocks are written back and
  // its undo step closed.
  void _remove_move_arrows();

  // --- arrows
  QList<QPointer<engine::StaticBody>> move_arrows;
  QPointer<engine::MeshNode> arrows_anchor_block;
  engine::vec3 arrows_center_offset{0.0f};
  engine::vec3 arrows_half{0.0f};
  QPointer<engine::StaticBody> hovered_arrow;

  // --- drag
  QPointer<engine::StaticBody> dragging_arrow;
  engine::vec3 drag_axis{0.0f};
  engine::vec3 drag_start_pos{0.0f};
  QList<QPointer<engine::MeshNode>> drag_blocks;
  QList<engine::vec3> drag_initial_positions;
  QPointer<engine::MeshNode> drag_block;
  bool is_dragging = false;
  // An armed press, waiting for 6 px of travel.
  bool drag_armed = false;
  QPointF drag_press_mouse;
  QPointer<engine::Label3D> distance_label;

  void process(double delta) override;
  void input(engine::InputEvent& event) override;

  // The distance label's text now ("" while none is made).
  QString distance_text() const { return distance_label ? distance_label->text() : QString(); }

private:
  struct Armed {
    QPointer<engine::StaticBody> arrow;
    engine::vec3 axis{0.0f};
    engine::vec3 press_point{0.0f};
    QList<QPointer<engine::MeshNode>> blocks;
    QList<engine::vec3> positions;
  };

  // The mouse ray from the camera through a view point.
  bool _ray(const QPointF& point, engine::vec3& from, engine::vec3& dir) const;
  // The arrow under a view point, or null.
  engine::StaticBody* _arrow_at(const QPointF& point) const;
  // Where the mouse ray meets the plane through the point facing the camera.
  std::optional<engine::vec3> _plane_hit(const QPointF& mouse, const engine::vec3& through) const;

  void _build_arrows(const engine::vec3& base, const engine::vec3& half);
  engine::StaticBody* _make_arrow(const engine::vec3& direction, const engine::StandardMaterialPtr& solid);
  void _place_arrows(const engine::vec3& base, const engine::vec3& half, float scale);
  // On the anchor, else on the lead; the scale follows the camera distance.
  void _replace_arrows();
  void _rescale_arrows();
  float _scale_for(const engine::vec3& point) const;
  void _update_hover();
  void _set_highlight(engine::StaticBody* arrow, bool on);

  void _press(const QPointF& mouse);
  void _start_drag();
  void _drag_frame();
  void _release();
  // Writes the moved blocks back and closes the step; re_place puts the
  // arrows back on the selection.
  void _finish_drag(bool re_place);
  // The blocks a press moves: the selected block first, then the model's
  // members and the multi-selection in the hub's list order.
  QList<engine::MeshNode*> _gather_blocks() const;
  // The tilted block under the point that a single moved block takes its
  // tilt from, or none.
  std::optional<SnapNeighbor> _slope_under(const engine::vec3& point, const QSet<engine::MeshNode*>& moving) const;
  void _show_distance(engine::MeshNode* lead, const engine::vec3& start);

  std::array<engine::StandardMaterialPtr, 3> _axis_materials;
  Armed _armed;
};
