/*
 * Checks how a spawn pad gets its decal: the icon's brightness is turned into black ink of varying
 * alpha, the resulting texture is built once and shared, and a child node carries it just over the
 * pad's top face. The last test covers picking the pad to spawn on from a mixed list of nodes.
 * Everything runs on the scene classes alone, without drawing a frame.
 */
#include "world/spawn_block.h"

#include "engine/scene/image.h"
#include "engine/scene/mesh_node.h"
#include "world/block_shapes.h"

#include <gtest/gtest.h>

#include <memory>

using engine::Color;
using engine::vec3;

TEST(SpawnBlock, IconInkFromLuminance) {
  struct Case {
    Color in;
    float alpha;
  } cases[] = {
      {Color(1, 1, 1, 1), 0.0f},
      {Color(0, 0, 0, 1), 1.0f},
      {Color::from_rgba8(96, 96, 96), (0.75f - 96 / 255.0f) / 0.75f},
      {Color::from_rgba8(191, 191, 191), 0.0f},  // ink ~0.001: below the cut
      {Color::from_rgba8(0, 0, 0, 128), 128 / 255.0f},
  };
  engine::Image img(int(std::size(cases)), 1);
  for (int i = 0; i < int(std::size(cases)); ++i) img.set_pixel(i, 0, cases[i].in);
  const engine::Image ink = SpawnBlock::ink_image(img);
  for (int i = 0; i < int(std::size(cases)); ++i) {
    const Color c = ink.get_pixel(i, 0);
    EXPECT_NEAR(c.a, cases[i].alpha, 0.005f) << i;
    EXPECT_EQ(c.r, 0.0f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.b, 0.0f);
  }
}

TEST(SpawnBlock, TextureIsBuiltOnce) {
  const engine::TexturePtr t = SpawnBlock::load_texture();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(SpawnBlock::load_texture(), t);
  // The shipped icon's white background is clear.
  EXPECT_EQ(t->image().get_pixel(0, 0).a, 0.0f);
}

TEST(SpawnBlock, DecalSitsJustAboveTheTopFaceAtAnyHeight) {
  auto pad = std::make_unique<engine::MeshNode>();
  pad->set_mesh(BlockShapes::create_mesh("SpawnBlock"));
  pad->set_position(vec3(2, 1, 3));
  engine::MeshNode* decal = SpawnBlock::attach_decal(pad.get());
  ASSERT_NE(decal, nullptr);
  EXPECT_EQ(decal->name(), "Decal");
  EXPECT_EQ(decal->parent_node(), pad.get());
  for (float h : {0.5f, 0.1f, 2.0f}) {
    pad->set_scale(vec3(3, h, 2));
    const vec3 g = decal->global_position();
    // The 0.006 gap is in world units and must not shrink or grow with the pad's scale: at h = 0.1
    // the decal sits at 1 + 0.05 + 0.006 = 1.056.
    EXPECT_NEAR(g.y, 1.0f + h / 2 + 0.006f, 1e-5) << h;
    EXPECT_NEAR(g.x, 2.0f, 1e-5);
    // Face up and as wide as the pad.
    const engine::AABB box = decal->get_aabb().transformed(decal->global_transform());
    EXPECT_NEAR(box.size.x, 3.0f, 1e-4);
    EXPECT_NEAR(box.size.z, 2.0f, 1e-4);
    EXPECT_NEAR(box.size.y, 0.0f, 1e-4);
  }
  auto m = std::dynamic_pointer_cast<engine::StandardMaterial>(decal->material_override());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->shading_mode(), engine::StandardMaterial::ShadingMode::Unshaded);
  EXPECT_EQ(m->transparency(), engine::StandardMaterial::Transparency::Alpha);
  EXPECT_EQ(m->albedo_texture(), SpawnBlock::load_texture());
}

TEST(SpawnBlock, FindFirstSpawn) {
  engine::MeshNode cube, pad1, pad2;
  engine::Node plain;
  cube.set_meta("type", "Cube");
  pad1.set_meta("type", "SpawnBlock");
  pad2.set_meta("type", "SpawnBlock");
  plain.set_meta("type", "SpawnBlock");
  // A matching type is not enough: plain is no MeshNode and is passed over. Among real pads the
  // order of the list decides, so pad2 wins below.
  EXPECT_EQ(SpawnBlock::find_first_spawn({&cube, &plain}), nullptr);
  EXPECT_EQ(SpawnBlock::find_first_spawn({&cube, &plain, &pad2, &pad1}), &pad2);
}
