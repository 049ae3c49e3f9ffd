/*
 * Exercises the block object that scripts hold: its fields and methods read and write a shared
 * record and, when there is one, a scene node. Tests change one side and look at the other, for
 * blocks with only a record, with a live or freed node, and for blocks bound to a host's entity.
 * Scripts give angles in degrees, while records and nodes keep radians. Calls into the world code
 * go through a replaceable services object, recorded here instead of carried out.
 */
#include "object_util.h"
#include "test_hosts.h"

#include "engine/geometry/primitives.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "world/materials.h"
#include "zollua/objects/block_target.h"
#include "zollua/objects/zol_block_services.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zoltest;

namespace {

constexpr double PI = 3.14159265358979323846;

// Shared ownership lets a test keep its own handle and see what the block wrote. The keys are
// lower case here; another test covers capitalised ones.
std::shared_ptr<QVariantMap> record_a() {
  return std::make_shared<QVariantMap>(QVariantMap{
      {"name", "Cube"}, {"color", "#FFFFFF"}, {"transparency", 0}, {"x", 1}, {"y", 2}, {"z", 3},
      {"size_x", 1}, {"size_y", 2}, {"size_z", 3}, {"rot_x", 0}, {"rot_y", 0}, {"rot_z", 0},
      {"material", "Plastic"}});
}

// The caller keeps ownership and the block gets a bare pointer, which lets a test free the node
// while the block lives on.
std::unique_ptr<engine::MeshNode> box_node() {
  auto node = std::make_unique<engine::MeshNode>();
  node->set_mesh(engine::Primitives::box());
  node->set_position(engine::vec3(5, 6, 7));
  return node;
}

// The fatal check leaves only this helper when the value is no table; the calling test goes on.
void expect_vec(const ZolValue& t, double x, double y, double z) {
  ASSERT_EQ(t.kind(), ZolKind::Table);
  EXPECT_NEAR(field_num(t, "x"), x, 1e-4);
  EXPECT_NEAR(field_num(t, "y"), y, 1e-4);
  EXPECT_NEAR(field_num(t, "z"), z, 1e-4);
}

// Counts the world code the block object reaches.
struct RecordingServices : ZolBlockServices {
  QStringList calls;
  engine::StandardMaterialPtr apply_material(const engine::StandardMaterialPtr& m, const QString& name,
                                             const engine::vec3& size) override {
    calls << "material " + name;
    return m;
  }
  bool set_anchored(engine::Node* block, bool anchored) override {
    // The flag is formatted as a number, so false is recorded as "anchored 0".
    calls << QString("anchored %1").arg(anchored);
    return anchored;
  }
  void apply_can_collide(engine::Node* block) override {
    // The value is read from the node and not passed in, so the recorded text also proves that the
    // flag was stored before this call.
    calls << "collide " + block->get_meta("can_collide").toString();
  }
};

}  // namespace

TEST(BlockTarget, RecordOnlyBlockReadsAndWritesTheRecordItWasGiven) {
  auto rec = record_a();
  int changes = 0;
  ZolValue b = ZolLuaAPI::create_block_target(nullptr, rec, [&] { ++changes; });
  EXPECT_EQ(get(b, "Name").to_qstring(), "Cube");
  EXPECT_EQ(get(b, "ClassName").to_qstring(), "Instance");
  EXPECT_EQ(colon(b, "col", {txt("#ff0000")}).as_bool(), true);
  EXPECT_EQ(rec->value("color").toString(), "#ff0000");
  EXPECT_EQ(get(b, "transperency").number(), 0.0);
  set(b, "transperency", num(0.4));
  EXPECT_DOUBLE_EQ(rec->value("transparency").toDouble(), 0.4);
  // Only the misspelt name is a field.
  EXPECT_TRUE(get(b, "Transparency").is_nil());
  set(b, "Transparency", num(0.9));
  EXPECT_DOUBLE_EQ(rec->value("transparency").toDouble(), 0.4);

  expect_vec(get(b, "pos"), 1, 2, 3);
  // The setters are tried through both the plain and the colon call, where Lua puts the block
  // itself in front of the arguments.
  EXPECT_TRUE(call(b, "setpos", {num(10), num(20), num(30)}).as_bool());
  expect_vec(get(b, "Position"), 10, 20, 30);
  EXPECT_TRUE(colon(b, "setpos", {num(1), num(2), num(3)}).as_bool());
  EXPECT_EQ(rec->value("x").toDouble(), 1);
  EXPECT_EQ(rec->value("z").toDouble(), 3);
  expect_vec(get(b, "size"), 1, 2, 3);
  EXPECT_TRUE(call(b, "setsize", {num(4), num(5), num(6)}).as_bool());
  EXPECT_EQ(rec->value("size_y").toDouble(), 5);
  expect_vec(get(b, "rot"), 0, 0, 0);
  // Degrees go in and radians are stored, 180 becoming PI. Reading gives 270 back as 270, not as
  // -90.
  EXPECT_TRUE(call(b, "setrot", {num(90), num(180), num(270)}).as_bool());
  expect_vec(get(b, "rot"), 90, 180, 270);
  EXPECT_NEAR(rec->value("rot_y").toDouble(), PI, 1e-5);
  EXPECT_EQ(get(b, "material").to_qstring(), "Plastic");
  set(b, "material", txt("Concrete"));
  EXPECT_EQ(rec->value("material").toString(), "Concrete");
  set(b, "material", txt("concrete"));
  EXPECT_EQ(get(b, "Material").to_qstring(), "Concrete");
  // Seven successful writes precede this: colour, transparency, two positions, size, rotation and
  // material. The bound is a minimum, so it leaves open whether the lower-case material write also
  // reports a change.
  EXPECT_GE(changes, 7);
}

