#pragma once

#include "engine/math/color.h"
#include "engine/math/math.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "studio/viewport/gizmo_tool.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <array>
#include <optional>

namespace engine {
class StaticBody;
}  // namespace engine

// The resize gizmo: six round handles, one beyond each side of the
// selection. Dragging one sizes the selected block along its own axis that
// lies most nearly along the handle (the opposite face stays, or with Ctrl
// the centre), or scales a whole model or multi-selection about the middle
// of its box's opposite face, as one undo step "resize".
class ResizeTool : public GizmoTool {
  Q_OBJECT
public:
  static constexpr double MIN_SIZE_METERS = 0.001;
  static constexpr double DRAG_THRESHOLD_PX = 6.0;
  static constexpr uint32_t LAYER_HANDLES = 8;
  static constexpr float HANDLE_BASE_RADIUS = 0.11f;
  static constexpr double HANDLE_PIXELS = 7.0;
  static constexpr float HANDLE_OFFSET = 0.06f;
  static constexpr double FALLBACK_VIEW_HEIGHT = 900.0;
  static constexpr float MIN_HANDLE_RADIUS = 0.008f;
  static constexpr float MAX_HANDLE_RADIUS = 25.0f;
  static constexpr float HANDLE_ALPHA = 0.9f;
  // A handle once hovered goes back a little fainter than it was built.
  static constexpr float RESTORED_ALPHA = 0.85f;
  static constexpr double DEFAULT_GRID = 0.5;
  static constexpr double MIN_FINE_STEP = 0.01;
  static constexpr double MIN_GROUP_FACTOR = 0.02;
  static constexpr double MAX_GROUP_FACTOR = 1000.0;
  static constexpr double FALLBACK_GROUP_HALF = 0.5;
  static constexpr double LENGTH_SNAP_MIN_CHANGE = 0.0001;
  static inline const QString MULTI_GROUP = QStringLiteral("__multi__");

  // Where a handle stands from the centre, in the frame's own axes, for a
  // local direction and half extents; the wedge has its own table.
  static engine::vec3 handle_offset(const engine::vec3& local_dir, const engine::vec3& half, bool wedge);
  // The handle radius in metres that shows as 7 pixels at that distance.
  static float screen_radius(double fov_deg, double view_height_px, double distance);
  // A block's own step: fine with Shift (which wins), coarse with Ctrl, 0
  // with the grid off.
  static double step_for(double grid, bool enabled, bool shift, bool ctrl);
  // A group's step: the grid or the fine step, never coarser.
  static double group_step_for(double grid, bool enabled, bool shift);
  // The nearest multiple of the step, halves up (the value itself for no step).
  static double snapped(double v, double step);

  explicit ResizeTool(const QString& name = QStringLiteral("ResizeTool"));
  ~ResizeTool() override;

  bool resize_active = false;

  void init(std::unique_ptr<GizmoToolHost> host, engine::Camera3D* view_camera) override;
  bool is_active() const override { return resize_active; }
  void set_active(bool on) override { set_resize_active(on); }
  void handle_input(engine::InputEvent& event) override;
  void create_handles_for_block(engine::MeshNode* block) override { _create_resize_handles(block); }
  void create_handles_for_center(const engine::vec3& center, const engine::vec3& half, engine::MeshNode* anchor,
                                 bool single_block) override {
    _create_resize_handles_for_center(center, half, anchor, single_block);
  }
  void remove_handles() override { _remove_resize_handles(); }

  void set_resize_active(bool value);
  void _create_resize_handles(engine::MeshNode* block);
  void _create_resize_handles_for_center(const engine::vec3& center, const engine::vec3& half,
                                         engine::MeshNode* anchor_block = nullptr, bool single_block = false);
  // A drag still running is finished first: its blocks are written back and
  // its undo step closed.
  void _remove_resize_handles();

  // --- handles, in the order of gizmo::DIRECTIONS
  QList<QPointer<engine::StaticBody>> resize_handles;
  QPointer<engine::MeshNode> anchored_block;
  engine::vec3 anchored_center{0.0f};
  engine::vec3 anchored_half{0.0f};
  QPointer<engine::StaticBody> hovered_handle;

  // --- group of the last drag
  QString entity_id;
  QStringList entity_members;
  QMap<QString, engine::vec3> entity_from_scale;
  QMap<QString, engine::vec3> entity_from_pos;
  engine::vec3 group_center{0.0f};
  engine::vec3 group_half{0.0f};

  // --- drag
  QPointer<engine::StaticBody> dragging_handle;
  engine::vec3 drag_axis{0.0f};
  engine::vec3 drag_local_axis{0.0f};
  QPointer<engine::MeshNode> drag_block;
  engine::vec3 drag_start_scale{1.0f};
  engine::vec3 drag_start_pos{0.0f};
  engine::vec3 drag_plane_point{0.0f};
  engine::vec3 drag_plane_normal{0.0f, 0.0f, 1.0f};
  engine::vec3 drag_press_point{0.0f};
  bool is_dragging = false;
  bool drag_armed = false;
  QPointF drag_press_mouse;
  QPointer<engine::Label3D> size_label;

  void process(double delta) override;
  void input(engine::InputEvent& event) override;

  QString size_text() const { return size_label ? size_label->text() : QString(); }

private:
  // Where the handles stand now: a centre, half extents in the frame's own
  // axes, the frame's rotation, and whether the wedge table applies.
  struct Frame {
    engine::vec3 center{0.0f};
    engine::vec3 half{0.0f};
    engine::mat3 basis{1.0f};
    bool wedge = false;
  };

  float _radius_at(const engine::vec3& point) const;
  void _build_handles(const Frame& frame);
  engine::StaticBody* _make_handle(const engine::vec3& direction, const engine::StandardMaterialPtr& solid);
  void _place_handles(const Frame& frame);
  void _size_handle(engine::StaticBody* handle, float radius);
  void _size_handles_to_screen();
  engine::StaticBody* _handle_at(const QPointF& mouse) const;
  void _update_hover();
  void _set_highlight(engine::StaticBody* handle, bool on);

  void _press(const QPointF& mouse);
  void _start_drag();
  void _drag_frame();
  void _single_block_frame(engine::MeshNode* block, engine::vec3 scale, const engine::mat3& r, int axis);
  void _group_frame(double travel);
  void _show_size(double metres);
  void _finish_drag(bool refresh);
  // A block's record of its new size: material tiling and components.
  void _after_resize(engine::MeshNode* block);

  std::array<engine::StandardMaterialPtr, 3> _axis_materials;
  engine::MeshPtr _sphere;
};
