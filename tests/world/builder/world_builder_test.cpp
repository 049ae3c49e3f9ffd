/*
 * Feeds block records, as maps or as JSON files, to WorldBuilder and checks the nodes that come
 * out: scale, metadata, material, collider and visibility range. Many tests then turn the nodes
 * back into records with block_to_data or collect_blocks_from_nodes and compare both ends, which
 * shows what survives the trip. The fixture gives its tests a fresh root in the shared test tree,
 * and nodes queued for freeing are gone only after a frame has been pumped. Later tests cover the
 * consuming list overload, the typed path through WorldFile and WorldBlocks, and the sharing of
 * materials and metadata between like blocks.
 */
#include "engine/core/console.h"
#include "engine/core/json.h"
#include "engine/core/resources.h"
#include "engine/core/variant_util.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/solid_mesh_node.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "support/test_util.h"
#include "world/block_physics.h"
#include "world/block_shapes.h"
#include "world/spawn_block.h"
#include "world/world_blocks.h"
#include "world/world_builder.h"
#include "world/world_file.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using engine::MeshNode;
using engine::vec3;

namespace {

// A world root in the tree, freed after each test.
class WorldBuilderTest : public ::testing::Test {
protected:
  void SetUp() override {
    root = new engine::Node3D(QStringLiteral("World"));
    zvtest::tree().root()->add_child(root);
  }
  // queue_free only marks the root; the pumped frame does the freeing, along with the blocks below
  // it, so the next test does not find them in the shared tree.
  void TearDown() override {
    root->queue_free();
    zvtest::pump_frames(1);
  }
  MeshNode* build(const QVariantMap& r) { return WorldBuilder::build_block(root, r); }
  // The block is its own collider, so this is a cast and not a search among children. It gives
  // null for a mesh node that is not solid.
  static engine::SolidMeshNode* collider(MeshNode* b) { return qobject_cast<engine::SolidMeshNode*>(b); }
  // Reads the override on surface 0, the material the block is drawn with; null when there is none
  // or it is of another class.
  static std::shared_ptr<engine::StandardMaterial> drawn(MeshNode* b) {
    return std::dynamic_pointer_cast<engine::StandardMaterial>(b->surface_override_material(0));
  }
  // The file is closed and flushed when f leaves scope, so a reader given the returned path sees
  // the whole text.
  QString write_file(const QString& name, const QByteArray& text) {
    const QString path = QDir(zvtest::temp_home()).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
  }
  // Owned by the scene tree once SetUp has added it; TearDown queues it for freeing instead of
  // deleting it.
  engine::Node3D* root = nullptr;
};

}  // namespace

TEST_F(WorldBuilderTest, VisibilityRangeFollowsTheLargestSize) {
  // The largest of the three sides picks the step, and a step includes its upper edge: 0.4 still
  // gives 45 while 0.41 gives 75, and 6 gives 200 while 6.01 gives 0. The long thin blocks show
  // that one side is enough.
  const struct {
    vec3 size;
    float range;
  } cases[] = {{{0.3f, 0.4f, 0.2f}, 45.0f}, {{1, 1, 1}, 75.0f},         {{2.5f, 1, 1}, 120.0f},
               {{6, 0.5f, 0.5f}, 200.0f},  {{6.01f, 1, 1}, 0.0f},       {{0.41f, 0.1f, 0.1f}, 75.0f}};
  for (const auto& c : cases) {
    MeshNode* b = build({{"SizeX", c.size.x}, {"SizeY", c.size.y}, {"SizeZ", c.size.z}});
    EXPECT_FLOAT_EQ(b->visibility_range_end(), c.range) << c.size.x << "," << c.size.y << "," << c.size.z;
  }
}

