/*
 * Builds light lists from hand-made records and checks which lights TileLightList keeps and which
 * screen tiles name them. build() leaves out lights that cannot light the view, numbers the others
 * in the order given and writes FLOATS_PER_LIGHT floats for each. A tile refers to lights by that
 * number, not by their owner.
 */
#include "engine/render/light_list.h"
#include "fixtures.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace render_fixtures;

namespace {

// Energy stays at its default, which the cases below count as lit. Tests that need a spot or a
// directional light change the kind afterwards.
LightRecord lamp(quint64 owner, const vec3& at, float range = 2.0f) {
  LightRecord l;
  l.owner = owner;
  l.kind = LightRecord::Kind::Omni;
  l.visible = true;
  l.position = at;
  l.range = range;
  return l;
}

// light is the index within the list, so lights that build() left out have none.
bool lights_tile(const TileLightList& list, int x, int y, int light) {
  for (int i : list.lights_of_tile(x, y)) {
    if (i == light) return true;
  }
  return false;
}

}  // namespace

TEST(TileLightList, OnlyLightsThatReachTheViewAreListed) {
  const FrameView view = view_from(vec3(0.0f), mat3(1.0f), 4000.0f, 640, 360);
  struct Case {
    const char* what;
    LightRecord light;
    bool listed;
  };
  LightRecord hidden = lamp(1, vec3(0, 0, -10));
  hidden.visible = false;
  LightRecord dark = lamp(1, vec3(0, 0, -10));
  dark.energy = 0.0f;
  LightRecord no_range = lamp(1, vec3(0, 0, -10), 0.0f);
  LightRecord sunlight = lamp(1, vec3(0, 0, -10));
  sunlight.kind = LightRecord::Kind::Directional;
  LightRecord freed = lamp(0, vec3(0, 0, -10));
  LightRecord spot = lamp(1, vec3(0, 0, -10));
  spot.kind = LightRecord::Kind::Spot;
  // Reach counts as a sphere: from z = 1 a range of 3 extends to z = -2, in front of the camera,
  // while from z = 10 a range of 2 ends at z = 8, still behind it.
  const Case cases[] = {
      {"ahead", lamp(1, vec3(0, 0, -10)), true},
      {"spot ahead", spot, true},
      {"behind, out of reach", lamp(1, vec3(0, 0, 10)), false},
      {"behind, reaching into the view", lamp(1, vec3(0, 0, 1), 3.0f), true},
      {"hidden", hidden, false},
      {"without energy", dark, false},
      {"without range", no_range, false},
      {"directional (shaded apart)", sunlight, false},
      {"a freed slot", freed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TileLightList list;
    list.build({c.light}, view);
    EXPECT_EQ(list.count(), c.listed ? 1 : 0);
    // The tables the shader reads are never empty.
    EXPECT_GE(list.light_data().size(), size_t(TileLightList::FLOATS_PER_LIGHT));
    // The index table comes in whole rows of INDEX_WIDTH, even with one light or none.
    EXPECT_EQ(list.light_index().size() % TileLightList::INDEX_WIDTH, 0u);
  }
}

TEST(TileLightList, EachTileListsTheLightsOverIt) {
  const FrameView view = view_from(vec3(0.0f), mat3(1.0f), 4000.0f, 640, 360);
  TileLightList list;
  // 0: small, in the middle; 1: small, towards the top left; 2: around the camera.
  list.build({lamp(10, vec3(0, 0, -20), 1.0f), lamp(11, vec3(-12, 5, -20), 1.0f), lamp(12, vec3(0, 0, -1), 5.0f)}, view);
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list.owner(0), 10u);
  EXPECT_EQ(list.owner(2), 12u);
  ASSERT_EQ(list.tiles_x(), 20);
  ASSERT_EQ(list.tiles_y(), 12);  // 360 / 32, rounded up
  const int mid_x = 10, mid_y = 6;
  // Tiles count from the bottom left.
  const vec4 clip = view.view_proj * vec4(-12, 5, -20, 1);
  // Dividing by w gives -1 to 1 across the screen, then come the share of the width, the pixel and
  // the tile. An x of -0.5 would be a share of 0.25, pixel 160 and tile 5.
  const int tl_x = int((clip.x / clip.w * 0.5f + 0.5f) * 640) / TileLightList::TILE;
  const int tl_y = int((clip.y / clip.w * 0.5f + 0.5f) * 360) / TileLightList::TILE;
  struct Case {
    int x, y;
    bool l0, l1, l2;
  };
  // The camera is 1 away from light 2, well inside its range of 5, so even the corner tiles list
  // it. Lights 0 and 1 have a radius of 1 at a distance of 20 or more and cover a small patch
  // each.
  const Case cases[] = {
      {mid_x, mid_y, true, false, true},
      {tl_x, tl_y, false, true, true},
      {0, 0, false, false, true},
      {19, 11, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tile " << c.x << "," << c.y);
    EXPECT_EQ(lights_tile(list, c.x, c.y, 0), c.l0);
    EXPECT_EQ(lights_tile(list, c.x, c.y, 1), c.l1);
    EXPECT_EQ(lights_tile(list, c.x, c.y, 2), c.l2);
  }
  // Columns run from 0 to 19. A tile outside the grid gives an empty list.
  EXPECT_TRUE(list.lights_of_tile(-1, 0).empty());
  EXPECT_TRUE(list.lights_of_tile(20, 0).empty());
}

TEST(TileLightList, SpotLightsCarryTheirConeAndOmniLightsNone) {
  const FrameView view = view_from();
  LightRecord spot = lamp(1, vec3(0, 0, -10));
  spot.kind = LightRecord::Kind::Spot;
  // The angle counts from the axis to the edge of the cone: the cosine stored is that of 60°
  // itself, 0.5, and not that of half the angle, about 0.87.
  spot.spot_angle = 60.0f;
  spot.direction = vec3(0, -1, 0);
  TileLightList list;
  list.build({spot, lamp(2, vec3(1, 0, -10))}, view);
  ASSERT_EQ(list.count(), 2);
  const std::vector<float>& d = list.light_data();
  const int F = TileLightList::FLOATS_PER_LIGHT;
  EXPECT_FLOAT_EQ(d[9], -1.0f);        // direction y
  EXPECT_NEAR(d[11], 0.5f, 1e-6f);      // cos 60°
  // Cosines lie between -1 and 1, so -2 cannot be mistaken for a real cone.
  EXPECT_FLOAT_EQ(d[F + 11], -2.0f);    // no cone
  EXPECT_FLOAT_EQ(d[F + 0], 1.0f);      // position x
}
