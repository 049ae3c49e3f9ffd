#include "world/block_node_factory.h"

#include "engine/scene/mesh_node.h"
#include "world/block_look_cache.h"
#include "world/block_meta_tables.h"
#include "world/block_record.h"

#include <gtest/gtest.h>
#include <memory>

using Face = BlockNodeFactory::Face;

namespace {

const QVariantMap WOOD_CUBE{{"Id", "b1"},         {"Name", "Crate"},         {"Type", "Cube"},
                            {"Material", "Wood"}, {"Color", "#FF8800"},      {"Transparency", 0.25},
                            {"ParentId", "M1"},   {"Anchored", false},       {"Locked", true}};

// As the loaders read an entry: the game's builder holds no operations that
// the entry does not give.
std::unique_ptr<engine::MeshNode> make(const QVariantMap& entry, Face face, BlockLookCache& looks,
                                       BlockMetaTables* tables = nullptr) {
  BlockRecord r = BlockRecord::read(entry);
  if (face == Face::Game && !entry.contains("SculptureOps")) r.given &= ~(1u << BlockRecord::SculptureOps);
  return std::unique_ptr<engine::MeshNode>(BlockNodeFactory::create(r, face, looks, QStringLiteral("Block"), tables));
}

}  // namespace

// What scripts, saves and co-editing read off a block node, key by key, for
// each face: the fields now live in a table shared by alike blocks.
TEST(BlockNodeMeta, EachFaceShowsTheRecordUnderItsKeys) {
  QVariantMap sculpture = WOOD_CUBE;
  sculpture["Type"] = "Sculpture";
  sculpture["SculptureOps"] = QVariantList{QVariantMap{{"op", "union"}}};
  sculpture["SculptureUseSingleColor"] = true;
  const QVariantMap studio_cube{{"material", "Wood"}, {"color", "ff8800"},      {"transparency", 0.25},
                                {"parent_id", "M1"},  {"sculpt_negate", false}, {"sculpt_role", ""},
                                {"type", "Cube"},     {"anchored", false},      {"can_collide", true},
                                {"locked", true}};
  QVariantMap studio_sculpture = studio_cube;
  studio_sculpture["type"] = "Sculpture";
  studio_sculpture["sculpture_ops"] = QVariantList{QVariantMap{{"op", "union"}}};
  studio_sculpture["sculpture_use_single_color"] = true;
  QVariantMap game_cube = studio_cube;
  game_cube["id"] = "b1";
  game_cube["name"] = "Crate";
  game_cube["color"] = "#FF8800";
  game_cube["sculpture_use_single_color"] = false;
  game_cube["runtime_physics"] = true;

  struct Row {
    const char* what;
    QVariantMap entry;
    Face face;
    QVariantMap shown;
  } rows[] = {
      {"studio cube", WOOD_CUBE, Face::Studio, studio_cube},
      {"studio sculpture", sculpture, Face::Studio, studio_sculpture},
      {"game cube", WOOD_CUBE, Face::Game, game_cube},
  };
  BlockLookCache looks;
  BlockMetaTables tables;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto block = make(row.entry, row.face, looks, &tables);
    const QVariantMap meta = block->meta();
    EXPECT_EQ(meta.keys().join(' ').toStdString(), row.shown.keys().join(' ').toStdString());
    for (auto it = row.shown.cbegin(); it != row.shown.cend(); ++it) {
      EXPECT_EQ(meta.value(it.key()), it.value()) << qPrintable(it.key());
      EXPECT_EQ(meta.value(it.key()).typeId(), it.value().typeId()) << qPrintable(it.key());
    }
  }
}

// Alike blocks share their fields' storage; what one of them is told must
// not reach the other, and a record applied again wins over a write on the
// node while the node's own keys stay.
TEST(BlockNodeMeta, AlikeBlocksStayApart) {
  BlockLookCache looks;
  for (Face face : {Face::Studio, Face::Game}) {
    SCOPED_TRACE(face == Face::Studio ? "studio" : "game");
    BlockMetaTables tables;
    const auto a = make(WOOD_CUBE, face, looks, &tables);
    const auto b = make(WOOD_CUBE, face, looks, &tables);
    a->set_meta(QStringLiteral("anchored"), true);
    a->set_meta(QStringLiteral("tag"), 7);
    EXPECT_TRUE(a->get_meta(QStringLiteral("anchored")).toBool());
    EXPECT_FALSE(b->get_meta(QStringLiteral("anchored")).toBool());
    EXPECT_FALSE(b->has_meta(QStringLiteral("tag")));
    if (face != Face::Studio) continue;

    a->set_meta(QStringLiteral("id"), "b1");
    QVariantMap red = WOOD_CUBE;
    red["Color"] = "#FF0000";
    BlockNodeFactory::apply(a.get(), BlockRecord::read(red), looks);
    EXPECT_EQ(a->get_meta(QStringLiteral("color")).toString(), "ff0000");
    EXPECT_FALSE(a->get_meta(QStringLiteral("anchored")).toBool());
    EXPECT_EQ(a->get_meta(QStringLiteral("tag")).toInt(), 7);
    EXPECT_EQ(a->get_meta(QStringLiteral("id")).toString(), "b1");
    EXPECT_EQ(b->get_meta(QStringLiteral("color")).toString(), "ff8800");

    // Back to the shared fields, then a change of one: only that node moves.
    BlockNodeFactory::apply(a.get(), BlockRecord::read(WOOD_CUBE), looks);
    a->set_meta(QStringLiteral("locked"), false);
    EXPECT_FALSE(a->get_meta(QStringLiteral("locked")).toBool());
    EXPECT_TRUE(b->get_meta(QStringLiteral("locked")).toBool());
    EXPECT_EQ(a->get_meta(QStringLiteral("color")).toString(), "ff8800");
  }
}