TEST_F(WorldBuilderTest, SizesAreFlooredAndPadsKeepTheirThickness) {
  // Zero and negative sizes both end at 0.001, so a block's scale does not collapse to zero or
  // flip over.
  EXPECT_FLOAT_EQ(build({{"SizeX", 0}})->scale().x, 0.001f);
  EXPECT_FLOAT_EQ(build({{"SizeX", -3}})->scale().x, 0.001f);
  // A pad whose height is 1, give or take a small tolerance, is given its thin thickness: 1.0005
  // still becomes 0.1. A height of 2 counts as chosen by the user and stays, and an ordinary cube
  // keeps its 1.
  const struct {
    const char* type;
    double size_y;
    float expect;
  } pads[] = {{"SpawnBlock", 1.0, 0.1f}, {"SpawnBlock", 1.0005, 0.1f}, {"SpawnBlock", 2.0, 2.0f},
              {"SeatBlock", 1.0, 0.12f}, {"Cube", 1.0, 1.0f}};
  for (const auto& p : pads) {
    MeshNode* b = build({{"Type", p.type}, {"SizeY", p.size_y}});
    EXPECT_NEAR(b->scale().y, p.expect, 1e-6) << p.type << " " << p.size_y;
  }
  // The range comes from the size before the pad's thickness replaced it.
  MeshNode* pad = build({{"Type", "SpawnBlock"}, {"SizeX", 1}, {"SizeY", 1}, {"SizeZ", 1}});
  EXPECT_FLOAT_EQ(pad->visibility_range_end(), 75.0f);
  EXPECT_TRUE(pad->find_child(QStringLiteral("Decal"), false));
}

TEST_F(WorldBuilderTest, LowerCaseRecordBuildsTheSameBlockAndCapitalisedKeysWin) {
  const QVariantMap upper = {{"Id", "b1"},   {"Type", "Wedge"}, {"Material", "Wood"},  {"Color", "#336699"},
                             {"X", 1.5},     {"Y", 2},          {"Z", -3},             {"SizeX", 2},
                             {"SizeY", 0.5}, {"SizeZ", 3},      {"RotY", 0.5},         {"CanCollide", false},
                             {"Anchored", true}, {"ParentId", "m1"}, {"Locked", true}};
  // Derives the lower-case keys from the capitalised ones, so both records hold the same values:
  // ParentId becomes parent_id and SizeX becomes size_x. The i > 0 test keeps an underscore from
  // the front, so X becomes x.
  QVariantMap lower;
  for (auto it = upper.begin(); it != upper.end(); ++it) {
    QString k;
    for (int i = 0; i < it.key().size(); ++i) {
      if (it.key()[i].isUpper() && i > 0) k += '_';
      k += it.key()[i].toLower();
    }
    lower.insert(k, it.value());
  }
  MeshNode* a = build(upper);
  MeshNode* b = build(lower);
  EXPECT_EQ(WorldBuilder::block_to_data(a), WorldBuilder::block_to_data(b));
  // CanCollide is false in the record, which clears layer and mask alike. Checking it on b shows
  // that can_collide was read from the lower-case record too.
  EXPECT_EQ(collider(b)->collision_layer(), 0u);
  EXPECT_EQ(collider(b)->collision_mask(), 0u);

  // Precedence is settled key by key: Type and SizeX beat their lower-case twins, yet rot_y is
  // still read because no RotY stands beside it.
  MeshNode* both = build({{"Type", "Sphere"}, {"type", "Cylinder"}, {"SizeX", 4}, {"size_x", 9}, {"rot_y", 1.0}});
  EXPECT_EQ(both->get_meta("type").toString(), "Sphere");
  EXPECT_FLOAT_EQ(both->scale().x, 4.0f);
  EXPECT_FLOAT_EQ(both->rotation().y, 1.0f);
}

