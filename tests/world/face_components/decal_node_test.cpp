/*
 * Checks a decal, an image quad laid on one face of a block: its size and place, its image loading
 * and its pick box in the editor. Most tests put a decal on a block through the shared fixture,
 * apply an entity and read back the quad, the material or the editor box. Images come either from
 * files put in the cache, which are ready as soon as apply returns, or from a test server, which
 * has to be waited for.
 */
#include "engine/physics/collision_shape.h"
#include "engine/physics/physics_world.h"
#include "face_fixture.h"
#include "support/console_capture.h"
#include "world/decal_node.h"

using engine::vec2;
using engine::vec3;
using zvtest::near3;

namespace {

class DecalNodeTest : public zvtest::FaceFixture {
protected:
  // Gives a complete entity, so a test names only the keys it cares about; a key passed in
  // replaces the default.
  static QVariantMap decal(const QVariantMap& keys = {}) {
    QVariantMap e{{"Id", "d1"},          {"Type", "Decal"}, {"ParentId", "b1"},    {"AssetId", ""},
                  {"Face", "Front"},     {"Size", 1.0},     {"Stretch", true},     {"Transparency", 0.0},
                  {"Offset", 0.005},     {"Visible", true}};
    for (auto it = keys.begin(); it != keys.end(); ++it) e.insert(it.key(), it.value());
    return e;
  }
  // The decal's transparency ends up as the alpha of the material's colour.
  static float opacity(DecalNode* d) { return d->material()->albedo_color().a; }
};

}  // namespace

