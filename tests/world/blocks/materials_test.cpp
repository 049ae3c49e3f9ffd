/*
 * Checks how Materials turns a plain StandardMaterial into a named block surface. Most tests make
 * a fresh material, pass it through Materials::apply with a name and sometimes a block size, and
 * read the properties back. Bricks are the special case: their tint is baked into a texture, and
 * the results are cached by tint and size. That cache is static and outlives a single test, so no
 * test may assume that it starts empty.
 */
#include "world/materials.h"

#include "engine/scene/environment.h"
#include "engine/scene/image.h"

#include <gtest/gtest.h>

using engine::Color;
using engine::StandardMaterial;
using engine::StandardMaterialPtr;
using engine::vec3;

namespace {

// A colour with alpha below 1 also gets alpha transparency here, as apply is expected to keep the
// caller's mode and not to choose it; the Glass check relies on this.
StandardMaterialPtr fresh(const Color& c = Color(1, 1, 1, 1)) {
  auto m = StandardMaterial::create();
  m->set_albedo_color(c);
  if (c.a < 1.0f) m->set_transparency(StandardMaterial::Transparency::Alpha);
  return m;
}

void expect_vec(const vec3& got, const vec3& want) {
  EXPECT_NEAR(got.x, want.x, 1e-5);
  EXPECT_NEAR(got.y, want.y, 1e-5);
  EXPECT_NEAR(got.z, want.z, 1e-5);
}

}  // namespace

// Names are case-sensitive: "Plastic" is textured, while "plastic" gets the same fallback as an
// unknown name, roughness 0.8 and specular 0.3 without a texture. Having a texture and using
// triplanar projection go together in every row, and only Neon emits light.
TEST(Materials, SurfaceValuesOfEveryName) {
  struct Row {
    const char* name;
    float roughness, metallic, specular;
    bool textured;
  } rows[] = {
      {"Plastic", 0.8f, 0, 0.3f, true},   {"Smooth", 0.12f, 0, 0.3f, false},   {"Concrete", 1.0f, 0, 0, true},
      {"Wood", 0.9f, 0, 0.2f, true},      {"Grass", 1.0f, 0, 0, true},         {"Wool", 1.0f, 0, 0, true},
      {"Granite", 0.82f, 0, 0.18f, true}, {"Dried Mud", 1.0f, 0, 0, true},     {"Platform Edge Line", 0.72f, 0, 0.28f, true},
      {"Glass", 0.05f, 0, 0.3f, false},   {"Neon", 0.35f, 0, 0.2f, false},     {"Metal", 0.35f, 1.0f, 0.3f, false},
      {"SmoothPlastic", 0.3f, 0, 0.3f, false}, {"plastic", 0.8f, 0, 0.3f, false}, {"Unobtainium", 0.8f, 0, 0.3f, false},
  };
  for (const Row& r : rows) {
    auto m = Materials::apply(fresh(), QString::fromUtf8(r.name));
    EXPECT_FLOAT_EQ(m->roughness(), r.roughness) << r.name;
    EXPECT_FLOAT_EQ(m->metallic(), r.metallic) << r.name;
    EXPECT_FLOAT_EQ(m->specular(), r.specular) << r.name;
    EXPECT_EQ(m->specular_mode(), StandardMaterial::SpecularMode::SchlickGGX) << r.name;
    EXPECT_EQ(m->albedo_texture() != nullptr, r.textured) << r.name;
    EXPECT_EQ(m->uv1_triplanar(), r.textured) << r.name;
    EXPECT_EQ(m->emission_enabled(), QLatin1String(r.name) == QLatin1String("Neon")) << r.name;
  }
  EXPECT_TRUE(Materials::is_valid("Plastic"));
  EXPECT_FALSE(Materials::is_valid("plastic"));
  // Validity means being in LIST, not having surface values: Metal has a row of its own above and
  // is still not valid.
  EXPECT_FALSE(Materials::is_valid("Metal"));
  EXPECT_EQ(Materials::LIST.size(), 12);
  // Pins the order as well as the length, so inserting or moving a name ahead of this one fails
  // here.
  EXPECT_EQ(Materials::LIST.indexOf("Dried Mud"), 8);
}