TEST_F(WorldBuilderTest, MetadataDefaultsAndTheColliderOfADefaultBlock) {
  MeshNode* b = build({});
  // An id is left out altogether when the record has none, while a missing parent is stored as an
  // empty text. Code that looks for blocks by id has to allow for the absent key.
  EXPECT_FALSE(b->has_meta("id"));
  EXPECT_EQ(b->get_meta("name").toString(), "Cube");
  EXPECT_EQ(b->get_meta("material").toString(), "Plastic");
  EXPECT_EQ(b->get_meta("color").toString(), "#FFFFFF");
  EXPECT_EQ(b->get_meta("parent_id").toString(), "");
  EXPECT_TRUE(b->get_meta("anchored").toBool());
  EXPECT_TRUE(b->get_meta("can_collide").toBool());
  EXPECT_FALSE(b->get_meta("locked").toBool());
  EXPECT_TRUE(b->get_meta("runtime_physics").toBool());
  EXPECT_FALSE(b->has_meta("sculpture_ops"));
  EXPECT_EQ(b->parent_node(), root);
  engine::SolidMeshNode* body = collider(b);
  ASSERT_TRUE(body);
  EXPECT_TRUE(body->is_ray_pickable());
  EXPECT_EQ(body->collision_layer(), 1u);
  // One node: the block holds its shape itself.
  EXPECT_EQ(b->child_count(), 0);
  EXPECT_EQ(body->collision_shape().type(), engine::Shape::Type::Box);
  EXPECT_EQ(body->collision_shape().size(), engine::vec3(1.0f));
  // Without a Name the type serves as the name, so the default block above is called Cube and this
  // one Wedge.
  EXPECT_EQ(build({{"Type", "Wedge"}})->get_meta("name").toString(), "Wedge");

  // A name no shape knows draws a unit box and keeps the name.
  MeshNode* odd = build({{"Type", "Blob"}});
  // This comparison relies on create_mesh giving equal results for repeated calls with the same
  // shape name.
  EXPECT_EQ(odd->mesh(), BlockShapes::create_mesh("Cube"));
  EXPECT_EQ(WorldBuilder::block_to_data(odd).value("Type").toString(), "Blob");
}

TEST_F(WorldBuilderTest, SingleColourFlagReadsTheOlderKey) {
  // The older key says the opposite of the flag, so it is inverted when read: separated colours
  // true means single colour false. When both keys are present the newer one decides, and with
  // neither the flag is false.
  const struct {
    QVariantMap r;
    bool expect;
  } cases[] = {{{{"SculptureSeparatedColors", true}}, false},
               {{{"SculptureSeparatedColors", false}}, true},
               {{{"SculptureSeparatedColors", false}, {"SculptureUseSingleColor", false}}, false},
               {{}, false}};
  for (const auto& c : cases) EXPECT_EQ(build(c.r)->get_meta("sculpture_use_single_color").toBool(), c.expect);
}

TEST_F(WorldBuilderTest, ColourReadsBackFromTheDrawnMaterial) {
  MeshNode* plain = build({{"Color", "#FF8C00"}, {"Transparency", 0.25}});
  QVariantMap d = WorldBuilder::block_to_data(plain);
  // The colour is rebuilt from the material's albedo, which is why it comes back in lower case and
  // without the # sign.
  EXPECT_EQ(d.value("Color").toString(), "ff8c00");
  EXPECT_NEAR(d.value("Transparency").toDouble(), 0.25, 1e-6);
  EXPECT_EQ(drawn(plain)->transparency(), engine::StandardMaterial::Transparency::Alpha);

  // The Bricks case depends on this texture, so its presence is checked first. For such a block
  // the record returns the stored colour text untouched, capitals and # included.
  ASSERT_TRUE(engine::Resources::exists("textures/bricks_mortar.png"));
  MeshNode* bricks = build({{"Color", "#FF8C00"}, {"Material", "Bricks"}});
  EXPECT_EQ(WorldBuilder::block_to_data(bricks).value("Color").toString(), "#FF8C00");

  // An empty colour stays empty in the metadata but is drawn white, and the record reports what is
  // drawn. A colour written without # is accepted as well.
  EXPECT_EQ(build({{"Color", ""}})->get_meta("color").toString(), "");
  EXPECT_EQ(WorldBuilder::block_to_data(build({{"Color", ""}})).value("Color").toString(), "ffffff");
  EXPECT_EQ(WorldBuilder::block_to_data(build({{"Color", "336699"}})).value("Color").toString(), "336699");
}

