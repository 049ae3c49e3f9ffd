#pragma once

#include "engine/core/node.h"
#include "engine/math/math.h"
#include "engine/scene/node3d.h"
#include "studio/viewport/gizmo_parts.h"
#include "studio/viewport/gizmo_tool_host.h"

#include <QEvent>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace engine {
class Camera3D;
class MeshNode;
class PhysicsWorld;
}  // namespace engine

// What the world-scene hub asks of each of its three gizmo tools (move,
// resize, rotate); what a tool asks back goes through its host. A tool is a node of the world scene: besides the events
// the hub routes to it, it receives every input event of the tree itself.
class GizmoTool : public engine::Node3D {
  Q_OBJECT
public:
  using engine::Node3D::Node3D;
  // A tool freed in the middle of a drag closes its step.
  ~GizmoTool() override;

  // Without a camera a tool builds no handles and ignores input.
  QPointer<engine::Camera3D> camera;
  // Step of the tool's snapping: metres for move and resize, degrees for rotate.
  double grid_snap = 0.0;
  bool grid_snap_enabled = false;

  // Where the mouse is, in view pixels (none when unknown), whether a key
  // is held, and whether the left button is held; the hub's view and the
  // Studio's window unless set (tests set them).
  std::function<std::optional<QPointF>()> mouse_source;
  std::function<bool(Qt::Key)> key_held;
  std::function<bool()> left_held;

  // Keeps the host (what the tool calls back) and the camera.
  virtual void init(std::unique_ptr<GizmoToolHost> host, engine::Camera3D* view_camera);
  virtual bool is_active() const = 0;
  // Off removes the tool's handles.
  virtual void set_active(bool on) = 0;
  // The handler the hub routes the tree's input events to.
  virtual void handle_input(engine::InputEvent& event) = 0;
  // Handles around one block, or around a box (half extents) anchored on a block.
  virtual void create_handles_for_block(engine::MeshNode* block) = 0;
  virtual void create_handles_for_center(const engine::vec3& center, const engine::vec3& half,
                                         engine::MeshNode* anchor, bool single_block) = 0;
  virtual void remove_handles() = 0;

protected:
  std::optional<QPointF> _mouse() const;
  bool _key(Qt::Key key) const;
  bool _left_button_held() const;

  // A left-button press or release the tool acts on (none without a camera).
  std::optional<QEvent::Type> _left_button_event(const engine::InputEvent& event) const;

  // What a handle pick under the mouse needs; none without a camera, host or physics world.
  struct PickSetup {
    engine::PhysicsWorld* world = nullptr;
    gizmo::Ray ray;
  };
  std::optional<PickSetup> _pick_setup(const QPointF& mouse) const;

  // A drag is one step of the edits door: opened as it starts, closed as it
  // ends, when the door tells what the drag moved.
  void _open_undo_step(const QString& name);
  void _close_undo_step();
  // Keeps where the drag left the live blocks in their records.
  void _keep(const QList<engine::MeshNode*>& blocks) const;
  // The same for the member blocks of a dragged group.
  void _save_members(const QStringList& ids) const;
  // Each drag frame: the door tells the views where the blocks now stand.
  void _tell_moving(const QList<engine::MeshNode*>& blocks) const;
  void _tell_members_moving(const QStringList& ids) const;

  // The node handles hang from; null without a host.
  engine::Node* _handle_parent() const;

  std::unique_ptr<GizmoToolHost> _host;
  bool _undo_step_open = false;
};
