#pragma once

// Light and Value entities between host and guests: the host sends their
// properties whole every few tenths of a second; a guest writes them into its
// entity records.

#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace EntityState {

// One item per Light and Value entity of the list, in its order.
QVariantList items_of(const QVariantList& entities);
// Writes each item's properties into the first entity with its id; gives
// the indexes of the entities that changed.
QList<int> apply(QVariantList& entities, const QVariantMap& data);

}  // namespace EntityState