TEST_F(DecalNodeTest, LaysTheQuadOutOnItsFaceInWorldUnits) {
  struct Case {
    const char* what;
    vec3 block;
    QVariantMap keys;
    vec2 size;    // in world units
    vec3 centre;  // in the world
    vec3 normal;
    vec3 up;  // the image's top
    float opacity;
  };
  const vec3 Z(0, 0, 1), Y(0, 1, 0), X(1, 0, 0);
  // A default centre lies at 0.5 + 0.005 = 0.505 in block space and is then scaled: 2 * 0.505 =
  // 1.01 on a block 2 wide, 4 * 0.505 = 2.02 on one 4 deep. Sizes are the face's two extents times
  // the share, which is held between 0.05 and 1, so half of a 4 x 1 top gives 2 x 0.5. An unknown
  // face name falls back to Front.
  const Case cases[] = {
      {"default", vec3(1), {}, {1, 1}, {0, 0, 0.505f}, Z, Y, 1},
      {"lower-case face is no face", vec3(1), {{"Face", "top"}}, {1, 1}, {0, 0, 0.505f}, Z, Y, 1},
      {"share clamped up", vec3(1), {{"Size", 0.01}}, {0.05f, 0.05f}, {0, 0, 0.505f}, Z, Y, 1},
      {"share clamped down", vec3(1), {{"Size", 2.0}}, {1, 1}, {0, 0, 0.505f}, Z, Y, 1},
      {"transparency", vec3(1), {{"Transparency", 0.25}}, {1, 1}, {0, 0, 0.505f}, Z, Y, 0.75f},
      {"transparency clamped", vec3(1), {{"Transparency", -1.0}}, {1, 1}, {0, 0, 0.505f}, Z, Y, 1},
      {"top", vec3(1), {{"Face", "Top"}}, {1, 1}, {0, 0.505f, 0}, Y, -Z, 1},
      {"bottom", vec3(1), {{"Face", "Bottom"}}, {1, 1}, {0, -0.505f, 0}, -Y, Z, 1},
      {"back", vec3(1), {{"Face", "Back"}}, {1, 1}, {0, 0, -0.505f}, -Z, Y, 1},
      {"left", vec3(1), {{"Face", "Left"}}, {1, 1}, {-0.505f, 0, 0}, -X, Y, 1},
      {"right on a stretched block", vec3(2, 1, 3), {{"Face", "Right"}}, {3, 1}, {1.01f, 0, 0}, X, Y, 1},
      {"top of a wide block", vec3(4, 2, 1), {{"Face", "Top"}, {"Size", 0.5}}, {2, 0.5f}, {0, 1.01f, 0}, Y, -Z, 1},
      // The offset is in the block's scaled space.
      {"deep block", vec3(1, 1, 4), {}, {1, 1}, {0, 0, 2.02f}, Z, Y, 1},
      // Without an image the proportions are square.
      {"kept proportions, no image", vec3(4, 2, 1), {{"Stretch", false}}, {2, 2}, {0, 0, 0.505f}, Z, Y, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* d = on_block<DecalNode>(c.block);
    d->apply(decal(c.keys));
    const std::optional<EditorBox> box = d->get_editor_box();
    ASSERT_TRUE(box);
    EXPECT_TRUE(near3(box->size, vec3(c.size, BlockFaceComponent::OUTLINE_DEPTH)));
    EXPECT_TRUE(near3(box->transform.origin, c.centre));
    EXPECT_TRUE(near3(normal_of(*box), c.normal));
    EXPECT_TRUE(near3(up_of(*box), c.up));
    EXPECT_FLOAT_EQ(opacity(d), c.opacity);
    EXPECT_TRUE(d->quad()->is_visible());
    EXPECT_FALSE(d->quad()->cast_shadow());
  }
}

TEST_F(DecalNodeTest, QuadBeforeAndAfterTheFirstLayout) {
  // This one never joins a tree, so nothing else frees it and the test deletes it.
  auto* loose = new DecalNode();
  EXPECT_FALSE(loose->get_editor_box());  // no quad yet
  loose->apply(decal());
  EXPECT_FALSE(loose->get_editor_box());  // not in the tree
  delete loose;

  auto* d = new DecalNode();
  world->add_child(d);
  // Entering the tree is enough to make the quad, before any entity has been applied.
  ASSERT_TRUE(d->quad());
  EXPECT_EQ(d->quad()->name(), DecalNode::QUAD_NAME);
  EXPECT_FLOAT_EQ(opacity(d), DecalNode::INITIAL_OPACITY);
  const auto& m = *d->material();
  // Unshaded keeps the scene's light off the image, and without culling it can be seen from both
  // sides.
  EXPECT_EQ(m.shading_mode(), engine::StandardMaterial::ShadingMode::Unshaded);
  EXPECT_EQ(m.transparency(), engine::StandardMaterial::Transparency::Alpha);
  EXPECT_EQ(m.cull_mode(), engine::StandardMaterial::CullMode::Disabled);

  // Away from a block the node uses a unit block's dimensions.
  d->apply(decal({{"Visible", false}, {"Transparency", 0.5}}));
  EXPECT_FALSE(d->quad()->is_visible());
  EXPECT_FLOAT_EQ(opacity(d), 0.5f);
  EXPECT_TRUE(near3(d->quad()->position(), vec3(0, 0, 0.505f)));
  EXPECT_TRUE(near3(d->get_editor_box()->size, vec3(1, 1, 0.03f)));
}

TEST_F(DecalNodeTest, KeepsTheImagesProportionsInsideItsShare) {
  struct Case {
    vec3 block;
    int w, h;
    vec2 size;
  };
  // The image gets the largest rectangle of its own shape that fits the face. On a 2 x 2 face a
  // 300 x 100 image is limited by its width: 2 wide and 2 / 3 high. On a 2 x 4 face a 100 x 300
  // one is limited by its height: 4 high and 4 / 3 wide.
  const Case cases[] = {
      {{4, 2, 1}, 200, 100, {4, 2}},
      {{4, 2, 1}, 100, 200, {1, 2}},
      {{2, 2, 1}, 300, 100, {2, 0.666667f}},
      {{2, 4, 1}, 100, 300, {1.333333f, 4}},
      {{1, 1, 1}, 10, 10, {1, 1}},
  };
  int id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    // With the file already in the cache the image is there right after apply, so nothing has to
    // be waited for. Each case has its own id, which keeps it from finding another's file.
    put(QStringLiteral("%1.png").arg(++id), png_bytes(c.w, c.h));
    auto* d = on_block<DecalNode>(c.block);
    // The blanks around the id are deliberate: they must not stop it from being read.
    d->apply(decal({{"AssetId", QStringLiteral(" astid:%1 ").arg(id)}, {"Stretch", false}}));
    ASSERT_TRUE(d->is_image_loaded());
    EXPECT_EQ(d->image_size(), QSize(c.w, c.h));
    ASSERT_TRUE(d->material()->albedo_texture());
    EXPECT_TRUE(near3(d->get_editor_box()->size, vec3(c.size, 0.03f)));
    // Stretched, the same image fills the share whatever its shape.
    d->apply(decal({{"AssetId", QStringLiteral("astid:%1").arg(id)}, {"Size", 0.5}}));
    EXPECT_TRUE(near3(d->get_editor_box()->size, vec3(vec2(c.block.x, c.block.y) * 0.5f, 0.03f)));
  }
}