TEST(BlockTarget, VectorMethodsRefuseArgumentsTheyCannotRead) {
  auto rec = record_a();
  ZolValue b = ZolLuaAPI::create_block_target(nullptr, rec);
  // No arguments, too few, a numeric text that is not converted, one too many, and a single value
  // that is no table. Each must return false and leave the record as it was.
  const std::vector<std::vector<ZolValue>> bad = {
      {}, {num(1), num(2)}, {txt("1"), num(2), num(3)}, {num(1), num(2), num(3), num(4)}, {txt("x")}};
  for (const auto& args : bad) EXPECT_FALSE(call(b, "setpos", args).as_bool());
  expect_vec(get(b, "pos"), 1, 2, 3);
  // A table: X, Y, Z accepted, missing parts 0 (1 for sizes).
  ZolValue t = ZolValue::new_table();
  // Only X is set, so a position becomes 7, 0, 0 but a size 7, 1, 1.
  t.table()->set("X", num(7));
  EXPECT_TRUE(colon(b, "setpos", {t}).as_bool());
  expect_vec(get(b, "pos"), 7, 0, 0);
  EXPECT_TRUE(call(b, "setsize", {t}).as_bool());
  expect_vec(get(b, "size"), 7, 1, 1);
  // Field writes of non-tables are ignored.
  set(b, "pos", num(3));
  expect_vec(get(b, "pos"), 7, 0, 0);
  set(b, "rot", t);
  expect_vec(get(b, "rot"), 7, 0, 0);
}

TEST(BlockTarget, CapitalisedRecordsKeepTheirSpelling) {
  auto rec = std::make_shared<QVariantMap>(
      QVariantMap{{"Name", "Big"}, {"X", 1}, {"Y", 1}, {"Z", 1}, {"Color", "00ff00"}, {"Anchored", false}});
  ZolValue b = ZolLuaAPI::create_block_target(nullptr, rec);
  // A colour stored without its # is read with it.
  EXPECT_EQ(get(b, "color").to_qstring(), "#00ff00");
  EXPECT_FALSE(get(b, "anchored").as_bool());
  // Neither key is in the record: a block collides and is unlocked unless told otherwise.
  EXPECT_TRUE(get(b, "CanCollide").as_bool());
  EXPECT_FALSE(get(b, "locked").as_bool());
  call(b, "setpos", {num(4), num(5), num(6)});
  // The write goes to the key that is already there, so no second, lower-case coordinate appears
  // beside it.
  EXPECT_EQ(rec->value("Y").toDouble(), 5);
  EXPECT_FALSE(rec->contains("y"));
  // The colour field also writes the lower-case key.
  set(b, "Color", txt("blue"));
  EXPECT_EQ(rec->value("color").toString(), "#0000ff");
  EXPECT_EQ(rec->value("Color").toString(), "#0000ff");
  set(b, "locked", num(2));
  // A number other than zero counts as true, and the flag is stored under both spellings.
  EXPECT_EQ(rec->value("locked").toBool(), true);
  EXPECT_EQ(rec->value("Locked").toBool(), true);
  set(b, "parent", txt("M_1"));
  EXPECT_EQ(rec->value("parent_id").toString(), "M_1");
  EXPECT_FALSE(rec->contains("ParentId"));
  EXPECT_EQ(get(b, "Parent").to_qstring(), "M_1");
  // Direction vectors of a record turned 90 degrees about Y.
  (*rec)["RotY"] = PI / 2;
  expect_vec(get(b, "lookvector"), -1, 0, 0);
  // A quarter turn about Y carries right (1, 0, 0) to (0, 0, -1) and front (0, 0, -1) to (-1, 0,
  // 0), while up stays.
  expect_vec(get(b, "RightVector"), 0, 0, -1);
  expect_vec(get(b, "upvector"), 0, 1, 0);
}

