#pragma once

#include "engine/scene/mesh_node.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

// What the world-scene hub and the Studio controller ask of the scene
// explorer tree. Blocks are the world model's block nodes; entities and
// scripts are their records. An operation left as it is here is one the
// explorer does not offer.
class ExplorerView {
public:
  using BlockList = QList<QPointer<engine::MeshNode>>;

  virtual ~ExplorerView() = default;

  virtual void update_blocks(const BlockList& blocks) {}
  virtual void update_entities(const QVariantList& entities) {}
  virtual void update_scripts(const QVariantList& scripts) {}
  virtual void update_all(const QVariantList& entities, const QVariantList& scripts, const BlockList& blocks) {}
  // Rebuilds over several frames, then calls done; dropped while a rebuild runs.
  virtual void update_all_chunked(const QVariantList& entities, const QVariantList& scripts, const BlockList& blocks,
                                  std::function<void()> done) {}
  // Puts right the rows of the named ids alone (added, removed or changed;
  // the lists are the world after the edit). False when it could not, and
  // nothing was shown: the caller lists the world again.
  virtual bool update_named(const QVariantList& entities, const QVariantList& scripts, const BlockList& blocks,
                            const QStringList& ids) {
    return false;
  }
  // Whether the explorer offers the operation of that name (the hub picks the
  // first of update_all_chunked, update_all, update_entities/update_scripts).
  virtual bool offers(const char* operation) const { return false; }
  virtual bool focus_object(const QString& focus_id, bool need_scroll = true, bool expand_parents = true) {
    return false;
  }
  virtual void refresh_theme() {}
  virtual void set_search_query(const QString& text) {}
  virtual QStringList get_raw_selected_ids() const { return {}; }
  virtual void select_ids(const QStringList& ids) {}
  virtual QString get_selected_script_id() const { return {}; }
  virtual void deselect_all() {}
  virtual bool came_from_explorer_click() const { return false; }
  // Selects the row of a block ("" clears the row selection) or of an entity.
  virtual void select_block(const QString& block_id) {}
  virtual void select_entity(const QString& entity_id) {}
  // The entity whose row is selected ("" for none).
  virtual QString selected_entity_id() const { return {}; }
};
