/*
 * Checks that a RenderScene mirrors the nodes of its world: which meshes, lights, cameras and
 * environments are registered, and what each mesh record holds. Entering or leaving the tree
 * changes the counts at once, while transforms, visibility and materials are read from the records
 * after a sync. The fixture gives each test its own World3D under the shared tree, so counts start
 * from nothing. One test apart from the fixture checks the camera's projection against its
 * inverse.
 */
#include "engine/geometry/primitives.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/environment.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/omni_light.h"
#include "engine/scene/render_scene.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/world3d.h"
#include "engine/scene/world_environment.h"
#include "support/test_util.h"

#include <functional>
#include <gtest/gtest.h>

using namespace engine;

namespace {

// A world of its own under the tree's root, removed after each test.
struct RenderSceneTest : ::testing::Test {
  World3D* world = nullptr;
  void SetUp() override {
    world = new World3D();
    zvtest::tree().root()->add_child(world);
  }
  // Deleting the world takes the nodes still below it along, so tests delete only what they
  // detached or put elsewhere.
  void TearDown() override { delete world; }
  RenderScene& scene() { return *world->render_scene(); }
  // Syncs first, so changes made just before the call are in the record. The result points into
  // the scene's own storage: fetch it again after adding, removing or changing nodes. Null means
  // the node has no record.
  const MeshRecord* item_of(const MeshNode* n) {
    scene().sync();
    for (const auto& it : scene().mesh_records()) {
      if (it.owner == n->instance_id()) return &it;
    }
    return nullptr;
  }
  MeshNode* box(Node* parent, const QString& name = "B") {
    auto* m = new MeshNode(name);
    m->set_mesh(Primitives::box());
    parent->add_child(m);
    return m;
  }
};

}  // namespace

TEST_F(RenderSceneTest, RegistrationFollowsTheTree) {
  auto* group = new Node3D("G");
  world->add_child(group);
  MeshNode* a = box(group, "A");
  MeshNode* b = box(group, "B");
  // Counted before any sync: registration happens in add_child, and only the visible count waits
  // for sync.
  EXPECT_EQ(scene().mesh_count(), 2);
  scene().sync();
  EXPECT_EQ(scene().visible_mesh_count(), 2);

  // Hiding an ancestor hides both; showing brings them back.
  group->hide();
  scene().sync();
  EXPECT_EQ(scene().visible_mesh_count(), 0);
  group->show();
  b->hide();
  scene().sync();
  EXPECT_EQ(scene().visible_mesh_count(), 1);
  EXPECT_TRUE(item_of(a)->visible);
  EXPECT_FALSE(item_of(b)->visible);

  // Detached: gone from the scene; added again: back.
  group->remove_child(a);
  EXPECT_EQ(scene().mesh_count(), 1);
  EXPECT_EQ(item_of(a), nullptr);
  world->add_child(a);
  EXPECT_EQ(scene().mesh_count(), 2);

  // queue_free leaves at the end of the frame; delete at once.
  a->queue_free();
  EXPECT_EQ(scene().mesh_count(), 2);
  zvtest::pump_frames(1);
  EXPECT_EQ(scene().mesh_count(), 1);
  // Takes b along as a child of the group; a has already been freed by the pumped frame.
  delete group;
  EXPECT_EQ(scene().mesh_count(), 0);
  scene().sync();
  EXPECT_EQ(scene().visible_mesh_count(), 0);
}

