/*
 * Bakes lists of union and subtract operands into meshes and checks the shape, the surfaces and
 * the cache files that come out. The smaller tests call the bake directly without a scene tree,
 * which finishes it inside the call; others build Sculpture records into a world and pump frames
 * until the node's mesh changes. Results are kept both in memory and in a folder on disk, under a
 * name derived from the operands, the single-colour flag and the pivot. Tests that mean to bake
 * afresh or to read from disk must therefore clear the right cache first.
 */
#include "engine/core/variant_util.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/solid_mesh_node.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "support/test_util.h"
#include "world/block_keys.h"
#include "world/block_shapes.h"
#include "world/sculpture_bake.h"
#include "world/sculpture_mesh_cache.h"
#include "world/world_builder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using engine::MeshNode;
using engine::MeshPtr;
using engine::vec3;
using Face = SculptureBake::Face;
using Kind = SculptureBake::Kind;

namespace {

// Entries of `more` go in last and so replace a default of the same key or add a new one such as
// rot_y.
QVariantMap block(const QString& type, const vec3& pos, const vec3& size = vec3(1.0f), const QVariantMap& more = {}) {
  QVariantMap b{{"type", type},
                {"x", double(pos.x)},
                {"y", double(pos.y)},
                {"z", double(pos.z)},
                {"size_x", double(size.x)},
                {"size_y", double(size.y)},
                {"size_z", double(size.z)},
                {"material", "Plastic"},
                {"color", "#FFFFFF"},
                {"transparency", 0.0}};
  for (auto it = more.constBegin(); it != more.constEnd(); ++it) b.insert(it.key(), it.value());
  return b;
}

QVariantMap op(const QString& kind, const QVariantMap& b) { return {{"op", kind}, {"block", b}}; }

SculptureBake::Result bake_now(const QVariantList& ops, Face face, bool single = false,
                               const glm::dvec3& pivot = glm::dvec3(0.0)) {
  // The null tree makes the bake run to its end within this call, so the result can be taken
  // straight away without pumping frames.
  engine::Task<SculptureBake::Result> t = SculptureBake::bake(ops, single, pivot, face, nullptr, {});
  EXPECT_TRUE(t.done());
  return t.await_resume();
}

// Both caches are emptied before each test, since several tests bake the same operands and would
// otherwise be handed an earlier test's mesh. The root goes through the queue, and the one pumped
// frame carries out the deletion before the next test starts.
class SculptureTest : public ::testing::Test {
protected:
  void SetUp() override {
    SculptureMeshCache::memory().clear();
    QDir(SculptureMeshCache::folder()).removeRecursively();
    root = new engine::Node3D(QStringLiteral("World"));
    zvtest::tree().root()->add_child(root);
  }
  void TearDown() override {
    root->queue_free();
    zvtest::pump_frames(1);
  }
  engine::Node3D* root = nullptr;
};

}  // namespace

TEST_F(SculptureTest, PruneKeepsTheNewestOfTheCurrentVersion) {
  // More than 160 files of the current version are cut down to the newest 120, while exactly 160
  // stay. Files of the other version neither count nor go: 150 and 30 make 180, yet all of them
  // remain.
  const struct {
    int current, other, left;
  } cases[] = {{161, 0, 120}, {160, 0, 160}, {150, 30, 150}, {200, 5, 120}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current);
    const QString dir = zvtest::temp_home() + "/prune";
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);
    // A higher rank means a newer file, one second per step from a base a day ago. The times are
    // set by hand because files written in quick succession could not be told apart reliably by
    // age.
    auto make = [&](const QString& name, int age_rank) {
      QFile f(dir + "/" + name);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("x");
      f.setFileTime(base.addSecs(age_rank), QFileDevice::FileModificationTime);
    };
    for (int i = 0; i < c.current; ++i) make(QStringLiteral("v3_%1.res").arg(i, 64, 10, QLatin1Char('0')), i);
    // Older than all of ours, and never counted.
    for (int i = 0; i < c.other; ++i) make(QStringLiteral("v2_%1.res").arg(i), -1000 - i);
    SculptureMeshCache::prune(dir);
    const QStringList ours = QDir(dir).entryList({"v3_*.res"}, QDir::Files);
    EXPECT_EQ(ours.size(), c.left);
    EXPECT_EQ(QDir(dir).entryList({"v2_*.res"}, QDir::Files).size(), c.other);
    // The oldest went.
    if (c.left < c.current) {
      // With 161 files and 120 left, numbers 0 to 40 go: 161 - 120 - 1 = 40 is the last one
      // removed and 41 the oldest one kept.
      EXPECT_FALSE(ours.contains(QStringLiteral("v3_%1.res").arg(c.current - c.left - 1, 64, 10, QLatin1Char('0'))));
      EXPECT_TRUE(ours.contains(QStringLiteral("v3_%1.res").arg(c.current - c.left, 64, 10, QLatin1Char('0'))));
    }
  }
}

