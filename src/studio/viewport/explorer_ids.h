#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// A block that stands under a model, folder or another block's parent.
struct BlockParent {
  QString id;
  QString parent_id;
};

// The explorer rows that stand for a list of selected ids: a model whose
// every descendant (blocks, nested models, folders, components) is among the
// ids becomes its own row, "E:" + its id; every other id stays as it is.
// Roots come first, then the plain ids, each once, in the order met. Parent
// walks stop at unknown ids and at cycles, so a broken hierarchy only leaves
// the ids plain.
// Blocks with no parent need not be listed.
QStringList explorer_ids_for(const QStringList& ids, const QList<BlockParent>& blocks, const QVariantList& entities);
