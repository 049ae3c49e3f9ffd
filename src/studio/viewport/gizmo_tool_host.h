#pragma once

#include "editor_model/game_main.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <optional>

class Edits;

namespace engine {
class MeshNode;
class Node;
class PhysicsWorld;
}  // namespace engine

// What a gizmo tool (move, resize, rotate) asks of the world-scene hub that
// made it. Each answer may be missing (null, empty); the step that needs it
// then does nothing.
class GizmoToolHost {
public:
  using BlockList = QList<GameMain::BlockRef>;

  virtual ~GizmoToolHost() = default;

  // The world's blocks in the hub's list order.
  virtual const BlockList& blocks() const = 0;
  virtual GameMain* game_main() const { return nullptr; }
  // The primary selected id, and every id of the multi-selection.
  virtual QString selected_id() const { return {}; }
  virtual QStringList multi_selection() const { return {}; }
  // The id (a model's) stands for all of its blocks at once.
  virtual bool is_whole_model_selection(const QString& id) const { return false; }

  // The node a tool's handles and labels hang from.
  virtual engine::Node* handle_parent() const { return nullptr; }
  // The physics world the handles are picked in.
  virtual engine::PhysicsWorld* physics_world() const { return nullptr; }
  // Where the mouse is over the 3D view, in view pixels.
  virtual std::optional<QPointF> mouse_position() const { return std::nullopt; }
  // The edits door a drag is one step of.
  virtual Edits* edits() const { return nullptr; }

  // Rebuilds the handles of the tool that is on around the selection.
  virtual void refresh_handles() {}
  // A resized block's components follow its new size.
  virtual void refresh_components_for_block(engine::MeshNode* block) {}
};
