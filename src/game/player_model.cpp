/*
 * Finds the blocks an avatar is built from, trying three sources in turn: the blocks under a node
 * named player in the world, the list in a model file, and six parts written here. An empty list
 * means that a source has nothing to offer, and the lookup then moves on to the next, so its
 * result is never empty. World blocks are turned into maps with the same basic keys as the
 * built-in parts, while entries from the file are passed on as they stand.
 */
#include "game/player_model.h"

#include "engine/core/console.h"
#include "engine/core/json.h"
#include "engine/core/node.h"
#include "engine/core/resources.h"
#include "engine/core/variant_util.h"
#include "engine/scene/mesh_node.h"
#include "world/block_fields.h"

using engine::vec3;

namespace {

const QString PLAYER_KEY = QStringLiteral("player");

bool is_block_node(const engine::Node* n) { return qobject_cast<const engine::MeshNode*>(n) && BlockFields::has_id(*n); }

// The whole name must match, in either place and in any case: "PLAYER" does, "Player2" does not.
bool is_named_player(const engine::Node* n) {
  return BlockFields::name(*n).compare(PLAYER_KEY, Qt::CaseInsensitive) == 0 ||
         n->name().compare(PLAYER_KEY, Qt::CaseInsensitive) == 0;
}

QVariantMap block_record(const engine::MeshNode* b, bool full) {
  const engine::Transform3D& t = b->global_transform();
  // The mesh's own unrotated box times the node's scale; rotation is reported apart, and only in a
  // full record.
  const vec3 size = b->get_aabb().size * b->scale();
  QVariantMap r{
      {QStringLiteral("Name"), b->get_meta(QStringLiteral("name"), b->name())},
      {QStringLiteral("Color"), b->get_meta(QStringLiteral("color"), QStringLiteral("ffffff"))},
      {QStringLiteral("Material"), b->get_meta(QStringLiteral("material"), QStringLiteral("Plastic"))},
      {QStringLiteral("X"), double(t.origin.x)},
      {QStringLiteral("Y"), double(t.origin.y)},
      {QStringLiteral("Z"), double(t.origin.z)},
      {QStringLiteral("SizeX"), double(size.x)},
      {QStringLiteral("SizeY"), double(size.y)},
      {QStringLiteral("SizeZ"), double(size.z)},
  };
  if (full) {
    const vec3 rot = engine::euler_yxz_from_basis(t.basis);
    r.insert(QStringLiteral("Transparency"), b->get_meta(QStringLiteral("transparency"), 0.0));
    r.insert(QStringLiteral("RotX"), double(rot.x));
    r.insert(QStringLiteral("RotY"), double(rot.y));
    r.insert(QStringLiteral("RotZ"), double(rot.z));
    r.insert(QStringLiteral("Type"), QStringLiteral("Cube"));
  }
  return r;
}

// A block may hold further blocks, so the walk goes on below a match, parents before children.
void collect_blocks(const engine::Node* n, bool full, QVariantList& out) {
  if (is_block_node(n)) out.append(block_record(static_cast<const engine::MeshNode*>(n), full));
  for (const engine::Node* c : n->children()) collect_blocks(c, full, out);
}

// A node before its children, children in order; the first "player" with blocks wins.
bool search(const engine::Node* n, bool full, QVariantList& out) {
  if (is_named_player(n)) {
    collect_blocks(n, full, out);
    // A matching node without blocks does not end the search. The list is still empty then, so
    // nothing needs clearing before the next candidate.
    if (!out.isEmpty()) return true;
  }
  for (const engine::Node* c : n->children()) {
    if (search(c, full, out)) return true;
  }
  return false;
}

// Every part is centred on Z = 0 and 0.15 deep, so only X and Y vary.
QVariantMap part(const char* name, const char* color, double x, double y, double sx, double sy) {
  return QVariantMap{{QStringLiteral("Name"), QString::fromLatin1(name)},
                     {QStringLiteral("Color"), QString::fromLatin1(color)},
                     {QStringLiteral("X"), x},
                     {QStringLiteral("Y"), y},
                     {QStringLiteral("Z"), 0.0},
                     {QStringLiteral("SizeX"), sx},
                     {QStringLiteral("SizeY"), sy},
                     {QStringLiteral("SizeZ"), 0.15}};
}

}  // namespace

QVariantList PlayerModel::world_model(const engine::Node* tree_root, bool full) {
  QVariantList out;
  if (tree_root) search(tree_root, full, out);
  return out;
}

QVariantList PlayerModel::file_model(const QString& relative_path) {
  const std::optional<QByteArray> text = engine::Resources::read(relative_path);
  if (!text) {
    engine::print_warning(QStringLiteral("Player: avatar model file not found: %1 — using the built-in model").arg(relative_path));
    return {};
  }
  const engine::Json::ParseResult doc = engine::Json::parse(*text);
  // A missing "blocks" key yields an invalid value, which is no list and is refused here too. An
  // empty list passes without a warning, and find still goes on to the built-in parts.
  if (!doc.ok || !engine::is_map(doc.value) || !engine::is_list(doc.value.toMap().value(QStringLiteral("blocks")))) {
    engine::print_warning(QStringLiteral("Player: avatar model file is not a model: %1 — using the built-in model").arg(relative_path));
    return {};
  }
  return doc.value.toMap().value(QStringLiteral("blocks")).toList();
}

QVariantList PlayerModel::built_in_model() {
  // X and Y are centres, chosen so the parts meet: the torso spans 0.6 to 1.1 in height (0.85 ±
  // 0.25), the head starts at 1.1 and the legs end at 0.6. The arms' inner sides, 0.25 - 0.075,
  // lie on the torso's sides at 0.175. A changed size needs its neighbours' centres moved as well.
  return {part("Torso", "8fd06b", 0.0, 0.85, 0.35, 0.5),     part("Head", "d0b76b", 0.0, 1.225, 0.35, 0.25),
          part("LeftArm", "d0b76b", -0.25, 0.85, 0.15, 0.5), part("RightArm", "d0b76b", 0.25, 0.85, 0.15, 0.5),
          part("LeftLeg", "d0b76b", -0.1, 0.375, 0.15, 0.45), part("RightLeg", "d0b76b", 0.1, 0.375, 0.15, 0.45)};
}

// The full flag affects world blocks only; the other two sources return the same maps either way.
PlayerModel::Lookup PlayerModel::find(const engine::Node* tree_root, bool full) {
  Lookup l;
  l.blocks = world_model(tree_root, full);
  if (!l.blocks.isEmpty()) {
    l.source = Source::World;
    return l;
  }
  l.blocks = file_model();
  if (!l.blocks.isEmpty()) {
    l.source = Source::File;
    return l;
  }
  l.blocks = built_in_model();
  l.source = Source::BuiltIn;
  return l;
}

QString PlayerModel::source_name(Source source) {
  switch (source) {
    case Source::World:
      return QStringLiteral("the world's player model");
    case Source::File:
      return QString::fromLatin1(PLAYER_MODEL_PATH);
    case Source::BuiltIn:
      // Leaves the switch for the return below, which also covers a value outside the enum.
      break;
  }
  return QStringLiteral("the built-in model");
}