// A negated block is drawn red and see-through, but its record keeps the
// user's colour so that snapshots and world transfers do not rewrite it.
TEST_F(WorldBuilderTest, NegatedBlockShowsItsLookButReportsItsOwnColour) {
  MeshNode* neg = build({{"Color", "#3366FF"}, {"Transparency", 0.1}, {"SculptNegate", true}});
  auto m = drawn(neg);
  ASSERT_TRUE(m);
  EXPECT_NEAR(m->albedo_color().r, 0.9f, 1e-6);
  // The look has its own opacity: a transparency of 0.1 would otherwise give an alpha of 0.9 here.
  EXPECT_NEAR(m->albedo_color().a, 0.45f, 1e-6);
  EXPECT_EQ(m->cull_mode(), engine::StandardMaterial::CullMode::Disabled);
  EXPECT_TRUE(collider(neg));
  // Colour and transparency must come from the metadata here. Read from the material they would be
  // the red and 0.55, and saving the block would lose the user's values.
  const QVariantMap d = WorldBuilder::block_to_data(neg);
  EXPECT_EQ(d.value("Color").toString(), "#3366FF");
  EXPECT_NEAR(d.value("Transparency").toDouble(), 0.1, 1e-9);
  EXPECT_TRUE(d.value("SculptNegate").toBool());
  // Built again from its own record, it is the same block.
  EXPECT_EQ(WorldBuilder::block_to_data(build(d)), d);
}

TEST_F(WorldBuilderTest, RecordRoundTripsThroughANode) {
  const QVariantMap r = {{"Id", "r1"},        {"Name", "Ramp"},          {"Type", "Wedge"},     {"Material", "Granite"},
                         {"Color", "#102030"}, {"Transparency", 0.0},     {"X", 1.0},            {"Y", 2.0},
                         {"Z", 3.0},          {"SizeX", 2.0},            {"SizeY", 1.0},        {"SizeZ", 4.0},
                         {"RotX", 0.1},       {"RotY", 0.2},             {"RotZ", 0.3},         {"Anchored", true},
                         {"CanCollide", true}, {"Locked", true},         {"SculptNegate", false}, {"SculptRole", "base"},
                         {"SculptureOps", QVariantList{QVariantMap{{"op", "union"}}}},
                         {"SculptureUseSingleColor", true}, {"ParentId", "m9"}, {"_meta", QVariantMap{{"x", 1}}}};
  const QVariantMap d = WorldBuilder::block_to_data(build(r));
  EXPECT_FALSE(d.contains("_meta"));
  // The record above has 24 keys; _meta is not written back under that key, which leaves 23. A
  // field added to block_to_data changes this count.
  EXPECT_EQ(d.size(), 23);
  for (auto it = r.begin(); it != r.end(); ++it) {
    if (it.key() == "_meta") continue;
    if (it.key() == "Color") continue;
    // Positions, sizes and angles pass through single-precision floats in the node, so 0.1 does
    // not return bit for bit. Numbers are compared with a tolerance and the rest exactly.
    if (engine::is_number(it.value()))
      EXPECT_NEAR(d.value(it.key()).toDouble(), it.value().toDouble(), 1e-5) << it.key().toStdString();
    else
      EXPECT_EQ(d.value(it.key()), it.value()) << it.key().toStdString();
  }
  // Compared apart from the loop because the # is lost when the colour is read from the material.
  EXPECT_EQ(d.value("Color").toString(), "102030");
}

TEST_F(WorldBuilderTest, CollectReportsEveryMeshChildAndClearLeavesThoseWithoutId) {
  build({{"Id", "a"}});
  auto* loose = new MeshNode(QStringLiteral("Loose"));
  root->add_child(loose);
  root->add_child(new engine::Node3D(QStringLiteral("NotABlock")));
  build({{"Id", "b"}});
  // Children are reported in tree order. A plain mesh node counts as a block and gets defaults for
  // what it lacks, here an empty Id and the type Cube; the Node3D is left out.
  const QVariantList all = WorldBuilder::collect_blocks_from_nodes(root);
  ASSERT_EQ(all.size(), 3);
  EXPECT_EQ(all[0].toMap().value("Id").toString(), "a");
  EXPECT_EQ(all[1].toMap().value("Id").toString(), "");
  EXPECT_EQ(all[1].toMap().value("Type").toString(), "Cube");
  EXPECT_EQ(all[2].toMap().value("Id").toString(), "b");

  // Only a and b carry an id. Loose and NotABlock must survive, so clearing the world does not
  // take other nodes that share the root.
  WorldBuilder::clear_world(root);
  EXPECT_EQ(root->child_count(), 4);  // freed at the end of the frame
  zvtest::pump_frames(1);
  ASSERT_EQ(root->child_count(), 2);
  EXPECT_EQ(root->child(0), loose);
}

