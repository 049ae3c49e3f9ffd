/*
 * Tests how GameMain turns blocks into sculptures, carves with negated blocks, splits a sculpture
 * into its operands again, and rebuilds and caches the baked mesh. A sculpture's record holds its
 * operands as an ordered list of maps, each with an op and a block, and the mesh key is computed
 * from that list and the pivot. Unions and rebuilds are tasks that need frames to pass: tests run
 * them with finish(), or wait for the queued ones after loading a record. The mesh cache in memory
 * and on disk is shared, so the fixture empties both first.
 */
#include "editor_model/world_model_fixture.h"
#include "engine/core/variant_util.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/static_body.h"
#include "engine/scene/mesh_node.h"
#include "support/console_capture.h"
#include "world/block_keys.h"
#include "world/sculpture_bake.h"
#include "world/sculpture_mesh_cache.h"
#include "world/sculpture_operand.h"
#include "world/world_builder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using engine::MeshNode;
using engine::MeshPtr;
using engine::vec3;

namespace {

// Pumps frames until the task is done and then takes its result. After a timeout it returns a
// default value, since an unfinished task has no result to read.
template <class T> T finish(engine::Task<T> t) {
  EXPECT_TRUE(zvtest::pump_until([&] { return t.done(); }, 120)) << "the task never ended";
  if (!t.done()) return T{};
  return t.await_resume();
}

// Position is the block's centre: a unit cube at x = 10 covers 9.5 to 10.5.
QVariantMap unit_block(const QString& type, const vec3& pos, const vec3& size = vec3(1.0f)) {
  return {{"type", type},         {"x", double(pos.x)},      {"y", double(pos.y)},      {"z", double(pos.z)},
          {"size_x", double(size.x)}, {"size_y", double(size.y)}, {"size_z", double(size.z)}, {"material", "Plastic"},
          {"color", "#FFFFFF"},   {"transparency", 0.0}};
}

QVariantMap op(const QString& kind, const QVariantMap& b) { return {{"op", kind}, {"block", b}}; }

// Keeps the order of the operands, because it decides which block is carved and which carves.
QStringList op_kinds(const QVariantList& ops) {
  QStringList out;
  for (const QVariant& v : ops) out << v.toMap().value("op").toString();
  return out;
}

class SculptingTest : public WorldModelTest {
protected:
  void SetUp() override {
    // Has to happen before the world is set up: a mesh kept from an earlier test would be found
    // under the same key and the bake would be skipped.
    SculptureMeshCache::memory().clear();
    QDir(SculptureMeshCache::folder()).removeRecursively();
    WorldModelTest::SetUp();
  }
  MeshNode* cube(const vec3& at, const QString& name = QString(), const QString& shape = "Cube") {
    MeshNode* b = gm->add_block(shape, at);
    if (!name.isEmpty()) gm->rename_block(b, name);
    return b;
  }
  // The block must have a record; there is no check for null.
  QString id(MeshNode* b) const { return gm->block_record(b)->id; }
  MeshNode* negated(const vec3& at, const QString& shape = "Sphere", const vec3& size = vec3(1.0f)) {
    MeshNode* b = cube(at, {}, shape);
    // The size is set while the block is still an ordinary one. The expected 1 is the number of
    // blocks that became negated.
    gm->update_block_property(b, "size_x", size.x);
    gm->update_block_property(b, "size_y", size.y);
    gm->update_block_property(b, "size_z", size.z);
    EXPECT_EQ(gm->sculpt_negate_selected({id(b)}), 1);
    return b;
  }
  // A sculpture loaded as a project would bring it, after its queued rebuilds.
  MeshNode* load_sculpture(const QVariantMap& record) {
    MeshNode* s = gm->apply_block_data(record);
    // Loading only queues the rebuild. Without waiting for it to start, the wait for its end would
    // succeed at once, before any mesh was baked.
    EXPECT_TRUE(zvtest::pump_until([&] { return gm->is_sculpt_rebuild_running(); }, 5));
    EXPECT_TRUE(zvtest::pump_until([&] { return !gm->is_sculpt_rebuild_running(); }, 120));
    return s;
  }
};

}  // namespace