TEST_F(DecalNodeTest, FollowsTheBlockWhenTheHostResizesIt) {
  engine::MeshNode* b = block(vec3(1));
  auto* d = new DecalNode();
  d->place_on_block(b);
  d->apply(decal({{"Face", "Right"}}));
  b->set_scale(vec3(2, 1, 3));
  // Scaling the block alone is not what the test relies on; the host also tells the decal the new
  // size. The right face then spans the depth of 3 and the height of 1.
  d->set_block_size(vec3(2, 1, 3));
  EXPECT_TRUE(near3(d->get_editor_box()->size, vec3(3, 1, 0.03f)));
  // The quad moves to the new half extent plus the offset: 0.25 + 0.005 = 0.255.
  d->set_parent_half(vec3(0.25f));
  EXPECT_TRUE(near3(d->quad()->position(), vec3(0.255f, 0, 0)));
}

TEST_F(DecalNodeTest, LoadsItsImageOnceAndRetriesWhatFailed) {
  describe(7, "/uploads/7.png", "image");
  serve("/uploads/7.png", png_bytes(20, 10));
  auto* d = on_block<DecalNode>(vec3(4, 2, 1));
  d->apply(decal({{"AssetId", "astid:7"}, {"Stretch", false}}));
  EXPECT_TRUE(d->is_load_pending());
  EXPECT_FLOAT_EQ(opacity(d), 1.0f);  // a white rectangle while it loads
  // A second apply while the same asset loads asks nothing more.
  d->apply(decal({{"AssetId", "astid:7"}, {"Stretch", false}}));
  ASSERT_TRUE(zvtest::wait_until([&] { return d->is_image_loaded(); }));
  // One request for the asset's description and one for the file itself.
  EXPECT_EQ(server.requests().size(), 2);
  ASSERT_TRUE(d->find_child(DecalNode::LOADER_NAME, false));

  // Other keys never read the image again, even with the cached file gone.
  QFile::remove(cache_file("7.png"));
  zvtest::ConsoleCapture console;
  d->apply(decal({{"AssetId", "astid:7"}, {"Stretch", false}, {"Transparency", 0.5}, {"Face", "Back"}}));
  d->set_block_size(vec3(4, 2, 1));
  EXPECT_TRUE(d->is_image_loaded());
  EXPECT_TRUE(d->material()->albedo_texture());
  EXPECT_FALSE(d->is_load_pending());
  EXPECT_EQ(server.requests().size(), 2);
  EXPECT_TRUE(console.lines.isEmpty()) << console.lines.join('\n').toStdString();

  // A new AssetId drops the old image; a failed load is tried again at the next apply.
  d->apply(decal({{"AssetId", "astid:8"}}));
  EXPECT_FALSE(d->is_image_loaded());
  EXPECT_FALSE(d->material()->albedo_texture());
  EXPECT_EQ(d->image_size(), QSize());
  ASSERT_TRUE(zvtest::wait_until([&] { return !d->is_load_pending(); }));
  EXPECT_FALSE(d->is_image_loaded());
  // The count is taken here because the failed attempt made requests of its own; the retry must
  // add exactly two.
  const qsizetype after_failure = server.requests().size();
  describe(8, "/uploads/8.png", "image");
  serve("/uploads/8.png", png_bytes(2, 2));
  d->apply(decal({{"AssetId", "astid:8"}}));
  ASSERT_TRUE(zvtest::wait_until([&] { return d->is_image_loaded(); }));
  EXPECT_EQ(server.requests().size(), after_failure + 2);
  // The loader is kept and used again, so several loads still leave a single child.
  EXPECT_EQ(d->find_children(DecalNode::LOADER_NAME + "*", false).size(), 1);
}