TEST(BlockTarget, NodeBlockMovesTheNodeAndColoursItsMaterial) {
  auto node = box_node();
  auto rec = std::make_shared<QVariantMap>(QVariantMap{{"name", "RealCube"}, {"color", "#FFFFFF"},
                                                       {"transparency", 0}, {"x", 5}, {"y", 6}, {"z", 7}});
  ZolValue b = ZolLuaAPI::create_block_target(node.get(), rec);
  EXPECT_TRUE(call(b, "col", {txt("#00ff00")}).as_bool());
  set(b, "transperency", num(0.25));
  EXPECT_EQ(rec->value("color").toString(), "#00ff00");
  EXPECT_DOUBLE_EQ(get(b, "transperency").number(), 0.25);
  auto m = std::dynamic_pointer_cast<engine::StandardMaterial>(node->surface_override_material(0));
  ASSERT_TRUE(m);
  // Alpha is one minus the transparency, so 0.25 gives 0.75, and the green set before it must
  // survive the second write.
  EXPECT_TRUE(m->albedo_color().is_equal_approx(engine::Color(0, 1, 0, 0.75f)));
  EXPECT_TRUE(m->is_transparent());

  expect_vec(get(b, "pos"), 5, 6, 7);
  call(b, "setpos", {num(11), num(22), num(33)});
  EXPECT_TRUE(engine::is_equal_approx(node->position(), engine::vec3(11, 22, 33)));
  EXPECT_EQ(rec->value("z").toDouble(), 33);
  call(b, "setsize", {num(2), num(3), num(4)});
  // Size reaches the node as its scale; the mesh is not rebuilt.
  EXPECT_TRUE(engine::is_equal_approx(node->scale(), engine::vec3(2, 3, 4)));
  call(b, "setrot", {num(0), num(90), num(0)});
  EXPECT_NEAR(node->rotation().y, PI / 2, 1e-5);
  expect_vec(get(b, "rot"), 0, 90, 0);
  // Turned a quarter about Y, the front (-Z) faces -X.
  expect_vec(get(b, "LookVector"), -1, 0, 0);

  set(b, "material", txt("Concrete"));
  // With a node the material name is kept in its metadata and the record gets no such key. An
  // unknown name is ignored, so the old one still reads back.
  EXPECT_EQ(node->get_meta("material").toString(), "Concrete");
  EXPECT_FALSE(rec->contains("material"));
  set(b, "material", txt("Nope"));
  EXPECT_EQ(get(b, "material").to_qstring(), "Concrete");
  set(b, "parent", txt("M_1"));
  EXPECT_EQ(node->get_meta("parent_id").toString(), "M_1");
  EXPECT_EQ(get(b, "parent").to_qstring(), "M_1");
}

TEST(BlockTarget, FlagsReachTheNodeAndPhysicsOnlyOnRuntimeBlocks) {
  RecordingServices services;
  // The services are registered globally and this object is local to the test, so the registration
  // is taken back at the end.
  ZolLuaAPI::set_block_services(&services);
  auto node = box_node();
  ZolValue b = ZolLuaAPI::create_block_target(node.get(), std::make_shared<QVariantMap>());
  set(b, "anchored", ZolValue::boolean(false));
  set(b, "canCollide", num(0));
  EXPECT_EQ(node->get_meta("anchored").toBool(), false);
  // Zero is stored as false, unlike in Lua conditions, where 0 is true.
  EXPECT_EQ(node->get_meta("can_collide").toBool(), false);
  // Not built for play: no physics calls, only the look.
  EXPECT_FALSE(services.calls.contains("anchored 0"));
  // This mark on the node is what lets the flag writes below reach the services.
  node->set_meta("runtime_physics", true);
  set(b, "Anchored", ZolValue::boolean(false));
  set(b, "CanCollide", ZolValue::boolean(true));
  EXPECT_TRUE(services.calls.contains("anchored 0"));
  EXPECT_TRUE(services.calls.contains("collide true"));
  call(b, "col", {txt("red")});
  // Neither the record nor the node names a material, so the recolouring asks for Plastic.
  EXPECT_TRUE(services.calls.contains("material Plastic"));
  ZolLuaAPI::set_block_services(nullptr);
}