TEST_F(WorldBuilderTest, BuildWorldSkipsNonDictionariesAndPrintsItsTiming) {
  QStringList lines;
  // The listener holds a reference to lines, so it has to be removed before that list goes away.
  // That happens ahead of the assertions, which can leave the test early.
  const int id = engine::Console::add_listener([&](const QString& l, engine::LogLevel) { lines << l; });
  const QList<MeshNode*> made =
      WorldBuilder::build_world_from_data(root, {QVariantMap{{"Id", "x"}}, 5, QString("no"), QVariantMap{{"Type", "Sculpture"}}});
  engine::Console::remove_listener(id);
  ASSERT_EQ(made.size(), 2);
  // A sculpture shows its placeholder box until it is baked.
  EXPECT_EQ(made[1]->mesh(), BlockShapes::create_mesh("Cube"));
  // The timing line is looked for at the end of the output, and its count of 2 covers the blocks
  // built, not the four entries passed in.
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(lines.last().startsWith("[PERF] WorldBuilder.build_world_from_data: blocks=2 ms=")) << lines.last().toStdString();
}

TEST_F(WorldBuilderTest, UnanchoredBlockIsInTheSceneWithItsBody) {
  MeshNode* b = build({{"Anchored", false}, {"Y", 4}});
  // An unanchored block is moved by a separate body, found through driving_body. The body must be
  // inside the tree as soon as build_block returns, with no frame pumped in between.
  auto* body = BlockPhysics::driving_body(b);
  ASSERT_TRUE(body);
  EXPECT_TRUE(body->is_inside_tree());
  EXPECT_EQ(body->name(), "PhysicsBody");
  EXPECT_FALSE(b->get_meta("anchored").toBool());
}

TEST_F(WorldBuilderTest, ReadersGiveListsOnlyForWellFormedFiles) {
  // Blocks that are no list, a top level that is no dictionary and text cut off halfway all read
  // as empty lists instead of failing. A file that does not exist does the same below.
  const struct {
    const char* text;
    int blocks;
    int scripts;
  } cases[] = {{R"({"blocks":[{"Id":"a"},{"Id":"b"}],"scripts":[{"Id":"s"}]})", 2, 1},
               {R"({"blocks":{"Id":"a"}})", 0, 0},
               {R"([1,2])", 0, 0},
               {R"({"blocks":[)", 0, 0}};
  int i = 0;
  for (const auto& c : cases) {
    // The running number gives each case a file of its own.
    const QString path = write_file(QStringLiteral("w%1.json").arg(i++), c.text);
    EXPECT_EQ(WorldBuilder::read_blocks_from_json(path).size(), c.blocks) << c.text;
    EXPECT_EQ(WorldBuilder::read_scripts_from_json(path).size(), c.scripts) << c.text;
  }
  EXPECT_TRUE(WorldBuilder::read_blocks_from_json(QDir(zvtest::temp_home()).filePath("missing.json")).isEmpty());
}

