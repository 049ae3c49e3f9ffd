/*
 * Builds block nodes from dictionaries or typed records, and reads nodes back into dictionaries.
 * Both inputs meet in build_from(), which fills defaults, shares repeated texts, has
 * BlockNodeFactory make the node, adds it to the parent and then unanchors it if the record says
 * so. The list builders call it record by record and start the sculpture bakes after the last one.
 * Looks, metadata tables and texts sit in process-wide pools, so a later world can reuse them. The
 * sculpture methods pass on to SculptureMeshCache and SculptureRuntime.
 */
#include "world/world_builder.h"

#include "engine/core/console.h"
#include "engine/core/json.h"
#include "engine/core/variant_util.h"
#include "engine/scene/mesh_node.h"
#include "world/block_keys.h"
#include "world/block_look_cache.h"
#include "world/block_meta_tables.h"
#include "world/block_node_factory.h"
#include "world/block_physics.h"
#include "world/block_record.h"
#include "world/sculpture_mesh_cache.h"
#include "world/sculpture_runtime.h"
#include "world/text_pool.h"

#include <QElapsedTimer>
#include <QFile>
#include <charconv>

using engine::MeshNode;
using engine::vec3;

namespace {

// Materials by look for every game world of the process, bounded.
BlockLookCache& looks() {
  static BlockLookCache cache(4096);
  return cache;
}

// Metadata tables by combination of fields, bounded like the looks.
BlockMetaTables& meta_tables() {
  static BlockMetaTables tables(4096);
  return tables;
}

// Shape, material, colour and parent names, bounded like the looks.
TextPool& texts() {
  static TextPool pool(4096);
  return pool;
}

// The texts blocks repeat, shared through the pool. A record read from a
// dictionary also takes its own id and name, so that the parsed file's memory
// goes back once it is dropped; the typed reader's texts are the record's own.
void own_texts(BlockRecord& r, bool from_dictionary) {
  TextPool& pool = texts();
  auto own = [&pool](QVariant& v) {
    // Only strings are interned; a null or a value of another type stays as it was read.
    if (v.typeId() == QMetaType::QString) v = pool.intern(v.toString());
  };
  if (from_dictionary) {
    r.id = TextPool::detached(r.id);
    r.name = TextPool::detached(r.name);
  }
  r.type = pool.intern(r.type);
  r.sculpt_role = pool.intern(r.sculpt_role);
  own(r.material);
  own(r.color);
  own(r.parent_id);
}

// Counts from 1 across all worlds of the process, so a rebuilt world does not repeat the names of
// the previous one.
quint64 next_block_number() {
  static quint64 n = 0;
  return ++n;
}

// "Block" and the number, written without a format pass.
QString block_node_name(quint64 n) {
  // The largest quint64 has 20 digits, so the conversion cannot run out of room and its error code
  // needs no check.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  const qsizetype count = end - digits;
  // The text starts uninitialised, so the two loops must write exactly this many characters: 42
  // has 2 digits, giving 7 for "Block42".
  QString out(5 + count, Qt::Uninitialized);
  QChar* c = out.data();
  for (char ch : {'B', 'l', 'o', 'c', 'k'}) *c++ = QLatin1Char(ch);
  for (const char* d = digits; d < end; ++d) *c++ = QLatin1Char(*d);
  return out;
}

// A block of the game from its record; says whether it is a sculpture that
// its bake still has to draw.
MeshNode* build_from(engine::Node* parent, WorldFile::Block& b, bool from_dictionary, bool& sculpture) {
  // The game reads flat pads as given (its drawing distance comes from the
  // stated height) and names an unnamed block after its shape.
  BlockRecord& r = b.record;
  // The type is settled before the name, which may copy it: a null type with no name gives a block
  // named "Cube".
  if (b.type_null) r.type = QStringLiteral("Cube");
  if (b.name_unset) r.name = r.type;
  // Clears the one bit for the operations and leaves the other fields marked as given.
  if (!b.ops_list) r.given &= ~(1u << BlockRecord::SculptureOps);
  // Runs after the defaults, so a filled-in type is pooled too, and before the factory takes the
  // texts.
  own_texts(r, from_dictionary);

  MeshNode* block = BlockNodeFactory::create(r, BlockNodeFactory::Face::Game, looks(),
                                             block_node_name(next_block_number()), &meta_tables());
  // A refused record leaves the parent untouched and `sculpture` as the caller set it, though its
  // number is used up.
  if (!block) return nullptr;
  sculpture = r.type == QLatin1String("Sculpture") && r.holds(BlockRecord::SculptureOps);
  if (parent) parent->add_child(block);
  // The rigid body needs the block in the scene.
  if (!r.anchored) BlockPhysics::set_anchored(block, false);
  return block;
}

MeshNode* build_from(engine::Node* parent, const QVariantMap& record, bool& sculpture) {
  // One pointer per field to the value found in the dictionary; a null pointer is taken as a
  // missing key.
  const QVariant* stored[BlockRecord::FieldCount];
  WorldFile::Block b;
  b.record = BlockRecord::read(record, false, &stored);
  const QVariant* type = stored[BlockRecord::Type];
  const QVariant* name = stored[BlockRecord::Name];
  const QVariant* ops = stored[BlockRecord::SculptureOps];
  // A missing type does not count as null here, so only a key stored with null forces "Cube". For
  // the name, missing and null are treated alike.
  b.type_null = type && type->isNull();
  b.name_unset = !name || name->isNull();
  b.ops_list = ops && engine::is_list(*ops);
  return build_from(parent, b, true, sculpture);
}

void print_built(qsizetype blocks, const QElapsedTimer& t) {
  engine::print(QStringLiteral("[PERF] WorldBuilder.build_world_from_data: blocks=%1 ms=%2").arg(blocks).arg(t.elapsed()));
}

// A file that is missing or cannot be opened, a root that is not an object, and a key that is
// absent or not a list all give an empty list, so the caller cannot tell these cases apart.
QVariantList list_from_file(const QString& path, const QString& key) {
  QFile f(path);
  if (!f.exists() || !f.open(QIODevice::ReadOnly)) return {};
  const QVariant parsed = engine::Json::parse(f.readAll()).value;
  if (!engine::is_map(parsed)) return {};
  const QVariantMap doc = parsed.toMap();
  auto it = doc.constFind(key);
  if (it == doc.constEnd() || !engine::is_list(*it)) return {};
  return it->toList();
}

}  // namespace