TEST_F(RenderSceneTest, MovesReachTheInstanceAfterSync) {
  auto* parent = new Node3D("P");
  world->add_child(parent);
  MeshNode* m = box(parent);
  m->set_scale(vec3(2, 1, 4));
  parent->set_position(vec3(10, 0, 0));
  const auto* it = item_of(m);
  ASSERT_TRUE(it);
  // The unit box scaled by (2, 1, 4) reaches 1, 0.5 and 2 from its centre at x = 10, so its lowest
  // corner is (9, -0.5, -2).
  EXPECT_TRUE(is_equal_approx(it->world_aabb.position, vec3(9, -0.5f, -2)));
  EXPECT_TRUE(is_equal_approx(it->world_aabb.size, vec3(2, 1, 4)));
  // Copied as a number, because the record behind the pointer may be rewritten by the next sync.
  const quint64 rev = it->revision;
  // Nothing moved: the instance keeps its revision.
  scene().sync();
  EXPECT_EQ(item_of(m)->revision, rev);
  parent->set_rotation(vec3(0, PI / 2, 0));
  it = item_of(m);
  EXPECT_GT(it->revision, rev);
  // A quarter turn about Y swaps the extents in x and z, from (2, 1, 4) to (4, 1, 2).
  EXPECT_TRUE(is_equal_approx(it->world_aabb.size, vec3(4, 1, 2), 1e-4f));
}

TEST_F(RenderSceneTest, MaterialPrecedence) {
  auto surf_mat = StandardMaterial::create();
  auto over = StandardMaterial::create();
  auto whole = StandardMaterial::create();
  MeshNode* m = new MeshNode();
  m->set_mesh(Primitives::box(vec3(1), surf_mat));
  world->add_child(m);
  EXPECT_EQ(item_of(m)->materials[0], surf_mat);
  m->set_surface_override_material(0, over);
  EXPECT_EQ(item_of(m)->materials[0], over);
  m->set_material_override(whole);
  // The override for the whole node wins over the one for the surface, which in turn wins over the
  // mesh's own material. The surface override is still set here, so the order really is tested.
  EXPECT_EQ(item_of(m)->materials[0], whole);
  m->set_material_override(nullptr);
  m->set_surface_override_material(0, nullptr);
  EXPECT_EQ(item_of(m)->materials[0], surf_mat);
}

TEST_F(RenderSceneTest, SeparateWorldsAndTheDefaultScene) {
  MeshNode* inside = box(world);
  auto* outside = new MeshNode();
  zvtest::tree().root()->add_child(outside);
  RenderScene* def = RenderScene::of(outside);
  // A node outside any World3D, but inside the tree, gets the tree's default scene.
  ASSERT_TRUE(def);
  EXPECT_NE(def, &scene());
  EXPECT_EQ(RenderScene::of(inside), &scene());
  EXPECT_EQ(RenderScene::of(outside), def);
  auto* lone = new MeshNode();
  // Without a tree there is no scene to find, so callers must expect null.
  EXPECT_EQ(RenderScene::of(lone), nullptr);
  delete lone;
  delete outside;
}

TEST_F(RenderSceneTest, SlotsAreReusedWithoutStaleState) {
  MeshNode* a = box(world);
  // Hidden and synced before it is deleted, so that its slot holds visible = false when the next
  // node takes it over.
  a->hide();
  scene().sync();
  delete a;
  MeshNode* b = box(world);
  const auto* it = item_of(b);
  ASSERT_TRUE(it);
  EXPECT_TRUE(it->visible);
  // One record and not two: the freed slot was filled again instead of a new one being appended.
  EXPECT_EQ(scene().mesh_records().size(), 1u);
}

TEST_F(RenderSceneTest, CamerasLightsAndEnvironment) {
  auto* c1 = new Camera3D("C1");
  auto* c2 = new Camera3D("C2");
  world->add_child(c1);
  world->add_child(c2);
  // The first camera to enter the scene becomes current by itself; the second has to ask for it.
  EXPECT_TRUE(c1->is_current());
  c2->make_current();
  EXPECT_EQ(scene().current_camera(), c2);
  EXPECT_FALSE(c1->is_current());
  delete c2;
  // When the current camera goes, the remaining one takes over, so the scene is not left with a
  // dangling pointer.
  EXPECT_EQ(scene().current_camera(), c1);

  auto* light = new OmniLight();
  world->add_child(light);
  EXPECT_EQ(scene().light_count(), 1);
  light->queue_free();
  zvtest::pump_frames(1);
  EXPECT_EQ(scene().light_count(), 0);

  EXPECT_FALSE(scene().environment());
  auto* we = new WorldEnvironment();
  we->set_environment(Environment::create());
  world->add_child(we);
  EXPECT_EQ(scene().environment(), we->environment());
  world->remove_child(we);
  EXPECT_FALSE(scene().environment());
  // Detached from the world, so TearDown would not delete it.
  delete we;
}