TEST_F(WorldBuilderTest, DefaultWorldHasASpawnPadAndBuildsCleanly) {
  const QString path = engine::Resources::path(WorldBuilder::DEFAULT_WORLD_PATH);
  ASSERT_FALSE(path.isEmpty());
  const QVariantList records = WorldBuilder::read_blocks_from_json(path);
  ASSERT_GE(records.size(), 10);
  const QList<MeshNode*> made = WorldBuilder::build_world_from_data(root, records);
  // Equal counts mean that no record of the shipped world was skipped as malformed.
  ASSERT_EQ(made.size(), records.size());
  QList<engine::Node*> nodes;
  for (MeshNode* m : made) nodes << m;
  MeshNode* spawn = SpawnBlock::find_first_spawn(nodes);
  ASSERT_TRUE(spawn);
  QSet<QString> ids;
  for (MeshNode* m : made) {
    EXPECT_TRUE(BlockPhysics::is_anchored(m));
    ids.insert(m->get_meta("id").toString());
  }
  // A set drops repeats, so equal sizes show that no two blocks share an id. Two blocks without
  // one would both add the empty text and fail here as well.
  EXPECT_EQ(ids.size(), made.size());
}

// A list handed over is consumed record by record and builds the same blocks
// as one kept; a holder that shares the list keeps every record.
TEST_F(WorldBuilderTest, AHandedOverListBuildsTheSameWorldAndASharedOneStaysWhole) {
  const QVariantList records = WorldBuilder::read_blocks_from_json(engine::Resources::path(WorldBuilder::DEFAULT_WORLD_PATH));
  ASSERT_GE(records.size(), 10);
  const QList<MeshNode*> kept = WorldBuilder::build_world_from_data(root, records);
  QVariantList copy = records;  // shares its storage with `records`
  // The move picks the consuming overload. Because copy shares its storage with records, emptying
  // it must detach first; clearing records in place would wipe the list that records still holds.
  const QList<MeshNode*> handed = WorldBuilder::build_world_from_data(root, std::move(copy));
  ASSERT_EQ(handed.size(), kept.size());
  for (qsizetype i = 0; i < kept.size(); ++i)
    EXPECT_EQ(WorldBuilder::block_to_data(handed[i]), WorldBuilder::block_to_data(kept[i])) << i;
  EXPECT_TRUE(copy.isEmpty());
  for (const QVariant& r : records) EXPECT_FALSE(r.toMap().isEmpty());

  // This list has no second holder, so the build may consume it without a copy. The number of
  // blocks must come out the same.
  QVariantList own = WorldBuilder::read_blocks_from_json(engine::Resources::path(WorldBuilder::DEFAULT_WORLD_PATH));
  EXPECT_EQ(WorldBuilder::build_world_from_data(root, std::move(own)).size(), kept.size());
}

// A world file's typed records build the blocks its dictionaries build, the
// game's own readings included (a null type, no name, ops that are no list,
// a pad's stated height), whole or in slices.
TEST_F(WorldBuilderTest, TypedRecordsBuildTheBlocksTheirDictionariesBuild) {
  // Eight entries, of which the bare 7 is skipped, leave seven blocks. The others each bend a
  // rule: a null type or name, a size given as text, a spawn pad with a stated height of 1, an
  // unanchored block, ops that are no list, both spellings of colour in one record, and the older
  // sculpture key.
  const QString path = write_file(QStringLiteral("typed.json"), R"J({"blocks":[
    {"Id":"a","Type":null,"X":1},
    {"Id":"b","Name":null,"Type":"Wedge","SizeX":"2"},
    {"Id":"c","Type":"SpawnBlock","SizeY":1.0},
    {"Id":"d","Anchored":false,"Y":5,"Transparency":0.5},
    {"Id":"e","Type":"Sculpture","SculptureOps":"no list"},
    7,
    {"id":"f","color":"#00FF00","Color":"#0000FF","_meta":{"k":1,"x":9}},
    {"Id":"g","SculptureSeparatedColors":false,"Material":"Wood","RotY":45}]})J");
  auto* from_maps = new engine::Node3D(QStringLiteral("FromMaps"));
  root->add_child(from_maps);
  // The dictionary path serves as the reference that the typed path has to match.
  const QList<MeshNode*> want = WorldBuilder::build_world_from_data(from_maps, WorldBuilder::read_blocks_from_json(path));
  ASSERT_EQ(want.size(), 7);

  const QVariantList expected = WorldBuilder::collect_blocks_from_nodes(from_maps);
  // With 100 the whole list is built in one call, so build must accept a count that runs past the
  // end. With 3 the calls start at 0, 3 and 6 and give 3, 3 and 1 blocks.
  for (const qsizetype slice : {qsizetype(100), qsizetype(3), qsizetype(1)}) {
    SCOPED_TRACE(slice);
    auto* typed = new engine::Node3D(QStringLiteral("Typed"));
    root->add_child(typed);
    WorldFile file = WorldFile::read(path);
    ASSERT_TRUE(file.ok);
    WorldBlocks blocks(std::move(file.blocks));
    // The size already leaves out the entry that is no dictionary, so slice positions count blocks
    // and not entries of the file.
    ASSERT_EQ(blocks.size(), 7);
    qsizetype built = 0;
    for (qsizetype at = 0; at < blocks.size(); at += slice) built += blocks.build(typed, at, slice).size();
    EXPECT_EQ(built, 7);
    EXPECT_EQ(WorldBuilder::collect_blocks_from_nodes(typed), expected);
    for (int i = 0; i < 7; ++i) {
      // Each run has a parent of its own, so child i is block i whatever the slice size. This also
      // shows that slices are added in order and that blocks are direct children.
      auto* a = qobject_cast<MeshNode*>(typed->child(i));
      ASSERT_TRUE(a);
      EXPECT_EQ(a->get_meta("name"), want[i]->get_meta("name")) << i;
      // Only the record with id f has a k under _meta. For the rest this checks that neither path
      // invents one.
      EXPECT_EQ(a->get_meta("k"), want[i]->get_meta("k")) << i;
      EXPECT_EQ(BlockPhysics::is_anchored(a), BlockPhysics::is_anchored(want[i])) << i;
      EXPECT_EQ(a->scale(), want[i]->scale()) << i;
    }
  }
}