TEST_F(SculptingTest, UnionOfTwoCubes) {
  zvtest::ConsoleCapture console;
  MeshNode* a = cube(vec3(0));
  // A QPointer turns null when its node is deleted, so it can still be asked about after the union
  // has used up the block.
  QPointer<MeshNode> b = cube(vec3(1, 0, 0));
  const QString a_id = id(a);
  const QVariantMap r = finish(gm->sculpt_union_selected({a_id, id(b)}));
  // The first block picked becomes the sculpture and keeps its id; the result holds nothing else.
  EXPECT_EQ(r, (QVariantMap{{"id", a_id}}));
  const BlockRecord* rec = gm->block_record(a);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->type, "Sculpture");
  EXPECT_EQ(rec->name, "Sculpture");
  EXPECT_EQ(op_kinds(rec->sculpture_ops), QStringList({"union", "union"}));
  EXPECT_TRUE(engine::is_equal_approx(a->position(), vec3(0.0f)));
  EXPECT_DOUBLE_EQ(rec->x, 0.0);
  // The unit cubes at x = 0 and x = 1 together cover -0.5 to 1.5. The pivot stays where the first
  // block was and does not move to the middle at 0.5.
  EXPECT_TRUE(engine::is_equal_approx(a->mesh()->aabb().position, vec3(-0.5f), 1e-4f));
  EXPECT_TRUE(engine::is_equal_approx(a->mesh()->aabb().end(), vec3(1.5f, 0.5f, 0.5f), 1e-4f));
  EXPECT_FALSE(gm->is_alive(b));
  EXPECT_EQ(gm->block_count(), 1);
  EXPECT_TRUE(console.has("[PERF] _bake_sculpture_mesh uniform: ops=2 bake_ms="));
  // The collider is the carved shape, not the cube's box.
  auto* body = qobject_cast<engine::StaticBody*>(a->find_child("BlockBody", false));
  ASSERT_TRUE(body);
  // A box around both cubes would also fill what a carving takes away, so the collider must follow
  // the triangles.
  EXPECT_EQ(body->own_shape().type(), engine::Shape::Type::TriangleMesh);
  // The project gets the sculpture.
  zvtest::pump_frames(1);
  const QVariantList blocks = pm->get_blocks();
  ASSERT_EQ(blocks.size(), 1);
  EXPECT_EQ(blocks[0].toMap().value("Type"), "Sculpture");
}