float WorldBuilder::visibility_range_for(const vec3& size) { return BlockNodeFactory::visibility_range_for(size); }

// The sculpture flag is dropped here: unlike the list builders, this starts no bake.
MeshNode* WorldBuilder::build_block(engine::Node* parent, const QVariantMap& record) {
  bool sculpture = false;
  return build_from(parent, record, sculpture);
}

QList<MeshNode*> WorldBuilder::build_world_from_data(engine::Node* parent, const QVariantList& records) {
  return _build_world(parent, records, nullptr);
}

QList<MeshNode*> WorldBuilder::build_world_from_data(engine::Node* parent, QVariantList&& records) {
  QVariantList taken = std::move(records);
  // The same list goes in twice, once to read and once to empty. It is a local, so what is left of
  // it goes when the call returns.
  return _build_world(parent, taken, &taken);
}

QList<MeshNode*> WorldBuilder::_build_world(engine::Node* parent, const QVariantList& records, QVariantList* drop) {
  QElapsedTimer t;
  t.start();
  QList<MeshNode*> made;
  made.reserve(records.size());
  // Sculptures show their placeholder boxes until their bakes replace them, one at a time.
  QList<MeshNode*> sculptures;
  for (qsizetype i = 0; i < records.size(); ++i) {
    const QVariant& v = records.at(i);
    if (engine::is_map(v)) {
      bool sculpture = false;
      // Reads the map in place instead of copying it, which relies on is_map() accepting only
      // variants that hold a QVariantMap.
      if (MeshNode* b = build_from(parent, *static_cast<const QVariantMap*>(v.constData()), sculpture)) {
        made.append(b);
        if (sculpture) sculptures.append(b);
      }
    }
    // `v` refers to this very slot when `drop` is given, so emptying must stay the last step of
    // the round. It also covers elements that built nothing.
    if (drop) (*drop)[i] = QVariant();
  }
  // Counts the blocks made, not the records given, and stops the time before the bakes start.
  print_built(made.size(), t);
  if (!sculptures.isEmpty()) _rebuild_sculptures_serial(sculptures);
  return made;
}