TEST(WorldBuilderHandOver, FieldsStartEmpty) {
  // These are static fields shared by the whole process, so the test also fails if one run before
  // it leaves something behind.
  EXPECT_TRUE(WorldBuilder::pending_world_blocks.isEmpty());
  EXPECT_TRUE(WorldBuilder::pending_world_scripts.isEmpty());
  EXPECT_TRUE(WorldBuilder::pending_world_entities.isEmpty());
  EXPECT_TRUE(WorldBuilder::pending_world_lighting.isEmpty());
  EXPECT_TRUE(WorldBuilder::pending_project_path.isEmpty());
  EXPECT_TRUE(WorldBuilder::pending_editor_snapshot.isEmpty());
  EXPECT_EQ(WorldBuilder::DEFAULT_WORLD_PATH, "default_world.json");
}

// Blocks of one look draw with one material; giving one of them another look
// leaves the others as they were.
TEST_F(WorldBuilderTest, BlocksOfOneLookShareTheirMaterialAndChangeApart) {
  const QVariantMap look{{"Color", "#3A7BD5"}, {"Material", "Plastic"}, {"SizeX", 2.0}};
  MeshNode* a = build(look);
  MeshNode* b = build(look);
  // Compares the material objects themselves, not their colours: two builds of one record must
  // yield the very same object.
  EXPECT_EQ(a->surface_override_material(0), b->surface_override_material(0));
  MeshNode* smaller = build({{"Color", "#3A7BD5"}, {"Material", "Plastic"}});
  // Size is part of what decides sharing. SizeX is 2 for a and defaults to 1 here, so the same
  // colour and material still need a separate object.
  EXPECT_NE(smaller->surface_override_material(0), a->surface_override_material(0)) << "another size";

  // The material of a is also b's, so apply_material has to give a another one. Changing the
  // shared object in place would turn b red and half transparent too.
  WorldBuilder::apply_material(a, "#FF0000", 0.5, "Cube", "Plastic");
  EXPECT_EQ(WorldBuilder::block_to_data(a).value("Color").toString(), "ff0000");
  EXPECT_NEAR(WorldBuilder::block_to_data(a).value("Transparency").toDouble(), 0.5, 1e-6);
  for (MeshNode* other : {b, smaller}) {
    const QVariantMap d = WorldBuilder::block_to_data(other);
    EXPECT_EQ(d.value("Color").toString(), "3a7bd5");
    EXPECT_NEAR(d.value("Transparency").toDouble(), 0.0, 1e-9);
    EXPECT_EQ(drawn(other)->transparency(), engine::StandardMaterial::Transparency::Disabled);
  }
}