TEST_F(SculptingTest, BaseNameTurnsIntoSculptureOnlyForShapeNames) {
  // A name is replaced when it is a shape word, with or without a number behind it: "Cube7"
  // becomes "Sculpture", "Door" stays.
  const struct {
    const char* name;
    const char* expect;
  } cases[] = {{"Door", "Door"}, {"Brick", "Brick"}, {"Cube", "Sculpture"}, {"Cube7", "Sculpture"},
               {"Block", "Sculpture"}, {"SeatBlock2", "Sculpture"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MeshNode* a = cube(vec3(0), c.name);
    MeshNode* b = cube(vec3(0.5f, 0, 0), {}, "Sphere");
    ASSERT_FALSE(finish(gm->sculpt_union_selected({id(a), id(b)})).isEmpty());
    EXPECT_EQ(gm->block_record(a)->name, c.expect);
    // Clears the place for the next case, which builds at the same spot.
    gm->remove_block(a);
  }
}

TEST_F(SculptingTest, OperandOrder) {
  // A negated block subtracts, after every uniting one.
  MeshNode* s = negated(vec3(0.5f, 0.5f, 0));
  MeshNode* a = cube(vec3(0));
  MeshNode* b = cube(vec3(1, 0, 0));
  ASSERT_FALSE(finish(gm->sculpt_union_selected({id(s), id(a), id(b)})).isEmpty());
  const QVariantList ops = gm->block_record(a)->sculpture_ops;
  EXPECT_EQ(op_kinds(ops), QStringList({"union", "union", "subtract"}));
  EXPECT_EQ(ops[2].toMap()["block"].toMap()["type"], "Sphere");
  // A sculpture picked second is still the base; the cube's operand follows its own.
  MeshNode* c = cube(vec3(0, 2, 0));
  // The cube comes first in the list, yet the result keeps the sculpture's id, and its three
  // operands grow to four.
  const QVariantMap r = finish(gm->sculpt_union_selected({id(c), id(a)}));
  EXPECT_EQ(r.value("id"), id(a));
  const QVariantList grown = gm->block_record(a)->sculpture_ops;
  ASSERT_EQ(grown.size(), 4);
  EXPECT_EQ(grown[3].toMap()["block"].toMap()["y"].toDouble(), 2.0);
}

TEST_F(SculptingTest, UnionRefusals) {
  // Two carving blocks and one solid make the count of 3 that must hold after each refusal.
  MeshNode* n1 = negated(vec3(0));
  MeshNode* n2 = negated(vec3(1, 0, 0));
  MeshNode* a = cube(vec3(3, 0, 0));
  const struct {
    const char* name;
    QStringList ids;
  } cases[] = {{"only negated blocks", {id(n1), id(n2)}},
               {"one block given twice", {id(a), id(a)}},
               {"a missing block", {id(a), "nope"}},
               {"nothing", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty result means the union was refused. The block count and the type show that it gave
    // up before changing anything.
    EXPECT_TRUE(finish(gm->sculpt_union_selected(c.ids)).isEmpty());
    EXPECT_EQ(gm->block_count(), 3);
    EXPECT_EQ(gm->block_record(a)->type, "Cube");
  }
}

// A union that carves everything away changes nothing and reports failure.
TEST_F(SculptingTest, UnionWhoseBakeYieldsNothingKeepsTheBlocks) {
  MeshNode* a = cube(vec3(0), "Cube");
  // The carving cube reaches from -1.5 to 1.5 and swallows the unit cube at -0.5 to 0.5, so the
  // bake has nothing left.
  QPointer<MeshNode> hole = negated(vec3(0), "Cube", vec3(3.0f));
  const QVariantMap before = gm->get_block_data(id(a));
  // Holding the mesh keeps it alive, so the pointer comparison at the end cannot match a new mesh
  // at the same address.
  const MeshPtr mesh = a->mesh();
  const quint64 frame = zvtest::tree().process_frames();
  EXPECT_TRUE(finish(gm->sculpt_union_selected({id(a), id(hole)})).isEmpty());
  // Frames have passed, so the failure came from the bake and not from one of the early refusals.
  EXPECT_GT(zvtest::tree().process_frames(), frame) << "the bake ran";
  EXPECT_TRUE(gm->is_alive(hole));
  EXPECT_EQ(gm->block_count(), 2);
  EXPECT_EQ(gm->get_block_data(id(a)), before);
  // The node's metadata is checked beside the record, since both describe the block and neither
  // may be half changed.
  EXPECT_EQ(a->get_meta(BlockKeys::TYPE), "Cube");
  EXPECT_FALSE(a->has_meta(BlockKeys::SCULPTURE_OPS));
  EXPECT_EQ(a->mesh(), mesh);
}

TEST_F(SculptingTest, NegateAndSeparate) {
  MeshNode* a = cube(vec3(0), "Door");
  MeshNode* s = negated(vec3(0.5f, 0.5f, 0.5f));
  // The result counts blocks that changed, so repeating the call gives 0.
  EXPECT_EQ(gm->sculpt_negate_selected({id(s)}), 0) << "already negated";
  EXPECT_EQ(gm->block_record(s)->sculpt_role, "negate");
  ASSERT_FALSE(finish(gm->sculpt_union_selected({id(a), id(s)})).isEmpty());
  EXPECT_EQ(gm->sculpt_negate_selected({id(a)}), 0) << "a sculpture";
  MeshNode* b = cube(vec3(5, 0, 0));
  MeshNode* c = cube(vec3(6, 0, 0));
  const QString other = finish(gm->sculpt_union_selected({id(b), id(c)})).value("id").toString();
  ASSERT_FALSE(other.isEmpty());

  const QString sculpture_id = id(a);
  // The unknown id is skipped, the first sculpture in the list is split, and the second one stays
  // whole.
  const QVariantMap r = gm->sculpt_separate_selected({"missing", sculpture_id, other});
  EXPECT_EQ(r.value("removed"), sculpture_id);
  const QVariantList restored = r.value("restored").toList();
  ASSERT_EQ(restored.size(), 2);
  EXPECT_FALSE(gm->get_block_by_id(sculpture_id));
  EXPECT_TRUE(gm->get_block_by_id(other)) << "only the first sculpture separates";
  const BlockRecord* solid = gm->block_record(gm->get_block_by_id(restored[0].toString()));
  const BlockRecord* carve = gm->block_record(gm->get_block_by_id(restored[1].toString()));
  ASSERT_TRUE(solid && carve);
  // The restored blocks follow the order of the operands. They get new ids, while the base gets
  // its old name "Door" back.
  EXPECT_NE(solid->id, sculpture_id);
  EXPECT_EQ(solid->type, "Cube");
  EXPECT_EQ(solid->name, "Door");
  EXPECT_FALSE(solid->sculpt_negate);
  EXPECT_EQ(carve->type, "Sphere");
  EXPECT_TRUE(carve->sculpt_negate);
  EXPECT_EQ(carve->sculpt_role, "negate");
  EXPECT_NEAR(carve->x, 0.5, 1e-6);
  // The operand's own world position is bookkeeping of the sculpture and must not end up in the
  // record of a plain block.
  EXPECT_FALSE(carve->extra.contains("world_pos"));
  EXPECT_TRUE(gm->sculpt_separate_selected({restored[0].toString()}).isEmpty());
}

TEST_F(SculptingTest, FirstBakeCentresThePivot) {
  // The cubes cover 9.5 to 12.5 along x, so the middle is 11 and the centred mesh runs from -1.5
  // to 1.5.
  const QVariantList ops{op("union", unit_block("Cube", vec3(10, 0, 0))), op("union", unit_block("Cube", vec3(12, 0, 0)))};
  MeshNode* s = load_sculpture({{"Id", "s"}, {"Type", "Sculpture"}, {"SculptureOps", ops}});
  const BlockRecord* r = gm->block_record(s);
  EXPECT_NEAR(r->x, 11.0, 1e-4);
  EXPECT_TRUE(engine::is_equal_approx(s->position(), vec3(11, 0, 0), 1e-4f));
  EXPECT_NEAR(s->mesh()->aabb().position.x, -1.5f, 1e-4f);
  EXPECT_NEAR(s->mesh()->aabb().end().x, 1.5f, 1e-4f);
  EXPECT_NEAR(r->extra.value("sculpt_origin_x").toDouble(), 11.0, 1e-4);
  // The shown mesh keeps the key it was baked under; the next queued rebuild
  // bakes under the new pivot, whose file the game then finds.
  const QVariantList kept = r->sculpture_ops;
  EXPECT_EQ(s->get_meta("_sculpt_mesh_hash").toString().toStdString(),
            GameMain::_sculpture_mesh_key(kept, false, glm::dvec3(0.0)).toStdString());
  gm->_deferred_rebuild_sculpture("s");
  ASSERT_TRUE(zvtest::pump_until([&] { return !gm->is_sculpt_rebuild_running(); }, 120));
  EXPECT_EQ(s->get_meta("_sculpt_mesh_hash").toString().toStdString(),
            GameMain::_sculpture_mesh_key(kept, false, glm::dvec3(11, 0, 0)).toStdString());
  EXPECT_TRUE(QFile::exists(WorldBuilder::sculpture_cache_path(kept, false, glm::dvec3(11, 0, 0))));
  EXPECT_TRUE(engine::is_equal_approx(s->position(), vec3(11, 0, 0), 1e-4f)) << "no second recentring";
}

TEST_F(SculptingTest, OperandsFollowAMovedOrTurnedSculpture) {
  // Four units long in x only, so a turn shows in the size of the mesh.
  const QVariantList ops{op("union", unit_block("Cube", vec3(0), vec3(4, 1, 1)))};
  MeshNode* s = load_sculpture({{"Id", "s"}, {"Type", "Sculpture"}, {"SculptureOps", ops}});
  const QString key = s->get_meta("_sculpt_mesh_hash").toString();
  gm->update_block_property(s, "x", 2.0);
  // The rebuild carries the sculpture's move over to its operand, in both x and world_pos. The key
  // changes with it, because it is computed from the operands.
  ASSERT_TRUE(finish(gm->_rebuild_sculpture_geometry(s)));
  const QVariantMap moved = gm->block_record(s)->sculpture_ops[0].toMap()["block"].toMap();
  EXPECT_NEAR(moved["x"].toDouble(), 2.0, 1e-6);
  EXPECT_NEAR(moved["world_pos"].toMap()["x"].toDouble(), 2.0, 1e-6);
  EXPECT_NE(s->get_meta("_sculpt_mesh_hash").toString(), key);

  // About a quarter turn. The rebuild turns the operands themselves and sets the sculpture's
  // rotation back to 0; keeping both would turn the shape twice.
  gm->update_block_property(s, "rot_y", 1.5708);
  ASSERT_TRUE(finish(gm->_rebuild_sculpture_geometry(s)));
  EXPECT_TRUE(engine::is_equal_approx(s->rotation(), vec3(0.0f)));
  EXPECT_DOUBLE_EQ(engine::to_double(gm->block_record(s)->rot_y), 0.0);
  // The long side now runs along z.
  EXPECT_NEAR(s->mesh()->aabb().size.z, 4.0f, 1e-3f);
  EXPECT_NEAR(s->mesh()->aabb().size.x, 1.0f, 1e-3f);
  EXPECT_TRUE(engine::is_equal_approx(s->position(), vec3(2, 0, 0), 1e-4f));
}

TEST_F(SculptingTest, OvertakenRebuildChangesNothing) {
  const QVariantList ops{op("union", unit_block("Cube", vec3(0)))};
  MeshNode* s = load_sculpture({{"Id", "s"}, {"Type", "Sculpture"}, {"SculptureOps", ops}});
  gm->update_block_property(s, "x", 3.0);
  gm->update_block_property(s, "size_x", 2.0);
  const MeshPtr mesh = s->mesh();
  // The serial names the newest rebuild. The task starts with a matching 7 and is overtaken when
  // the value becomes 8 before it ends.
  s->set_meta("_sculpt_rebuild_serial", 7);
  engine::Task<bool> t = gm->_rebuild_sculpture_geometry(s, 7);
  s->set_meta("_sculpt_rebuild_serial", 8);
  EXPECT_FALSE(finish(std::move(t)));
  EXPECT_EQ(s->mesh(), mesh);
  // The move and the scale from before the task are still on the node: a stale rebuild may neither
  // fold them into the operands nor reset them.
  EXPECT_TRUE(engine::is_equal_approx(s->position(), vec3(3, 0, 0)));
  EXPECT_TRUE(engine::is_equal_approx(s->scale(), vec3(2, 1, 1)));
  EXPECT_DOUBLE_EQ(gm->block_record(s)->x, 3.0);
  EXPECT_DOUBLE_EQ(engine::to_double(gm->block_record(s)->size_x), 2.0);
}

// The Studio's key is the game's file name; a Studio bake serves the game.
TEST_F(SculptingTest, GameTakesTheStudiosMeshFromTheCache) {
  const QVariantList ops{op("union", unit_block("Cube", vec3(0))), op("union", unit_block("Cube", vec3(1.5f, 0, 0), vec3(2, 1, 1)))};
  const glm::dvec3 pivot(0.0);
  // The Studio and the game must form the same name from the same operands and pivot, or the game
  // would not find the Studio's file.
  EXPECT_EQ(QFileInfo(WorldBuilder::sculpture_cache_path(ops, false, pivot)).fileName(),
            "v3_" + GameMain::_sculpture_mesh_key(ops, false, pivot) + ".res");
  const MeshPtr studio = finish(gm->_bake_sculpture_mesh(ops, false, pivot));
  ASSERT_TRUE(studio);
  EXPECT_EQ(studio->surface_count(), 1) << "uniform in the Studio";
  // With the memory emptied, the game can get the mesh only from the file on disk.
  SculptureMeshCache::memory().clear();

  auto* world = new engine::Node3D("GameWorld");
  zvtest::tree().root()->add_child(world);
  MeshNode* g = WorldBuilder::build_world_from_data(world, {QVariantMap{{"Type", "Sculpture"}, {"SculptureOps", ops}}})[0];
  const MeshPtr placeholder = g->mesh();
  // A hit shows after the series' one frame, before any bake could have run.
  zvtest::pump_frames(2);
  EXPECT_NE(g->mesh(), placeholder);
  EXPECT_EQ(g->surface_count(), 1) << "the game alone would bake two parts";
  world->queue_free();
}

// A sculpture that bakes on the worker shows its uniting operands meanwhile
// (never the carving ones), then the baked solid, centred on its pivot.
TEST_F(SculptingTest, ALongBakeShowsTheOperandsUntilTheSolidIsIn) {
  QVariantList ops;
  // The operands 3, 7 and 11 subtract and the other nine unite. Each sphere is 1.2 wide and 0.6
  // from the next, so neighbours overlap.
  for (int i = 0; i < 12; ++i)
    ops << op(i % 4 == 3 ? "subtract" : "union", unit_block("Sphere", vec3(0.6f * float(i), 0, 0), vec3(1.2f)));
  // The test makes sense only if this list is large enough to bake on the worker.
  ASSERT_TRUE(SculptureBake::runs_apart(SculptureOperand::read_list(ops), SculptureBake::Face::Studio));
  MeshNode* s = gm->apply_block_data(QVariantMap{{"Id", "s"}, {"Type", "Sculpture"}, {"SculptureOps", ops}});
  ASSERT_TRUE(zvtest::pump_until([&] { return gm->is_sculpt_rebuild_running(); }, 5));
  // Either the operands are on show, with more than one surface, or the bake is already in and has
  // moved the record's x away from 0.
  ASSERT_TRUE(zvtest::pump_until([&] { return s->surface_count() > 1 || gm->block_record(s)->x != 0.0; }, 10));
  // A quick bake may be done by now, so the operands are checked only while the rebuild still
  // runs.
  if (gm->is_sculpt_rebuild_running()) {
    // The uniting spheres side by side, around the record's place.
    EXPECT_NEAR(s->mesh()->aabb().position.x, -0.6f, 1e-3f);
    // The last uniting sphere is number 10, at x = 6 with radius 0.6, so the end is 6.6. If the
    // carving sphere 11 were shown too, it would be 7.2.
    EXPECT_NEAR(s->mesh()->aabb().end().x, 0.6f * 10 + 0.6f, 1e-3f);
  }
  ASSERT_TRUE(zvtest::wait_until([&] { return !gm->is_sculpt_rebuild_running(); }, 30000));
  EXPECT_FALSE(s->get_meta("_sculpt_mesh_hash").toString().isEmpty());
  EXPECT_NEAR(s->mesh()->aabb().center().x, 0.0f, 1e-3f) << "the baked solid, centred on its pivot";
}