// The projection is in object space, so the block's size has to go into the UV scale for the
// pattern to keep its density. The scale is size times a factor per material: Granite's 0.5 turns
// (4, 1, 2) into (2, 0.5, 1), and Concrete's 1 leaves the size as it is.
TEST(Materials, ObjectSpaceTriplanarScaledBySizeAndTile) {
  auto g = Materials::apply(fresh(), "Granite", vec3(4, 1, 2));
  EXPECT_TRUE(g->uv1_triplanar());
  EXPECT_FALSE(g->uv1_world_triplanar());
  EXPECT_FLOAT_EQ(g->uv1_triplanar_sharpness(), 4.0f);
  expect_vec(g->uv1_scale(), vec3(2, 0.5f, 1));
  EXPECT_DOUBLE_EQ(g->get_meta("zv_texture_scale").toDouble(), 0.5);
  EXPECT_EQ(g->texture_filter(), StandardMaterial::TextureFilter::LinearMipmapAnisotropic);

  auto c = Materials::apply(fresh(), "Concrete", vec3(2, 3, 4));
  expect_vec(c->uv1_scale(), vec3(2, 3, 4));
  // Negative and zero sizes are measured by magnitude with a floor.
  auto p = Materials::apply(fresh(), "Platform Edge Line", vec3(-2, 0, 1));
  // The factor is 0.35: -2 counts as 2 and gives 0.7, 0 is raised to 0.001 and gives 0.00035, and
  // 1 gives 0.35.
  expect_vec(p->uv1_scale(), vec3(0.7f, 0.00035f, 0.35f));
  // Textured names share one texture object.
  EXPECT_EQ(Materials::apply(fresh(), "Concrete")->albedo_texture(), c->albedo_texture());
}

// Glass leaves the caller's alpha alone and does not set one of its own. Neon uses the caller's
// colour as its emission colour, so a recoloured block also glows in the new colour.
TEST(Materials, GlassAndNeonKeepTheCallersColour) {
  auto glass = Materials::apply(fresh(Color(0.2f, 0.4f, 1.0f, 0.4f)), "Glass");
  EXPECT_FLOAT_EQ(glass->albedo_color().a, 0.4f);
  EXPECT_EQ(glass->transparency(), StandardMaterial::Transparency::Alpha);

  const Color orange(1.0f, 0.55f, 0.0f, 1.0f);
  auto neon = Materials::apply(fresh(orange), "Neon");
  EXPECT_TRUE(neon->emission_enabled());
  EXPECT_TRUE(neon->emission().is_equal_approx(orange));
  EXPECT_FLOAT_EQ(neon->emission_energy(), 2.5f);
}

TEST(Materials, PlainModeSetsOnlySurfaceValues) {
  auto m = Materials::apply(fresh(), "Plastic", vec3(3, 1, 1), true);
  EXPECT_EQ(m->albedo_texture(), nullptr);
  EXPECT_FALSE(m->uv1_triplanar());
  EXPECT_FLOAT_EQ(m->roughness(), 0.8f);
  EXPECT_FLOAT_EQ(m->specular(), 0.3f);
  // Plain bricks skip the bake and get a fixed roughness of 0.95, whereas the baked form keeps the
  // roughness that the caller set.
  auto bricks = Materials::apply(fresh(), "Bricks", vec3(1), true);
  EXPECT_EQ(bricks->albedo_texture(), nullptr);
  EXPECT_FLOAT_EQ(bricks->roughness(), 0.95f);
}

// The result tells whether the scale was updated. Textured materials are rescaled with their own
// factor, so Granite at size 4 gets 2. An untextured material returns false with its scale
// untouched, and null returns false too.
TEST(Materials, RefreshUvScale) {
  auto plastic = Materials::apply(fresh(), "Plastic");
  EXPECT_TRUE(Materials::refresh_uv_scale(plastic, vec3(3, 1, 1)));
  expect_vec(plastic->uv1_scale(), vec3(3, 1, 1));
  auto granite = Materials::apply(fresh(), "Granite");
  EXPECT_TRUE(Materials::refresh_uv_scale(granite, vec3(4, 4, 4)));
  expect_vec(granite->uv1_scale(), vec3(2, 2, 2));

  auto smooth = Materials::apply(fresh(), "Smooth");
  const vec3 before = smooth->uv1_scale();
  EXPECT_FALSE(Materials::refresh_uv_scale(smooth, vec3(3, 1, 1)));
  expect_vec(smooth->uv1_scale(), before);
  EXPECT_FALSE(Materials::refresh_uv_scale(nullptr, vec3(1)));
}

