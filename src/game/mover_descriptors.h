#pragma once

#include "engine/math/math.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <vector>

namespace engine {
class MeshNode;
}
class GameScriptHost;

// What a powered mover's body is for the touch test: the blocks that stand
// for it, the scripts' parents that hear its collisions, and the ids of its
// own container, whose blocks it never touches.
struct MoverDescriptor {
  QString id;  // the PhysicsMove entity's id
  QList<QPointer<engine::MeshNode>> nodes;
  QStringList recipients;
  QSet<QString> skip;
  QVariantMap skip_entry;  // skip as the dispatcher takes it, made once
};

// Builds the descriptors from the world's entities and scripts, and turns
// them into the dispatcher's mover entries every frame.
class MoverDescriptors {
public:
  static constexpr int MAX_LEVELS = 64;
  static constexpr int MAX_SAMPLES = 33;

  // One per enabled mover with an id, a parent, a script container and at
  // least one block; in entity order.
  static std::vector<MoverDescriptor> build(const GameScriptHost& host, const QVariantList& entities,
                                            const QVariantList& scripts);
  // World points along the block's long axis (its Z unless its X is longer
  // in world size), spaced about BODY_SAMPLE_STEP apart, 1 to 33 of them.
  static QList<engine::vec3> samples(const engine::MeshNode& block);
  // {id, samples, skip} for every descriptor with a live block.
  static QVariantList entries(const std::vector<MoverDescriptor>& descriptors);
};