TEST(Camera3D, ProjectionRoundTrip) {
  auto* cam = new Camera3D();
  zvtest::tree().root()->add_child(cam);
  cam->set_viewport_size(vec2(1000, 500));
  cam->set_fov(70);
  cam->set_position(vec3(1, 2, 3));
  cam->look_at(vec3(4, 0, -5));
  // The centre of the screen looks along -Z of the camera.
  const vec3 fwd = -glm::normalize(cam->global_transform().basis[2]);
  EXPECT_TRUE(is_equal_approx(cam->project_ray_normal(vec2(500, 250)), fwd, 1e-5f));
  // Two opposite corners and two points off the centre, since the centre alone would hide a wrong
  // aspect ratio or a flipped axis.
  const vec2 pixels[] = {{0, 0}, {1000, 500}, {123, 456}, {800, 20}};
  for (const vec2& px : pixels) {
    const vec3 p = cam->project_position(px, 7.5f);
    // The depth is measured along the view direction and not along the ray, so towards a corner
    // the point is further than 7.5 from the camera.
    EXPECT_NEAR(glm::dot(p - cam->global_position(), fwd), 7.5f, 1e-3f);
    EXPECT_LT(glm::distance(cam->unproject_position(p), px), 1e-2f);
    EXPECT_FALSE(cam->is_position_behind(p));
    const vec3 o = cam->project_ray_origin(px);
    // The cross product of two parallel unit vectors is zero, so the point lies on the line of the
    // pixel's ray.
    EXPECT_NEAR(glm::length(glm::cross(glm::normalize(p - o), cam->project_ray_normal(px))), 0.0f, 1e-4f);
  }
  EXPECT_TRUE(cam->is_position_behind(cam->global_position() - fwd));
  delete cam;
}

TEST_F(RenderSceneTest, EveryPushedChangeMovesTheChangeCountAndNothingElseDoes) {
  MeshNode* b = box(world);
  auto* light = new OmniLight();
  world->add_child(light);
  auto* env_node = new WorldEnvironment();
  world->add_child(env_node);
  // Settles the additions above, so that they are not counted against the first case.
  scene().sync();
  struct Case {
    const char* what;
    std::function<void()> act;
    bool changes;
  };
  // The order matters: the second and third cases repeat the place set by the first, and the
  // removal looks for the node "C" added just before it. Writing an equal value must not count as
  // a change.
  const Case cases[] = {
      {"a move", [&] { b->set_position(vec3(1, 2, 3)); }, true},
      {"the same place again", [&] { b->set_position(vec3(1, 2, 3)); }, false},
      {"the same transform again", [&] { b->set_transform(b->transform()); }, false},
      {"a hide", [&] { b->hide(); }, true},
      {"a light's energy", [&] { light->set_energy(0.5f); }, true},
      {"a mesh node added", [&] { box(world, "C"); }, true},
      {"a mesh node removed", [&] { delete world->find_child("C"); }, true},
      {"an environment swapped", [&] { env_node->set_environment(Environment::create()); }, true},
      {"a sync", [&] { scene().sync(); }, false},
  };
  for (const Case& c : cases) {
    const quint64 before = scene().change_count();
    c.act();
    // Only whether the count moved is compared, because one action may push several changes.
    EXPECT_EQ(scene().change_count() != before, c.changes) << c.what;
  }
}