TEST_F(SculptureTest, KeyFollowsOperandsFlagAndPivot) {
  const QVariantList ops{op("union", block("Cube", vec3(1, 2, 3))), op("subtract", block("Sphere", vec3(1.5f, 2, 3)))};
  const QString path = WorldBuilder::sculpture_cache_path(ops, false, {1, 2, 3});
  EXPECT_TRUE(path.endsWith(".res"));
  const QString name = QFileInfo(path).fileName();
  EXPECT_TRUE(QRegularExpression("^v3_[0-9a-f]{64}\\.res$").match(name).hasMatch()) << name.toStdString();
  EXPECT_EQ(QFileInfo(path).dir().dirName(), "sculpt_cache");
  // A deep copy must give the same path, so the name depends on the operands' contents and not on
  // where they are stored.
  EXPECT_EQ(path, WorldBuilder::sculpture_cache_path(engine::deep_copy(QVariant(ops)).toList(), false, {1, 2, 3}));
  EXPECT_NE(path, WorldBuilder::sculpture_cache_path(ops, true, {1, 2, 3}));
  // A pivot moved by as little as 0.0001 names another mesh.
  EXPECT_NE(path, WorldBuilder::sculpture_cache_path(ops, false, {1.0001, 2, 3}));
  // A whole number read from a file as an integer names the same mesh.
  QVariantList ints = ops;
  // toMap() returns copies, so the changed value has to be put back at each level: into the block,
  // the operand and then the list.
  QVariantMap first = ints[0].toMap();
  QVariantMap b = first["block"].toMap();
  b["x"] = qint64(1);
  first["block"] = b;
  ints[0] = first;
  EXPECT_EQ(path, WorldBuilder::sculpture_cache_path(ints, false, {1, 2, 3}));
}