TEST_F(DecalNodeTest, BadAssetsWarnAndLeaveTheWhiteRectangle) {
  zvtest::ConsoleCapture console;
  auto* d = on_block<DecalNode>();
  d->apply(decal({{"AssetId", "logo.png"}}));
  d->apply(decal({{"AssetId", "logo.png"}, {"Transparency", 0.2}}));
  // The warning comes with each apply, not once per asset. A malformed id stops before a loader is
  // made or the server is asked.
  EXPECT_EQ(console.count("Decal: invalid AssetID 'logo.png'"), 2);
  EXPECT_FALSE(d->is_load_pending());
  EXPECT_FALSE(d->find_child(DecalNode::LOADER_NAME, false));
  EXPECT_TRUE(server.requests().isEmpty());

  // The file is found in the cache but its bytes are not an image, so reading succeeds and
  // decoding fails.
  put("9.png", "no picture here");
  d->apply(decal({{"AssetId", "astid:9"}}));
  EXPECT_TRUE(console.has("Decal: could not load texture for astid:9"));
  EXPECT_FALSE(d->is_image_loaded());
  EXPECT_FALSE(d->is_load_pending());
  EXPECT_FALSE(d->material()->albedo_texture());
  EXPECT_FLOAT_EQ(opacity(d), 1.0f);
  // Mended in the cache, the next apply shows it.
  QFile::remove(cache_file("9.png"));
  put("9.png", png_bytes(3, 3));
  d->apply(decal({{"AssetId", "astid:9"}}));
  EXPECT_TRUE(d->is_image_loaded());
}

TEST_F(DecalNodeTest, EditorPickBoxIsFoundByTheViewsRays) {
  auto* d = on_block<DecalNode>(vec3(0.4f));
  // A share of 0.05 on a block of 0.4 gives 0.02, too small to hit easily; this is what the
  // minimum sizes below are for.
  d->apply(decal({{"Size", 0.05}}));  // 0.02 × 0.02
  EXPECT_FALSE(d->pick_body());
  d->set_editor_mode(true);
  // Switching on twice must not build a second body.
  d->set_editor_mode(true);
  engine::StaticBody* pick = d->pick_body();
  ASSERT_TRUE(pick);
  EXPECT_EQ(d->find_children("DecalPick*", false).size(), 1);
  EXPECT_EQ(pick->name(), "DecalPick");
  EXPECT_EQ(pick->collision_layer(), 16u);
  EXPECT_EQ(pick->collision_mask(), 0u);
  EXPECT_TRUE(pick->get_meta("is_component_pick").toBool());
  EXPECT_EQ(pick->get_meta("entity_id").toString(), "d1");
  auto* shape = qobject_cast<engine::CollisionShape*>(pick->find_child("PickShape", false));
  ASSERT_TRUE(shape);
  // Both sides are raised from 0.02 to the minimum of 0.05. The editor box below has the same
  // width and height but its own depth.
  EXPECT_TRUE(near3(shape->shape().size(), vec3(0.05f, 0.05f, 0.04f)));
  EXPECT_TRUE(pick->transform().is_equal_approx(d->quad()->transform()));
  EXPECT_TRUE(near3(d->get_editor_box()->size, vec3(0.05f, 0.05f, 0.03f)));

  // The body follows the decal to its new id and face without being built again, so the pointer
  // taken above is still good.
  d->apply(decal({{"Id", "d2"}, {"Face", "Top"}}));
  EXPECT_EQ(pick->get_meta("entity_id").toString(), "d2");
  EXPECT_TRUE(pick->transform().is_equal_approx(d->quad()->transform()));
  engine::PhysicsWorld* physics = engine::PhysicsWorld::find(d);
  ASSERT_TRUE(physics);
  // The body has just moved, so physics is brought up to date before the ray is cast.
  physics->flush();
  engine::RayQuery ray;
  ray.from = vec3(0, 3, 0);
  ray.to = vec3(0, -3, 0);
  // The mask matches the body's layer, so the ray passes over whatever is on other layers.
  ray.collision_mask = 16;
  const std::optional<engine::RayHit> hit = physics->intersect_ray(ray);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, pick);

  // Off forgets the box at once and frees it at the end of the frame.
  QPointer<engine::StaticBody> gone = pick;
  d->set_editor_mode(false);
  EXPECT_FALSE(d->pick_body());
  EXPECT_TRUE(gone);
  zvtest::pump_frames(1);
  EXPECT_FALSE(gone);
}