// Every field reaches the block's metadata under its key with its type, for
// blocks that repeat one another's fields and blocks that do not; a change on
// one block leaves the blocks that shared its fields as they were.
TEST_F(WorldBuilderTest, GameBlocksHoldEveryFieldAndChangeApart) {
  const QVariantMap full{{"Id", "b7"},           {"Name", "Door"},        {"Type", "Wedge"},
                         {"Material", "Wood"},   {"Color", "#3A7BD5"},   {"Transparency", 0.25},
                         {"ParentId", "m1"},     {"Anchored", true},    {"CanCollide", false},
                         {"Locked", true},       {"SculptNegate", true}, {"SculptRole", "operand"},
                         {"SculptureUseSingleColor", true}};
  // The expected metadata has one key the record does not, runtime_physics, which the builder adds
  // itself.
  const QVariantMap full_meta{{"id", "b7"},           {"name", "Door"},          {"type", "Wedge"},
                              {"material", "Wood"},   {"color", "#3A7BD5"},      {"transparency", 0.25},
                              {"parent_id", "m1"},    {"anchored", true},       {"can_collide", false},
                              {"locked", true},       {"sculpt_negate", true},   {"sculpt_role", "operand"},
                              {"sculpture_use_single_color", true}, {"runtime_physics", true}};
  // There is no id key here, and the empty texts are written as QString() so that they have the
  // type the builder stores.
  const QVariantMap plain_meta{{"name", "Cube"},      {"type", "Cube"},          {"material", "Plastic"},
                               {"color", "#FFFFFF"},  {"transparency", 0.0},     {"parent_id", QString()},
                               {"anchored", true},    {"can_collide", true},     {"locked", false},
                               {"sculpt_negate", false}, {"sculpt_role", QString()},
                               {"sculpture_use_single_color", false}, {"runtime_physics", true}};
  // Compares the complete set of keys first, so a missing or an extra key fails at once.
  // QVariantMap keeps its keys sorted, which makes the joined texts comparable.
  auto expect_meta = [](MeshNode* b, const QVariantMap& want) {
    const QVariantMap got = b->meta();
    ASSERT_EQ(got.keys().join(' ').toStdString(), want.keys().join(' ').toStdString());
    for (auto it = want.cbegin(); it != want.cend(); ++it) {
      // The type is checked separately because QVariant's == converts between number types: an int
      // 0 would pass for the double 0.0.
      EXPECT_EQ(got.value(it.key()).metaType(), it.value().metaType()) << it.key().toStdString();
      EXPECT_EQ(got.value(it.key()), it.value()) << it.key().toStdString();
    }
  };
  // Two blocks of each kind, so that each change below has an untouched twin that would show it if
  // the fields were shared too closely.
  MeshNode* first = build(full);
  MeshNode* second = build(full);
  MeshNode* plain = build({});
  MeshNode* plain_too = build({});
  expect_meta(first, full_meta);
  expect_meta(second, full_meta);
  expect_meta(plain, plain_meta);

  // Three routes that write metadata: set_anchored, a direct set_meta and apply_material. Each
  // must separate its block from the shared fields before it writes.
  BlockPhysics::set_anchored(first, false);
  first->set_meta("locked", false);
  WorldBuilder::apply_material(plain, "#FF0000", 0.5, "Cube", "Plastic");
  EXPECT_FALSE(first->get_meta("anchored").toBool());
  EXPECT_FALSE(first->get_meta("locked").toBool());
  EXPECT_EQ(plain->get_meta("color").toString(), "#FF0000");
  EXPECT_EQ(plain->get_meta("transparency").toDouble(), 0.5);
  // The twins are compared whole, so a change that leaked into any of their fields is caught, not
  // just one in the fields written above.
  expect_meta(second, full_meta);
  expect_meta(plain_too, plain_meta);
}
