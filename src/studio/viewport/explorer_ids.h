#pragma once

#include "engine/scene/mesh_node.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

// The explorer rows that stand for a list of selected ids: a model whose
// every descendant (blocks, nested models, folders, components) is among the
// ids becomes its own row, "E:" + its id; every other id stays as it is.
// Roots come first, then the plain ids, each once, in the order met. Parent
// walks stop at unknown ids and at cycles, so a broken hierarchy only leaves
// the ids plain.
QStringList explorer_ids_for(const QStringList& ids, const QList<QPointer<engine::MeshNode>>& blocks,
                             const QVariantList& entities);
