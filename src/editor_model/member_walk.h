#pragma once

// Who stands below an entity: the walk down its blocks (and, when asked, its
// nested entities) that member lookups, copies and model files share.

#include <QHash>
#include <QString>
#include <QStringList>

class BlockStore;

namespace member_walk {

// Block ids below each parent, in block-list order (blocks without an id left out).
QHash<QString, QStringList> blocks_by_parent(const BlockStore& store);

// The blocks below the entity: a depth-first walk with an explicit stack,
// each step taking its child blocks in block-list order, then its child
// entities when `entities_under` is given.
QStringList members(const QString& entity_id, const QHash<QString, QStringList>& blocks_under,
                    const QHash<QString, QStringList>* entities_under = nullptr);

}  // namespace member_walk
