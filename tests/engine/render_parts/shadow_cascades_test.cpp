/*
 * Checks how ShadowCascades cuts the view into depth slices for a sun, which boxes cast into which
 * slice, and how InstanceBatches fills its lists from that. setup() takes the sun, or null for
 * none, together with the view and has to come before reach(), which answers with one bit per
 * cascade. In a batch, lists[0] belongs to the camera and lists[c + 1] to cascade c.
 */
#include "engine/geometry/primitives.h"
#include "engine/render/instance_batches.h"
#include "engine/render/shadow_cascades.h"
#include "engine/scene/standard_material.h"
#include "fixtures.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace render_fixtures;

TEST(ShadowCascades, SplitsFollowTheSunsSettings) {
  struct Case {
    int splits;
    float max_distance;
    float camera_far;
    int count;
    std::vector<float> ends;
  };
  // The ends are fixed shares of the shadow distance: 25 and 100 % for two cascades, 10, 20, 50
  // and 100 % for four. A sun that asks for three gets two. The distance is the smaller of the
  // sun's maximum and the camera's far plane, so 100 and 40 give a first end of 4.
  const Case cases[] = {
      {1, 100.0f, 4000.0f, 1, {100.0f}},
      {2, 100.0f, 4000.0f, 2, {25.0f, 100.0f}},
      {3, 100.0f, 4000.0f, 2, {25.0f, 100.0f}},
      {4, 100.0f, 4000.0f, 4, {10.0f, 20.0f, 50.0f, 100.0f}},
      {4, 300.0f, 4000.0f, 4, {30.0f, 60.0f, 150.0f, 300.0f}},
      // Never beyond what the camera sees.
      {4, 100.0f, 40.0f, 4, {4.0f, 8.0f, 20.0f, 40.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.splits << " splits, " << c.max_distance << " m, far " << c.camera_far);
    const LightRecord s = sun(c.splits, c.max_distance);
    ShadowCascades sc;
    sc.setup(&s, view_from(vec3(0, 2, 0), mat3(1.0f), c.camera_far));
    ASSERT_TRUE(sc.on);
    ASSERT_EQ(sc.count, c.count);
    // Covers all MAX entries, because the unused ones need a value too: an end so far out that no
    // depth in a scene passes it.
    for (int i = 0; i < ShadowCascades::MAX; ++i) {
      if (i < c.count) {
        EXPECT_NEAR(sc.splits[i], c.ends[size_t(i)], 1e-3f) << "cascade " << i;
        // Each cascade has its own quarter of the atlas.
        for (int j = 0; j < i; ++j) EXPECT_NE(sc.rect[i], sc.rect[j]);
      } else {
        EXPECT_GT(sc.splits[i], 1e29f) << "unused cascade " << i;
      }
    }
  }
}

TEST(ShadowCascades, OffWithoutAShadowingSun) {
  const FrameView view = view_from();
  LightRecord no_shadow = sun(4, 100.0f);
  no_shadow.shadow = false;
  LightRecord dark = sun(4, 100.0f);
  dark.energy = 0.0f;
  const LightRecord* no_sun = nullptr;
  // A braced list needs a single element type. The addresses of the two non-const records have
  // another type than no_sun, hence the casts.
  for (const LightRecord* l : {no_sun, static_cast<const LightRecord*>(&no_shadow), static_cast<const LightRecord*>(&dark)}) {
    ShadowCascades sc;
    sc.setup(l, view);
    EXPECT_FALSE(sc.on);
    // The box is straight ahead at 4 to 6 m, where a shadowing sun would reach it.
    EXPECT_EQ(sc.reach(vec3(-1, -1, -6), vec3(1, 1, -4)), 0u);
  }
}

TEST(ShadowCascades, CastersReachTheCascadesTheyShade) {
  // The sun straight overhead; the camera 2 m up looking down -Z.
  const LightRecord s = sun(4, 100.0f, vec3(0, -1, 0));
  ShadowCascades sc;
  sc.setup(&s, view_from(vec3(0, 2, 0)));
  struct Case {
    const char* what;
    vec3 at;
    bool first, any;
  };
  // The slices end at 10, 20, 50 and 100, so z = -3 falls into the first and z = -80 into the
  // last. A caster need not be in view itself: from a height of 60 its shadow still falls into a
  // slice, whereas the block below all slices shades none, as the light travels downwards.
  const Case cases[] = {
      {"just ahead", vec3(0, 0, -3), true, true},
      {"far ahead", vec3(0, 0, -80), false, true},
      {"high above the view, between it and the sun", vec3(0, 60, -60), false, true},
      {"beyond the shadow distance", vec3(0, 0, -400), false, false},
      {"far off to the side", vec3(500, 0, -50), false, false},
      {"deep under the ground, past every slice away from the sun", vec3(0, -300, -50), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Bit 0 is the nearest cascade, and a result of 0 means the box casts into none.
    const unsigned bits = sc.reach(c.at - vec3(0.5f), c.at + vec3(0.5f));
    EXPECT_EQ((bits & 1u) != 0, c.first);
    EXPECT_EQ(bits != 0, c.any);
  }
}

TEST(ShadowCascades, BatchesDrawOnlyTheCastersEachCascadeSees) {
  const LightRecord s = sun(4, 100.0f, vec3(0, -1, 0));
  const FrameView view = view_from(vec3(0, 2, 0));
  ShadowCascades sc;
  sc.setup(&s, view);
  const MeshPtr mesh = Primitives::box();
  const MaterialPtr mat = StandardMaterial::create();
  std::vector<MeshRecord> records = {
      block(1, mesh, mat, vec3(0, 0, -3)),     // seen, casts into the first slice
      block(2, mesh, mat, vec3(0, 0, -400)),   // seen, beyond the shadow distance
      block(3, mesh, mat, vec3(500, 0, -50)),  // neither
      block(4, mesh, mat, vec3(0, 0, -4)),     // seen, but casts no shadow
  };
  // Set before the first update, so the revision can stay as it is.
  records[3].cast_shadow = false;
  InstanceBatches batches;
  batches.update(1, records, view, sc);
  ASSERT_EQ(batches.stats().batches, 1);
  const Batch& b = batches.batches()[0];
  EXPECT_EQ(batches.lists_in_use(b), 1 + 4);
  // Blocks 1, 2 and 4. Casting no shadow does not keep block 4 from the camera.
  EXPECT_EQ(b.lists[0].count, 3);
  EXPECT_EQ(batches.stats().culled, 1);
  EXPECT_EQ(b.lists[1].count, 1);  // the first cascade: block 1 only
  int cast = 0;
  for (int c = 1; c <= 4; ++c) cast += b.lists[c].count;
  // Block 1 may reach more than one cascade, so the sum has a lower bound and no exact value.
  EXPECT_GE(cast, 1);
  for (int c = 1; c <= 4; ++c) {
    for (int k = 0; k < b.lists[c].count; ++k) {
      // Only block 1 (at z = -3) casts anywhere.
      EXPECT_FLOAT_EQ(b.lists[c].data[size_t(k) * INSTANCE_FLOATS + 11], -3.0f) << "cascade " << c - 1;
    }
  }
}