TEST(BlockTarget, AFreedNodeLeavesTheRecord) {
  auto node = box_node();
  auto rec = record_a();
  ZolValue b = ZolLuaAPI::create_block_target(node.get(), rec);
  // The block still exists and has to notice that its node is gone. From here on reads and writes
  // must work on the record alone.
  node.reset();
  call(b, "setpos", {num(9), num(9), num(9)});
  call(b, "col", {txt("red")});
  set(b, "anchored", ZolValue::boolean(false));
  expect_vec(get(b, "pos"), 9, 9, 9);
  EXPECT_EQ(rec->value("color").toString(), "#ff0000");
  EXPECT_EQ(get(b, "material").to_qstring(), "Plastic");
}

TEST(BlockTarget, BlocksMadeForIdsAreBoundAndFindTheirComponents) {
  EntityHost host;
  host.add_entity("lamp", "Light", "engine", {{"Range", 20}});
  host.add_entity("tune", "Sound", "engine");
  host.block_record("engine")->insert("color", "#FF8C00");
  ZolValue engine = ZolLuaAPI::create_instance_for_host(&host, "engine");
  // A block made for an id reports Block, while one made directly from a record reports Instance.
  EXPECT_EQ(get(engine, "ClassName").to_qstring(), "Block");
  EXPECT_EQ(get(engine, "Name").to_qstring(), "Engine");
  EXPECT_EQ(get(engine, "color").to_qstring(), "#ff8c00");
  // The first child of the kind (Light "light" comes before "lamp").
  ZolValue light = get(engine, "Light");
  EXPECT_EQ(get(light, "ClassName").to_qstring(), "Light");
  EXPECT_EQ(name_of(light), "Light");
  EXPECT_EQ(name_of(get(engine, "sound")), "tune");
  EXPECT_TRUE(get(engine, "weld").is_nil());
  // Writes land in the live record and run the host's callback.
  set(engine, "color", txt("lime"));
  // The name comes from the blocks' own colour table: lime is #bfff00 here, not the #00ff00 of
  // CSS.
  EXPECT_EQ(host.block_record("engine")->value("color").toString(), "#bfff00");
  // Exactly one entry: the reads above did not count as changes.
  EXPECT_EQ(host.changed, QStringList({"engine"}));
  // A top-level block's parent reads as empty text.
  EXPECT_EQ(get(engine, "parent").to_qstring(), "");
  EXPECT_EQ(name_of(get(ZolLuaAPI::create_instance_for_host(&host, "part"), "parent")), "Model");
}

TEST(BlockTarget, ProvidersFromOneLookupGiveEachFieldItsOwnKind) {
  EntityHost host;
  host.add_entity("lamp", "Light", "engine");
  host.add_entity("joint", "Weld", "engine");
  host.add_entity("push", "PhysicsMove", "engine");
  QStringList asked;
  // Notes each type it is asked for and answers nil for those without an entity, as a block
  // lacking that component would.
  auto find = [&](const QString& type) -> ZolValue {
    asked << type;
    const QString id = type == "Light" ? "lamp" : type == "Weld" ? "joint" : type == "PhysicsMove" ? "push" : "";
    return id.isEmpty() ? ZolValue() : ZolLuaAPI::create_component_target(type, &host, id);
  };
  ZolValue b = ZolLuaAPI::create_block_target(nullptr, record_a(), {}, BlockComponentProviders::by_type(find));
  const struct {
    const char* field;
    bool found;  // false: the block has none
  } cases[] = {{"Light", true},          {"Sound", false}, {"TextLabel", false}, {"ClickDetector", false},
               {"PhysicsMove", true},    {"Weld", true},   {"Value", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    // Cleared before each read, so the list shows what this one field asked for. Just one entry
    // means that the lookup runs on reading and that no field asks for another's type.
    asked.clear();
    const ZolValue v = get(b, c.field);
    EXPECT_EQ(asked, QStringList{QString::fromLatin1(c.field)}) << "asked when read, for its own type";
    EXPECT_EQ(v.is_nil(), !c.found);
  }
}

// The names live in two lists, so a material added to only one of them, or in another order, fails
// here.
TEST(BlockTarget, MaterialNamesMatchTheBlockWorld) { EXPECT_EQ(ZolLuaAPI::MATERIAL_NAMES, Materials::LIST); }

TEST(BlockTarget, AKeptBlockOutlivesItsHostsCallback) {
  // Declared outside the inner scope so that it survives the host, whose callback has by then
  // already run once.
  ZolValue kept;
  {
    EntityHost host;
    kept = ZolLuaAPI::create_instance_for_host(&host, "engine");
    set(kept, "color", txt("red"));
    ASSERT_EQ(host.changed.size(), 1);
  }
  // The callback belonged to the freed host; the write stays in the record.
  set(kept, "color", txt("blue"));
  EXPECT_EQ(get(kept, "color").to_qstring(), "#0000ff");
}