TEST(Materials, BakedBricks) {
  const Color tint(1, 0, 0, 0.75f);
  // The key is the tint as eight hex digits with alpha last, then the size to three decimals.
  // Alpha 0.75 is 191 of 255, hence bf.
  EXPECT_EQ(Materials::bricks_cache_key(tint, vec3(1)), "ff0000bf|1.000,1.000,1.000");
  EXPECT_EQ(Materials::bricks_cache_key(Color::from_rgba8(255, 140, 0), vec3(2, 1, 4)), "ff8c00ff|2.000,1.000,4.000");

  auto caller = fresh(tint);
  // Values that differ from the Bricks defaults, so that an overwrite would be noticed further
  // down.
  caller->set_roughness(0.4f);
  caller->set_specular(0.45f);
  auto m = Materials::apply(caller, "Bricks", vec3(1));
  ASSERT_NE(m->albedo_texture(), nullptr);
  // Red is already in the baked pixels, so the material's own colour goes back to white; otherwise
  // it would tint the texture a second time.
  EXPECT_TRUE(m->albedo_color().is_equal_approx(Color(1, 1, 1, 0.75f)));
  EXPECT_TRUE(m->uv1_triplanar());
  EXPECT_DOUBLE_EQ(m->get_meta("zv_texture_scale").toDouble(), 1.0);
  // The bake keeps what the caller set.
  EXPECT_FLOAT_EQ(m->roughness(), 0.4f);
  EXPECT_FLOAT_EQ(m->specular(), 0.45f);

  // The expected pixels are worked out from the source images at the same coordinates, so the bake
  // must not change their layout.
  const auto brick = engine::Image::load_resource("textures/bricks.png");
  const auto mask = engine::Image::load_resource("textures/bricks_mortar.png");
  ASSERT_TRUE(brick && mask);
  const engine::Image& baked = m->albedo_texture()->image();
  int joints = 0, bricks = 0;
  for (int y = 0; y < baked.height(); y += 3) {
    for (int x = 0; x < baked.width(); x += 3) {
      const Color b = baked.get_pixel(x, y);
      ASSERT_NEAR(b.a, 0.75f, 0.003f);
      // The mask's red channel separates joints, near 1, from brick faces, near 0. Pixels in
      // between are blends and are only checked for alpha.
      const float mr = mask->get_pixel(x, y).r;
      if (mr > 0.99f) {
        ++joints;
        // Mortar has a fixed colour that the tint does not touch.
        EXPECT_TRUE(b.with_alpha(1).is_equal_approx(Color(0.72f, 0.71f, 0.68f), 0.003f)) << x << "," << y;
      } else if (mr < 0.01f) {
        ++bricks;
        // A brick pixel is the source multiplied by the tint: with (1, 0, 0) red passes unchanged,
        // and green and blue become exactly 0.
        EXPECT_NEAR(b.r, brick->get_pixel(x, y).r, 0.003f);
        EXPECT_EQ(b.g, 0.0f);
        EXPECT_EQ(b.b, 0.0f);
      }
    }
  }
  // Without these minimums the loop would also pass if the mask held no clear joints or no clear
  // bricks.
  EXPECT_GT(joints, 100);
  EXPECT_GT(bricks, 1000);

  // Same tint: the same texture object at any size, each size with its own
  // projection; another tint bakes its own.
  EXPECT_EQ(Materials::apply(fresh(tint), "Bricks", vec3(1))->albedo_texture(), m->albedo_texture());
  const auto wide = Materials::apply(fresh(tint), "Bricks", vec3(3, 1, 2));
  EXPECT_EQ(wide->albedo_texture(), m->albedo_texture());
  EXPECT_EQ(wide->uv1_scale(), vec3(3, 1, 2));
  EXPECT_NE(Materials::apply(fresh(Color(0, 1, 0, 0.75f)), "Bricks", vec3(3, 1, 2))->albedo_texture(),
            m->albedo_texture());
}

TEST(Materials, BrickCacheIsEmptiedWholeAtTheLimit) {
  // Fill up to the limit with distinct keys (the cache may already hold some).
  int made = 0;
  QString last;
  while (Materials::bricks_cache_size() < Materials::BRICKS_CACHE_MAX) {
    // Steps of 0.01 stay distinct in the key's three decimals (1.010, 1.020), so each pass brings
    // a new key and the loop moves towards the limit.
    const vec3 size(1.0f + 0.01f * float(++made), 1, 1);
    Materials::apply(fresh(), "Bricks", size);
    last = Materials::bricks_cache_key(Color(1, 1, 1, 1), size);
  }
  EXPECT_TRUE(Materials::bricks_cache_contains(last));
  // Differs in y and z from all the sizes above, so this key cannot be in the cache already and
  // goes one past the limit. The old entries are dropped together, which leaves only this one.
  const vec3 next(9, 9, 9);
  Materials::apply(fresh(), "Bricks", next);
  EXPECT_EQ(Materials::bricks_cache_size(), 1);
  EXPECT_TRUE(Materials::bricks_cache_contains(Materials::bricks_cache_key(Color(1, 1, 1, 1), next)));
  EXPECT_FALSE(Materials::bricks_cache_contains(last));
}

TEST(Materials, GlowStaysOff) {
  engine::Environment env;
  env.glow_enabled = true;
  Materials::disable_glow(&env);
  EXPECT_FALSE(env.glow_enabled);
  // Has no expectation of its own: null has to be accepted without a crash.
  Materials::disable_glow(nullptr);
}