QList<MeshNode*> WorldBuilder::build_world(engine::Node* parent, std::span<WorldFile::Block> blocks) {
  QElapsedTimer t;
  t.start();
  QList<MeshNode*> made;
  made.reserve(qsizetype(blocks.size()));
  QList<MeshNode*> sculptures;
  for (WorldFile::Block& b : blocks) {
    bool sculpture = false;
    if (MeshNode* m = build_from(parent, b, false, sculpture)) {
      made.append(m);
      if (sculpture) sculptures.append(m);
    }
    // Assigning a fresh Block releases the record's contents at once, even when no block came of
    // it, while the caller's storage keeps its length.
    b = WorldFile::Block();
  }
  print_built(made.size(), t);
  if (!sculptures.isEmpty()) _rebuild_sculptures_serial(sculptures);
  return made;
}

QList<MeshNode*> WorldBuilder::build_world(engine::Node* parent, std::vector<WorldFile::Block>&& blocks) {
  // A span owns nothing, so this local keeps the records alive during the build and frees their
  // storage afterwards.
  std::vector<WorldFile::Block> taken = std::move(blocks);
  return build_world(parent, std::span<WorldFile::Block>(taken));
}

void WorldBuilder::apply_material(MeshNode* block, const QString& color, double transparency, const QString& shape_name,
                                  const QString& material) {
  Q_UNUSED(shape_name);
  // Uses the same look cache as the builders.
  BlockNodeFactory::apply_game_material(block, color, transparency, material, looks());
}

void WorldBuilder::add_collider(MeshNode* block, const QString& shape_name, bool collides) {
  BlockNodeFactory::add_collider(block, shape_name, collides);
}

QVariantMap WorldBuilder::block_to_data(MeshNode* block) {
  if (!block) return {};
  return BlockNodeFactory::record_of(*block).to_entry(true);
}

QVariantList WorldBuilder::collect_blocks_from_nodes(engine::Node* parent) {
  QVariantList out;
  if (!parent) return out;
  out.reserve(parent->child_count());
  for (engine::Node* c : parent->children()) {
    // Takes mesh children without an id as well, unlike clear_world(), which leaves those
    // standing.
    if (auto* m = qobject_cast<MeshNode*>(c)) out.append(block_to_data(m));
  }
  return out;
}

void WorldBuilder::clear_world(engine::Node* parent) {
  if (!parent) return;
  for (engine::Node* c : parent->children()) {
    // Deletion is put off, so the child list is not changed while the loop walks it.
    if (qobject_cast<MeshNode*>(c) && c->has_meta(BlockKeys::ID)) c->queue_free();
  }
}

// Parses the whole file on each call, as does the scripts reader below.
QVariantList WorldBuilder::read_blocks_from_json(const QString& path) { return list_from_file(path, QStringLiteral("blocks")); }

QVariantList WorldBuilder::read_scripts_from_json(const QString& path) { return list_from_file(path, QStringLiteral("scripts")); }

// ---------------------------------------------------------------- sculptures

QString WorldBuilder::sculpture_cache_path(const QVariantList& ops, bool single_color, const glm::dvec3& pivot) {
  return SculptureMeshCache::path(ops, single_color, pivot);
}

engine::MeshPtr WorldBuilder::load_cached_sculpture(const QString& path) { return SculptureMeshCache::load(path); }

void WorldBuilder::save_cached_sculpture(const QString& path, const engine::MeshPtr& mesh) {
  SculptureMeshCache::save(path, mesh);
}

void WorldBuilder::_prune_sculpture_cache(const QString& folder) { SculptureMeshCache::prune(folder); }

// Hands out the shared table itself, so a caller's changes reach every other user of it.
QHash<QString, engine::MeshPtr>& WorldBuilder::_sculpture_mesh_cache() { return SculptureMeshCache::memory(); }

engine::Task<> WorldBuilder::_rebuild_sculpture_runtime(MeshNode* block) {
  return SculptureRuntime::rebuild(QPointer<MeshNode>(block));
}

engine::Task<> WorldBuilder::_rebuild_sculptures_serial(const QList<MeshNode*>& blocks) {
  QList<QPointer<MeshNode>> guarded;
  guarded.reserve(blocks.size());
  // The bakes outlast this call and a block may be destroyed before its turn; a QPointer then
  // reads null where a raw pointer would dangle.
  for (MeshNode* b : blocks) guarded.append(QPointer<MeshNode>(b));
  return SculptureRuntime::rebuild_serial(std::move(guarded));
}

void WorldBuilder::_refresh_runtime_collision(MeshNode* block) { SculptureRuntime::refresh_collision(block); }

void WorldBuilder::_apply_runtime_sculpture_material(MeshNode* block) { SculptureRuntime::apply_single_material(block); }
