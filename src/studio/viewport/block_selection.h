#pragma once

#include "engine/scene/mesh_node.h"

#include <QList>
#include <QPointer>
#include <QString>

// Marks one block with a yellow copy of its shape, at unit size, just above
// it. A plain object: whoever holds it hands it the node whose children are
// the blocks.
class BlockSelection {
public:
  static constexpr float LIFT = 0.01f;

  QPointer<engine::Node> world_instance;

  void init(engine::Node* world);
  // Removes the old mark, marks the first block child with that id.
  void select_block(const QString& block_id);
  // The marks shown now (tests).
  QList<engine::MeshNode*> marks() const;

private:
  // Only marks made here are removed: the world node's other children
  // (component nodes among them) are never touched.
  QList<QPointer<engine::MeshNode>> _marks;
};