TEST_F(SculptureTest, OperandPlacement) {
  // In radians, and a hair more than a true quarter turn, which the tolerance of the comparison
  // below absorbs.
  const double quarter = 1.5708;
  // The second case shows how partial overrides mix with the plain fields. world_pos gives x 1 and
  // y 2 and leaves z at the block's 9; world_scale gives x 2 and leaves y and z at 9. The box thus
  // runs over 1 ± 1, 2 ± 4.5 and 9 ± 4.5, that is from (0, -2.5, 4.5) to (2, 6.5, 13.5). The
  // turned cases are 4 long in x, and the turn moves that length to another axis.
  const struct {
    const char* name;
    QVariantMap block;
    vec3 min, max;
  } cases[] = {
      {"rot_y turns a quarter", block("Cube", vec3(0), vec3(4, 1, 1), {{"rot_y", quarter}}), {-0.5f, -0.5f, -2},
       {0.5f, 0.5f, 2}},
      {"world_pos and world_scale win", block("Cube", vec3(9), vec3(9), {{"world_pos", QVariantMap{{"x", 1}, {"y", 2}}},
                                                                         {"world_scale", QVariantMap{{"x", 2}}}}),
       {0, -2.5f, 4.5f}, {2, 6.5f, 13.5f}},
      {"nine numbers of world_basis", block("Cube", vec3(0), vec3(4, 1, 1),
                                            {{"rot_y", 0.0}, {"world_basis", QVariantList{0, 1, 0, -1, 0, 0, 0, 0, 1}}}),
       {-0.5f, -2, -0.5f}, {0.5f, 2, 0.5f}},
      {"world_basis as axes", block("Cube", vec3(0), vec3(4, 1, 1),
                                    {{"world_basis", QVariantMap{{"x", QVariantMap{{"x", 0}, {"y", 0}, {"z", 1}}},
                                                                 {"y", QVariantMap{{"x", 0}, {"y", 1}, {"z", 0}}},
                                                                 {"z", QVariantMap{{"x", -1}, {"y", 0}, {"z", 0}}}}}}),
       {-0.5f, -0.5f, -2}, {0.5f, 0.5f, 2}},
      {"unit wedge", block("Wedge", vec3(0)), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"torus", block("Torus", vec3(0)), {-0.55f, -0.1f, -0.55f}, {0.55f, 0.1f, 0.55f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MeshPtr m = bake_now({op("union", c.block)}, Face::Studio).mesh;
    ASSERT_TRUE(m);
    EXPECT_TRUE(engine::is_equal_approx(m->aabb().position, c.min, 2e-3f));
    EXPECT_TRUE(engine::is_equal_approx(m->aabb().end(), c.max, 2e-3f));
  }
}

// A wedge operand is the wedge block's solid: high at the back (+z), low at the front.
TEST_F(SculptureTest, WedgeOperandKeepsTheBlocksSlope) {
  // The bounding box is the same whichever way the wedge slopes, so the box check alone is not
  // enough and the vertices of the top edge are looked at as well.
  const MeshPtr m = bake_now({op("union", block("Wedge", vec3(0)))}, Face::Game).mesh;
  ASSERT_TRUE(m);
  const engine::AABB block_box = BlockShapes::create_mesh("Wedge")->aabb();
  EXPECT_TRUE(engine::is_equal_approx(m->aabb().position, block_box.position, 1e-4f));
  // Starts beyond the block's half size of 0.5: if no vertex lies near the top, it stays at 1 and
  // the check fails. A slope turned the other way would give -0.5.
  float top_z_min = 1.0f;
  for (const vec3& p : m->triangle_soup()) {
    if (p.y > 0.49f) top_z_min = std::min(top_z_min, p.z);
  }
  EXPECT_NEAR(top_z_min, 0.5f, 1e-4f) << "the top edge lies at the back";
}

TEST_F(SculptureTest, UniformOrPartsBySignature) {
  const QVariantList two_cubes{op("union", block("Cube", vec3(0))), op("union", block("Cube", vec3(1.5f, 0, 0), vec3(2, 1, 1)))};
  const QVariantList carved{op("union", block("Cube", vec3(0), vec3(2))), op("subtract", block("Sphere", vec3(1, 1, 0), vec3(3)))};
  QVariantMap red = block("Cube", vec3(1.5f, 0, 0));
  red["color"] = "#FF0000";
  const QVariantList two_colors{op("union", block("Cube", vec3(0))), op("union", red)};
  // The same two cubes of unequal size merge into one surface for the Studio but keep two in the
  // game. The carved cube stays uniform in the game although its cutter is of another type and
  // size, while a difference in colour splits even the Studio's mesh unless single colour is asked
  // for.
  const struct {
    const char* name;
    QVariantList ops;
    Face face;
    bool single;
    Kind kind;
    int surfaces;
  } cases[] = {
      {"sizes differ: Studio", two_cubes, Face::Studio, false, Kind::Uniform, 1},
      {"sizes differ: game", two_cubes, Face::Game, false, Kind::Parts, 2},
      {"cube minus sphere", carved, Face::Game, false, Kind::Uniform, 1},
      {"colours differ", two_colors, Face::Studio, false, Kind::Parts, 2},
      {"single colour", two_colors, Face::Game, true, Kind::Single, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SculptureBake::Result r = bake_now(c.ops, c.face, c.single);
    ASSERT_TRUE(r.mesh);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.mesh->surface_count(), c.surfaces);
    // Surfaces carry their own material except in single-colour mode, where they have none and the
    // colour must come from the node that shows the mesh.
    for (int i = 0; i < r.mesh->surface_count(); ++i) EXPECT_EQ(bool(r.mesh->surface_material(i)), !c.single);
  }
  // Parts keep each operand's look, in operand order.
  const MeshPtr parts = bake_now(two_colors, Face::Studio).mesh;
  auto albedo = [&](int i) {
    return std::dynamic_pointer_cast<engine::StandardMaterial>(parts->surface_material(i))->albedo_color().to_hex();
  };
  EXPECT_EQ(albedo(0).toLower(), "ffffff");
  EXPECT_EQ(albedo(1).toLower(), "ff0000");
  // The carved corner is gone: nothing of the mesh near (0.9, 0.9, z).
  const MeshPtr hole = bake_now(carved, Face::Game).mesh;
  // The sphere has radius 1.5 around (1, 1, 0). The point of this region farthest from its centre,
  // (0.8, 0.8, 1), is about 1.04 away, so the whole column lies well inside the sphere and must be
  // gone.
  for (const vec3& p : hole->triangle_soup()) EXPECT_FALSE(p.x > 0.8f && p.y > 0.8f) << p.x << "," << p.y;
}

TEST_F(SculptureTest, BakeFillsTheCacheAndUnreadableFilesMiss) {
  const QVariantList ops{op("union", block("Cube", vec3(2, 0, 0)))};
  const QString path = WorldBuilder::sculpture_cache_path(ops, false, {2, 0, 0});
  // The flag and the pivot must equal those given for `path`, or the file would be written under
  // another name. With the pivot on the cube's centre, the mesh comes out around the origin.
  const SculptureBake::Result r = bake_now(ops, Face::Studio, false, {2, 0, 0});
  ASSERT_TRUE(r.mesh);
  // Local to the pivot.
  EXPECT_TRUE(engine::is_equal_approx(r.mesh->aabb().position, vec3(-0.5f), 1e-4f));
  ASSERT_TRUE(QFile::exists(path));
  // Without this the mesh could be answered from memory and the file would go unread.
  SculptureMeshCache::memory().clear();
  const MeshPtr back = WorldBuilder::load_cached_sculpture(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->surface_count(), 1);
  EXPECT_TRUE(back->surface_material(0));
  // The same pointer is expected, not merely an equal mesh: the first load from disk put it into
  // memory.
  EXPECT_EQ(WorldBuilder::load_cached_sculpture(path), back) << "remembered in memory";

  // Memory has to be emptied again, or the remembered mesh would hide the damaged file.
  SculptureMeshCache::memory().clear();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("not a mesh");
  f.close();
  EXPECT_FALSE(WorldBuilder::load_cached_sculpture(path));
  WorldBuilder::save_cached_sculpture(path, engine::Mesh::empty());
  EXPECT_FALSE(WorldBuilder::load_cached_sculpture(path)) << "an empty mesh is never saved";
  // The unreadable file counts as a miss, so this bake runs and writes over it. Memory is then
  // cleared once more to prove that the file itself is good again.
  bake_now(ops, Face::Studio, false, {2, 0, 0});
  SculptureMeshCache::memory().clear();
  EXPECT_TRUE(WorldBuilder::load_cached_sculpture(path)) << "written again";
}

TEST_F(SculptureTest, GameShowsOperandsUnturnedAtUnitScale) {
  const QVariantList ops{op("union", block("Cube", vec3(5, 0, 0), vec3(2, 1, 1)))};
  // RotY and SizeX are set to values that must not show: the node ends up unturned at scale 1, and
  // the mesh is 2 wide as the operand says, not 3. The record's X does count, as the node's
  // position and as the pivot. The operand's centre at x = 5 therefore falls on the node's own
  // origin.
  const QVariantMap record{{"Id", "s1"},  {"Type", "Sculpture"}, {"X", 5},           {"RotY", 1.0},
                           {"SizeX", 3},  {"Color", "#00FF00"},  {"SculptureOps", ops}};
  const QList<MeshNode*> built = WorldBuilder::build_world_from_data(root, {record});
  ASSERT_EQ(built.size(), 1);
  MeshNode* s = built[0];
  const MeshPtr placeholder = s->mesh();
  // The node first shows a placeholder, so a change of the mesh pointer is the sign that the
  // sculpture has arrived.
  ASSERT_TRUE(zvtest::pump_until([&] { return s->mesh() != placeholder; }, 30));
  EXPECT_TRUE(engine::is_equal_approx(s->scale(), vec3(1.0f)));
  EXPECT_TRUE(engine::is_equal_approx(s->rotation(), vec3(0.0f)));
  EXPECT_TRUE(engine::is_equal_approx(s->position(), vec3(5, 0, 0)));
  EXPECT_TRUE(engine::is_equal_approx(s->mesh()->aabb().size, vec3(2, 1, 1), 1e-4f));
  auto* body = qobject_cast<engine::SolidMeshNode*>(s);
  ASSERT_TRUE(body);
  EXPECT_EQ(body->collision_shape().type(), engine::Shape::Type::TriangleMesh);
  EXPECT_TRUE(QFile::exists(WorldBuilder::sculpture_cache_path(ops, false, {5, 0, 0})));
}

// Single-colour mode shows the block's own colour, baked or from the cache.
TEST_F(SculptureTest, SingleColourOnBakeAndOnHit) {
  QVariantMap red = block("Cube", vec3(1, 0, 0));
  red["color"] = "#FF0000";
  // White and red operands under a blue block: either operand's colour showing through would be
  // noticed.
  const QVariantList ops{op("union", block("Cube", vec3(0))), op("union", red)};
  const QVariantMap record{{"Type", "Sculpture"}, {"Color", "#0000FF"}, {"SculptureOps", ops},
                           {"SculptureUseSingleColor", true}};
  // The caches are not cleared between the rounds, so the second finds what the first has baked.
  for (const char* round : {"bake", "hit"}) {
    SCOPED_TRACE(round);
    MeshNode* s = WorldBuilder::build_world_from_data(root, {record})[0];
    const MeshPtr placeholder = s->mesh();
    ASSERT_TRUE(zvtest::pump_until([&] { return s->mesh() != placeholder; }, 30));
    for (int i = 0; i < s->surface_count(); ++i) {
      // Asked of the node and not of the mesh, whose surfaces have no material in this mode.
      auto m = std::dynamic_pointer_cast<engine::StandardMaterial>(s->active_material(i));
      ASSERT_TRUE(m);
      EXPECT_EQ(m->albedo_color().to_hex().toLower(), "0000ff");
    }
  }
}

// A freed node's bake is dropped; the next sculpture still bakes.
TEST_F(SculptureTest, SerialBakesSkipFreedNodes) {
  const QVariantList ops{op("union", block("Cube", vec3(0)))};
  const QVariantList ops2{op("union", block("Sphere", vec3(3, 0, 0)))};
  const QList<MeshNode*> built = WorldBuilder::build_world_from_data(
      root, {QVariantMap{{"Type", "Sculpture"}, {"SculptureOps", ops}},
             QVariantMap{{"Type", "Sculpture"}, {"X", 3}, {"SculptureOps", ops2}}});
  ASSERT_EQ(built.size(), 2);
  // Becomes null should the node be deleted, which lets the condition below test for that before
  // it reads the mesh.
  QPointer<MeshNode> second = built[1];
  const MeshPtr placeholder = second->mesh();
  // Deleted outright, before a frame has been pumped since the build, so the first sculpture's
  // node is gone while its bake is still pending.
  delete built[0];
  ASSERT_TRUE(zvtest::pump_until([&] { return second && second->mesh() != placeholder; }, 30));
}

namespace {

// Twelve overlapping spheres, every fourth carving: too many triangles to bake inline.
QVariantList sphere_row() {
  // The spheres are 1.2 wide and 0.6 apart, so each reaches to its neighbour's centre. Indices 3,
  // 7 and 11 carve, and the last one that unites is index 10 at x = 6.
  QVariantList ops;
  for (int i = 0; i < 12; ++i)
    ops << op(i % 4 == 3 ? "subtract" : "union", block("Sphere", vec3(0.6f * float(i), 0, 0), vec3(1.2f)));
  return ops;
}

// The soup holds three points per triangle. No mesh counts as 0, so a failed bake shows up as a
// wrong count and not as a crash.
int triangles(const MeshPtr& m) { return m ? int(m->triangle_soup().size() / 3) : 0; }

}  // namespace

// With a tree the boolean work runs on a worker while frames go on, and gives
// what the bake at once gives; a later bake for the same block wins, and a
// bake whose anchor goes comes to nothing.
TEST_F(SculptureTest, BigBakesRunApartSupersedeAndDropWithTheirAnchor) {
  const QVariantList ops = sphere_row();
  // The rest of the test depends on this: a list light enough to bake inline would say nothing
  // about the worker, superseding or dropping.
  ASSERT_TRUE(SculptureBake::runs_apart(SculptureOperand::read_list(ops), Face::Studio));
  const SculptureBake::Result at_once = bake_now(ops, Face::Studio);
  ASSERT_GT(triangles(at_once.mesh), 0);
  // All bakes here share operands, flag and pivot and so one cache name. Without clearing between
  // them, the next would be a cache hit and no work would run.
  auto clear_cache = [] {
    SculptureMeshCache::memory().clear();
    QDir(SculptureMeshCache::folder()).removeRecursively();
  };
  clear_cache();

  engine::SceneTree* tree = &zvtest::tree();
  auto apart = SculptureBake::bake(ops, false, glm::dvec3(0.0), Face::Studio, tree, {});
  ASSERT_TRUE(zvtest::wait_until([&] { return apart.done(); }, 30000));
  const SculptureBake::Result r = apart.await_resume();
  EXPECT_EQ(r.kind, at_once.kind);
  // Separate bakes give separate meshes, so their triangle counts are compared and not their
  // pointers.
  EXPECT_EQ(triangles(r.mesh), triangles(at_once.mesh));
  clear_cache();

  // Its address is what marks the two bakes as belonging to one block; the value plays no part in
  // this test. It has to be the same variable in both calls.
  int block_key = 0;
  auto older = SculptureBake::bake(ops, false, glm::dvec3(0.0), Face::Studio, tree, {}, nullptr, &block_key);
  // Lets the older bake get under way before the newer one arrives.
  zvtest::pump_frames(2);
  auto newer = SculptureBake::bake(ops, false, glm::dvec3(0.0), Face::Studio, tree, {}, nullptr, &block_key);
  ASSERT_TRUE(zvtest::wait_until([&] { return older.done() && newer.done(); }, 30000));
  // The superseded bake still finishes, with Kind::None, so whoever awaits it is not left hanging.
  EXPECT_EQ(older.await_resume().kind, Kind::None);
  EXPECT_EQ(triangles(newer.await_resume().mesh), triangles(at_once.mesh));
  clear_cache();

  auto* anchor = new engine::Node3D(QStringLiteral("Anchor"));
  root->add_child(anchor);
  auto dropped = SculptureBake::bake(ops, false, glm::dvec3(0.0), Face::Studio, tree, QPointer<engine::Node>(anchor));
  zvtest::pump_frames(2);
  // A plain delete takes the anchor away at once, while the bake is under way; a queued one would
  // wait for a frame.
  delete anchor;
  ASSERT_TRUE(zvtest::wait_until([&] { return dropped.done(); }, 30000));
  EXPECT_FALSE(dropped.await_resume().mesh);
}

// In the game a sculpture that bakes apart shows its operands at once, then
// the baked solid with a collider made from it.
TEST_F(SculptureTest, GameShowsTheOperandsWhileTheBakeRuns) {
  const QVariantList ops = sphere_row();
  MeshNode* s = WorldBuilder::build_world_from_data(root, {QVariantMap{{"Type", "Sculpture"}, {"SculptureOps", ops}}})[0];
  const MeshPtr placeholder = s->mesh();
  auto* body = qobject_cast<engine::SolidMeshNode*>(s);
  ASSERT_TRUE(body);
  // The collider tells the two stages apart: it becomes a triangle mesh with the baked solid, not
  // with the operands shown before it.
  auto baked = [&] { return body->collision_shape().type() == engine::Shape::Type::TriangleMesh; };
  ASSERT_TRUE(zvtest::pump_until([&] { return s->mesh() != placeholder; }, 30));
  // The first new mesh may already be the baked one if the worker was quick, so the operands'
  // width is checked only while they are still showing. It runs from -0.6 to 6.6, which is 7.2;
  // with the carving sphere at index 11 shown too, it would be 7.8.
  if (!baked()) {
    // The uniting spheres side by side: from the first to the last (the tenth).
    EXPECT_NEAR(s->mesh()->aabb().size.x, 0.6f * 10 + 1.2f, 1e-3f);
  }
  ASSERT_TRUE(zvtest::wait_until(baked, 30000));
  // The record gives no position, so the pivot in the file's name is the origin.
  EXPECT_TRUE(QFile::exists(WorldBuilder::sculpture_cache_path(ops, false, {0, 0, 0})));
}
