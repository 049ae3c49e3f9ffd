#pragma once

#include "engine/core/node.h"
#include "engine/math/math.h"
#include "engine/scene/mesh_node.h"
#include "editor_model/block_edit.h"
#include "world/block_look_cache.h"
#include "world/block_record.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

namespace engine {
class MeshNode;
}  // namespace engine
class WorldIds;

// The Studio's blocks: one node under the hub and one live record per block,
// in creation and load order, found by id. A node is here exactly while it
// has a record. Records stay at one place for the block's whole life (a
// script object may hold one); loading a block of the same id again writes
// into the same record. Nothing here raises a change notification: the world
// model does.
class BlockStore {
public:
  using Node = engine::MeshNode;

  explicit BlockStore(WorldIds& ids);
  ~BlockStore();

  void set_hub(engine::Node* hub) { _hub = hub; }
  engine::Node* hub() const { return _hub; }
  // A sculpture block whose geometry is to be rebuilt after the frame.
  void set_sculpture_rebuild(std::function<void(const QString& id)> fn) { _sculpture_rebuild = std::move(fn); }

  // --- making blocks
  // A block record read as files are (both spellings, `_meta`, flat pads).
  Node* create_from_entry(const QVariantMap& entry);
  // A new block of the shape with the defaults of new blocks and a fresh id.
  Node* add_new(const QString& shape_name, const engine::vec3& position);
  // A copy of an internal record; its id unless empty or used, else a fresh one.
  Node* add_from_metadata(const QVariantMap& metadata);
  // A gap-filling prism between six points, at their centre.
  Node* add_gap_fill(const QList<engine::vec3>& points, const QString& color, const QString& material);
  // The block with the record's id takes the record (its node keeps its mesh);
  // without one the record is built. Null for a value that is no dictionary.
  Node* upsert(const QVariant& entry);
  // Every block replaced by the dictionaries of the list.
  void replace_all(const QVariantList& entries);
  void replace_all(const std::vector<BlockRecord>& records);
  // Every block node freed at the end of the frame, every record forgotten.
  void clear();
  // A restored world: nodes whose id and shape are unchanged are kept and
  // updated, the others freed, the missing ones built (in the list's order).
  void reconcile(const QVariantList& entries);
  void reconcile(std::vector<BlockRecord> records);

  // --- changing one block (false for a node that is gone)
  bool set_field(Node* block, const QString& metadata_key, const QVariant& value);
  // Copies the node's transform into its record.
  bool keep_transform(Node* block);
  bool rename(Node* block, const QString& name);
  bool set_parent(Node* block, const QString& parent_id);
  bool remove(Node* block);
  // The apply step with the block's own record.
  void reapply(Node* block);
  // The apply step with a record of the internal form; the block's record stays.
  void apply(Node* block, const QVariantMap& metadata);

  // --- reading
  bool is_alive(Node* block) const { return block && _records.contains(block); }
  Node* by_id(const QString& id) const;
  bool id_in_use(const QString& id) const { return _id_count.value(id) > 0; }
  // How many blocks carry the id (more than one only in a damaged world).
  int id_count(const QString& id) const { return _id_count.value(id); }
  QList<Node*> nodes() const;
  // The same order as guarded pointers, live.
  const QList<QPointer<Node>>& refs() const { return _order; }
  int count() const { return int(_order.size()); }
  const BlockRecord* record(Node* block) const;
  std::shared_ptr<BlockRecord> live_record(Node* block) const { return _records.value(block); }
  // The block's state now: its record with what the node holds ahead of it
  // (its pose, the flags scripts and tools set on the node). Every reading of
  // a block's node copies goes through here.
  BlockRecord state_of(const Node& block, const BlockRecord& stored) const;
  // The block record of one block (a snapshot's form), or empty.
  QVariantMap entry(Node* block) const;
  // Every live block's record, in order. Entries are made for the call and
  // kept nowhere: the records are the blocks' one form.
  QVariantList entries() const;
  // Every live block's state, in order.
  std::vector<BlockRecord> records() const;
  // The entries cleaned for the project file.
  QVariantList document_entries() const;

  // --- undo records (block_store_record.cpp)
  // From here to close_record every block changed, made or removed here is
  // noted with its state before its first change and its places in the list.
  void open_record();
  // What changed since open_record; the states after are read now.
  BlockEdit close_record();
  // The block is about to change outside the store (its live record, its
  // node's flags): its state before goes into the open record.
  void touch(Node* block);
  // Puts the world back as it was before the edit (backwards) or as it was
  // after it; the world is the one the edit was recorded on.
  void play(const BlockEdit& edit, bool backwards);

private:
  // reconcile over the records next(0) .. next(n - 1) gives (none: skipped).
  template <class Next> void _reconcile(qsizetype n, Next next);
  // Each live block's state, in list order.
  template <class Fn> void _each_state(Fn fn) const {
    for (const QPointer<engine::MeshNode>& b : _order) {
      if (!b) continue;
      auto it = _records.constFind(b.data());
      if (it != _records.constEnd()) fn(state_of(*b, **it));
    }
  }
  struct OpenRecord {
    BlockEdit edit;
    // The place in edit.changes of each key touched.
    QHash<quint64, int> touched;
  };
  // The state of a block for a record: the record as a snapshot reads it,
  // its pose from the record where the node may have moved ahead of it.
  BlockRecord _state(const Node& node, const BlockRecord& stored, bool before) const;
  Node* _by_key(quint64 key) const { return _key_nodes.value(key); }
  // The block's place in the list, or -1: looked for outwards from where it
  // was last seen, as places move by the few blocks added or removed before it.
  int _place_of(Node* node) const;
  // Inserts a node (a placeholder when null) into the list at i, as play does.
  void _place(int i, Node* node);
  Node* _build_at(int i, const BlockRecord& r, quint64 key);
  void _note_added(Node* node);
  void _note_removed(Node* node, int index);

  // A block of the record, its name and id tagged as a read entry's.
  Node* _create(std::shared_ptr<BlockRecord> r);
  Node* _build(const BlockRecord& r, const QString& name_tag, bool id_tag);
  Node* _adopt(Node* node, std::shared_ptr<BlockRecord> r);
  void _queue_sculpture(Node* node, const BlockRecord& r);
  void _index(Node* node);
  void _unindex(Node* node);
  void _forget(Node* node);

  WorldIds& _ids;
  QPointer<engine::Node> _hub;
  QList<QPointer<Node>> _order;
  QHash<Node*, std::shared_ptr<BlockRecord>> _records;
  // The first block per id (in list order), and how many blocks carry each id.
  QHash<QString, QPointer<Node>> _by_id;
  QHash<QString, int> _id_count;
  BlockLookCache _looks;
  quint64 _node_counter = 0;
  // Each block's key for undo records, and the block of each key.
  QHash<Node*, quint64> _keys;
  QHash<quint64, Node*> _key_nodes;
  quint64 _key_counter = 0;
  mutable QHash<Node*, int> _seen_at;
  std::unique_ptr<OpenRecord> _record;
  std::function<void(const QString& id)> _sculpture_rebuild;
};
