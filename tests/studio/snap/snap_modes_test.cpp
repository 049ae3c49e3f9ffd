/*
 * Checks the snapping rules of SnapModes in two halves. The settings half covers the switches,
 * which live in static state, are read from a file on first use and are written back when set; its
 * fixture therefore deletes the file and unloads the state around each test. The rest covers
 * geometry, where neighbour boxes and a candidate position, size or rotation go in and the pulled
 * value comes out, or the input itself when nothing is near enough. Those tests pass in everything
 * they need, so they use no fixture.
 */
#include "studio/viewport/snap_modes.h"

#include "engine/core/config_file.h"
#include "engine/core/file_util.h"
#include "engine/core/variant_util.h"
#include "engine/geometry/primitives.h"
#include "engine/scene/mesh_node.h"
#include "support/test_util.h"

#include <QFile>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

using engine::vec3;

SnapNeighbor box_at(const vec3& position, const vec3& half, const QString& shape = QStringLiteral("Cube")) {
  SnapNeighbor n;
  n.position = position;
  n.half = half;
  n.shape = shape;
  return n;
}

// Takes degrees and stores radians, as the rotation field holds. Y stays 0, since only the tilts
// about X and Z matter to the slope tests.
SnapNeighbor tilted(double x_deg, double z_deg = 0.0) {
  SnapNeighbor n;
  n.rotation = vec3(float(x_deg * M_PI / 180.0), 0.0f, float(z_deg * M_PI / 180.0));
  return n;
}

double deg(float rad) { return double(rad) * 180.0 / M_PI; }

class SnapSettings : public ::testing::Test {
protected:
  void SetUp() override {
    QFile::remove(SnapModes::settings_path());
    // Deleting the file is not enough: without the unload, the switches read or set by an earlier
    // test would still hold.
    SnapModes::unload();
  }
  void TearDown() override {
    QFile::remove(SnapModes::settings_path());
    SnapModes::unload();
  }
  // A failed ASSERT here leaves only this helper, not the calling test, but it still marks the
  // test as failed.
  static void write_file(const QString& text) {
    ASSERT_TRUE(engine::write_file_atomic(SnapModes::settings_path(), text.toUtf8()));
  }
  static engine::ConfigFile read_file() {
    engine::ConfigFile cfg;
    EXPECT_EQ(cfg.load(SnapModes::settings_path()), engine::ConfigFile::LoadResult::Ok);
    return cfg;
  }
};

}  // namespace

// --- switches and the file

TEST_F(SnapSettings, StartValuesFollowTheFileAndTheMasterSwitch) {
  // The second row shows that the master switch rules the modes: edge and slope are on in the
  // file, yet read as off because the master is off. The last row shows that a file that fails to
  // parse gives the same values as no file.
  struct Case {
    const char* file;  // nullptr: no file
    bool master, edge, slope, length;
  } cases[] = {
      {nullptr, true, true, false, false},
      {"[snap]\nsnap_to_objects_v2=false\nedge_enabled_v2=true\nslope_enabled_v2=true\n", false, false, false, false},
      {"[snap]\nslope_enabled_v2=true\nlength_enabled_v2=true\n", true, true, true, true},
      // The old keys are written but never read.
      {"[snap]\nedge_enabled=false\nslope_enabled=true\n", true, true, false, false},
      {"not a config file [[[", true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "(no file)");
    QFile::remove(SnapModes::settings_path());
    if (c.file) write_file(QString::fromUtf8(c.file));
    // The unload must come after the file is in place and before the first query, since that query
    // triggers the load.
    SnapModes::unload();
    EXPECT_EQ(SnapModes::is_snap_to_objects(), c.master);
    EXPECT_EQ(SnapModes::get_mode("edge"), c.edge);
    EXPECT_EQ(SnapModes::get_mode("slope"), c.slope);
    EXPECT_EQ(SnapModes::get_mode("length"), c.length);
    // There is no grid switch, so an unknown mode reads as off.
    EXPECT_FALSE(SnapModes::get_mode("grid"));
  }
}

TEST_F(SnapSettings, LoadHappensOncePerRun) {
  // This first query does the load, so the file written next goes unnoticed until an unload.
  EXPECT_TRUE(SnapModes::get_mode("edge"));
  write_file("[snap]\nsnap_to_objects_v2=false\n");
  EXPECT_TRUE(SnapModes::get_mode("edge"));
  EXPECT_TRUE(SnapModes::is_snap_to_objects());
}

TEST_F(SnapSettings, MasterSwitchStoresItsKeysAndKeepsTheRestOfTheFile) {
  write_file("[general]\nui_scale=1.5\neditor_theme=\"light\"\n[snap]\nother=3\n");
  SnapModes::set_snap_to_objects(true);
  // Turning the master on also turns on all three modes, but for slope and length only for this
  // run, as the missing keys below show.
  EXPECT_TRUE(SnapModes::slope_enabled && SnapModes::length_enabled && SnapModes::edge_enabled);

  engine::ConfigFile cfg = read_file();
  EXPECT_EQ(cfg.get_value("general", "ui_scale").toDouble(), 1.5);
  EXPECT_EQ(cfg.get_value("general", "editor_theme").toString(), "light");
  EXPECT_EQ(cfg.get_value("snap", "other").toInt(), 3);
  for (const char* key : {"snap_to_objects_enabled", "snap_to_objects_v2", "slope_enabled", "edge_enabled",
                          "edge_enabled_v2", "length_enabled"}) {
    EXPECT_TRUE(cfg.get_value("snap", key).toBool()) << key;
  }
  // Slope and length are saved under their old keys alone. Start-up reads only the _v2 keys, so
  // these two fall back to off in the next run.
  EXPECT_FALSE(cfg.has_section_key("snap", "slope_enabled_v2"));
  EXPECT_FALSE(cfg.has_section_key("snap", "length_enabled_v2"));

  // The next run: master and edge on, slope and length off again.
  SnapModes::unload();
  EXPECT_TRUE(SnapModes::get_mode("edge"));
  EXPECT_FALSE(SnapModes::get_mode("slope"));
  EXPECT_FALSE(SnapModes::get_mode("length"));

  // Off stays off across runs.
  SnapModes::set_snap_to_objects(false);
  SnapModes::unload();
  EXPECT_FALSE(SnapModes::is_snap_to_objects());
  EXPECT_FALSE(SnapModes::get_mode("edge"));
}

TEST_F(SnapSettings, SingleModesStoreTheirOwnTwoKeys) {
  SnapModes::set_mode("slope", true);
  SnapModes::set_mode("grid", true);  // no switch, but stored
  EXPECT_TRUE(SnapModes::slope_enabled);
  engine::ConfigFile cfg = read_file();
  // The exact key list proves that setting one mode writes neither the master nor the other modes.
  EXPECT_EQ(cfg.get_section_keys("snap"),
            QStringList({"slope_enabled", "slope_enabled_v2", "grid_enabled", "grid_enabled_v2"}));
  SnapModes::unload();
  // The master key was not stored, so it takes its start value, on, and lets the saved slope
  // through.
  EXPECT_TRUE(SnapModes::get_mode("slope"));
}

TEST_F(SnapSettings, AFileThatDoesNotParseIsLeftAsItIs) {
  const QByteArray text = "this is [not a config\n{{{";
  write_file(QString::fromUtf8(text));
  SnapModes::set_snap_to_objects(false);
  EXPECT_FALSE(SnapModes::is_snap_to_objects());  // holds for the run
  QFile f(SnapModes::settings_path());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Compared byte for byte: saving over an unreadable file would destroy whatever the user had in
  // it.
  EXPECT_EQ(f.readAll(), text);
}

// --- neighbour records

TEST(SnapNeighbors, MissingFieldsAreZeroAndNonRecordsAreSkipped) {
  const QVariantList list{QVariantMap{{"position", engine::vec3_to_variant(vec3(1, 2, 3))}}, QVariant(5),
                          QStringLiteral("x"), QVariantMap{{"shape", "Sphere"}}};
  const SnapNeighbors n = SnapNeighbor::list_from_variants(list);
  // Two of the four entries are not maps. The survivors close up, so n[1] is the fourth entry and
  // indexes do not match the input list.
  ASSERT_EQ(n.size(), 2u);
  EXPECT_EQ(n[0].position, vec3(1, 2, 3));
  EXPECT_EQ(n[0].half, vec3(0.0f));
  EXPECT_EQ(n[0].rotation, vec3(0.0f));
  // A missing shape becomes a cube rather than an empty name, so such a record counts as box-like.
  EXPECT_EQ(n[0].shape, "Cube");
  EXPECT_EQ(n[1].shape, "Sphere");
  EXPECT_EQ(n[1].position, vec3(0.0f));
}

TEST(SnapNeighbors, WorldHalfEnclosesTheTurnedScaledBlock) {
  auto mesh = engine::Primitives::box(vec3(1.0f));
  // In the first row the side of length 2 turns from X to Z, so the half sizes are 0.5, 0.5 and 1.
  // At 45 degrees a unit cube reaches 0.5 * cos 45 + 0.5 * sin 45 = 0.7071 on X and Z.
  struct Case {
    vec3 scale, euler_deg, mesh_size, want;
  } cases[] = {
      {{2, 1, 1}, {0, 90, 0}, {1, 1, 1}, {0.5f, 0.5f, 1.0f}},
      {{2, 1, 1}, {0, 0, 0}, {1, 1, 1}, {1.0f, 0.5f, 0.5f}},
      {{1, 1, 1}, {0, 45, 0}, {1, 1, 1}, {0.7071f, 0.5f, 0.7071f}},
      {{1, 1, 1}, {0, 0, 0}, {2, 4, 6}, {1.0f, 2.0f, 3.0f}},
      {{3, 3, 3}, {0, 0, 0}, {0, 0, 0}, {1.5f, 1.5f, 1.5f}},  // no mesh: a unit box
  };
  for (const Case& c : cases) {
    engine::MeshNode block;
    // A zero size in the table leaves the node without a mesh.
    if (c.mesh_size != vec3(0.0f)) block.set_mesh(engine::Primitives::box(c.mesh_size));
    block.set_rotation(c.euler_deg * float(M_PI / 180.0));
    block.set_scale(c.scale);
    const vec3 h = SnapModes::world_half(&block);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(h[i], c.want[i], 1e-4) << i;
  }
  EXPECT_EQ(SnapModes::world_half(nullptr), vec3(0.0f));
}

// --- pulls

TEST(SnapPulls, EdgeTakesTheNearestFaceStrictlyInsideTheTolerance) {
  // The wall's X faces are at -1 and 1 and the moving half is 0.5, so the centres that line up are
  // -1.5 and 1.5 outside and -0.5 and 0.5 inside.
  const SnapNeighbors wall{box_at({0, 0, 0}, {1, 1, 1})};
  const vec3 half(0.5f);
  struct Case {
    double x, tol, want;
  } cases[] = {
      {1.9, 0.25, 1.9},   // nearest centre 1.5 is 0.4 away
      {1.7, 0.25, 1.5},   // lying flush against the +X face
      {1.75, 0.25, 1.75}, // exactly tol away: not taken
      {0.6, 0.25, 0.5},   // aligned with the +X face from inside
      {-1.4, 0.25, -1.5}, // flush against the -X face
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(SnapModes::snap_edge(vec3(float(c.x), 0, 0), half, 0, wall, c.tol), c.want, 1e-6) << c.x;
  }
  // Far on Y: never pulls X or Z.
  EXPECT_NEAR(SnapModes::snap_edge(vec3(1.7f, 2.0f, 0), half, 0, wall, 0.25), 1.7, 1e-6);
  // The axis argument counts 0 for X and 2 for Z. At height 2 the block's bottom is at 1.5, half a
  // metre above the wall's top, so the two are not side by side.
  EXPECT_NEAR(SnapModes::snap_edge(vec3(0, 2.0f, 1.7f), half, 2, wall, 0.25), 1.7, 1e-6);
  // Any shape counts on the drag axis; among equal distances the first tried wins.
  const SnapNeighbors two{box_at({0, 0, 0}, {0.5f, 0.5f, 0.5f}, "Sphere"), box_at({2, 0, 0}, {0.5f, 0.5f, 0.5f})};
  // The gap between the two neighbours runs from 0.5 to 1.5, just the block's width, so both faces
  // ask for centre 1.0.
  EXPECT_NEAR(SnapModes::snap_edge(vec3(1.0f, 0, 0), half, 0, two, 0.25), 1.0, 1e-6);
  EXPECT_NEAR(SnapModes::snap_edge(vec3(1.1f, 0, 0), half, 0, two, 0.25), 1.0, 1e-6);
}

TEST(SnapPulls, VerticalRestsOnOrHangsUnderBoxLikeNeighbours) {
  const vec3 half(0.5f);
  const SnapNeighbors floor{box_at({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f})};  // top at 1.0
  // Resting on the top at 1.0 puts the centre at 1.5, and hanging under the bottom at 0.0 puts it
  // at -0.5. Both candidates are 0.1 off, while 1.9 is 0.4 off and stays.
  EXPECT_NEAR(SnapModes::snap_vertical(vec3(0, 1.6f, 0), half, floor, 0.25), 1.5, 1e-6);
  EXPECT_NEAR(SnapModes::snap_vertical(vec3(0, -0.4f, 0), half, floor, 0.25), -0.5, 1e-6);
  EXPECT_NEAR(SnapModes::snap_vertical(vec3(0, 1.9f, 0), half, floor, 0.25), 1.9, 1e-6);
  EXPECT_NEAR(SnapModes::snap_vertical(vec3(3, 1.6f, 0), half, floor, 0.25), 1.6, 1e-6);  // far on X
  const SnapNeighbors ball{box_at({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, "Sphere")};
  // The same position over a sphere is not pulled, because its box top is no flat face to rest on.
  EXPECT_NEAR(SnapModes::snap_vertical(vec3(0, 1.6f, 0), half, ball, 0.25), 1.6, 1e-6);
}

TEST(SnapPulls, AvoidInsideLiftsOntoTheHighestBoxReached) {
  const vec3 half(0.5f);
  const SnapNeighbors floor{box_at({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f})};  // top 1.0, bottom 0.0
  // Unlike the pulls, this takes no tolerance: the first row is lifted by 0.3. At x 0.985 the
  // boxes share only 0.015, which counts as lying beside each other. In the stack the tops are 1.0
  // and 1.4, and the higher one gives 1.4 + 0.5 = 1.9.
  struct Case {
    const char* what;
    vec3 candidate;
    QString moving;
    SnapNeighbors others;
    double want;
  } cases[] = {
      {"bottom 0.3 below the top", {0.2f, 1.2f, 0}, "Cube", floor, 1.5},
      {"sideways overlap under 2 cm", {0.985f, 1.2f, 0}, "Cube", floor, 1.2},
      {"wholly below", {0, -0.6f, 0}, "Cube", floor, -0.6},
      {"moving sphere", {0.2f, 1.2f, 0}, "Sphere", floor, 1.2},
      {"onto a sphere", {0.2f, 1.2f, 0}, "Cube", {box_at({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, "Wedge")}, 1.2},
      {"resting already", {0, 1.5f, 0}, "Cube", floor, 1.5},
      {"stack: the highest", {0, 1.2f, 0}, "SpawnBlock",
       {box_at({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}), box_at({0.3f, 0.9f, 0}, {0.5f, 0.5f, 0.5f})}, 1.9},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(SnapModes::avoid_inside(c.candidate, half, c.others, c.moving), c.want, 1e-5) << c.what;
  }
}

TEST(SnapPulls, LengthMatchesSizesStrictlyInsideTheTolerance) {
  // Neighbours store half sizes, so 0.525 stands for a length of 1.05. The zero-size row lies
  // within the tolerance, 0.03 away, but taking it would shrink the block to nothing.
  struct Case {
    const char* what;
    float size, other_half;
    double want;
  } cases[] = {
      {"0.06 away: not taken", 1.0f, 0.53f, 1.0},
      {"0.05 away: taken", 1.0f, 0.525f, 1.05},
      {"beyond", 1.0f, 0.7f, 1.0},
      {"zero size skipped", 0.03f, 0.0f, 0.03},
  };
  for (const Case& c : cases) {
    const SnapNeighbors others{box_at({}, {c.other_half, 0, 0})};
    EXPECT_NEAR(SnapModes::snap_length(vec3(c.size, 1, 1), 0, others, 0.06), c.want, 1e-6) << c.what;
  }
}

TEST(SnapPulls, SlopeCopiesOneTiltWithinTheAngleTolerance) {
  // Here a difference of exactly the tolerance is taken, unlike with edges. Only one axis is
  // copied: in the "X first" row Z stays at 11 although 12 is a degree away. The -179 and 179 row
  // stays put even though the two are only 2 degrees apart on the circle.
  struct Case {
    const char* what;
    SnapNeighbor other;
    vec3 own_deg;
    vec3 want_deg;
  } cases[] = {
      {"26 to 30 about X", tilted(30), {26, 10, 0}, {30, 10, 0}},
      {"23 stays", tilted(30), {23, 0, 0}, {23, 0, 0}},
      {"exactly 6 away", tilted(30), {24, 0, 0}, {30, 0, 0}},
      {"0.5 degree tilt ignored", tilted(0.5), {3, 0, 0}, {3, 0, 0}},
      {"-179 against 179", tilted(-179), {179, 0, 0}, {179, 0, 0}},
      {"Z when X is flat", tilted(0, 12), {0, 0, 9}, {0, 0, 12}},
      {"X first", tilted(10, 12), {8, 0, 11}, {10, 0, 11}},
      {"wrapped: 370 is 10", tilted(10), {370, 0, 0}, {10, 0, 0}},
  };
  for (const Case& c : cases) {
    const vec3 got = SnapModes::snap_slope_rotation(c.own_deg * float(M_PI / 180.0), c.other, 6.0);
    for (int i = 0; i < 3; ++i) {
      double want = c.want_deg[i];
      if (c.want_deg == c.own_deg) want = c.own_deg[i];  // unchanged means the very input
      EXPECT_NEAR(deg(got[i]), want, 1e-4) << c.what << " axis " << i;
    }
  }
  const vec3 own(0.1f, 0.2f, 0.3f);
  // With no neighbour the input comes back untouched, so exact equality can be asked for.
  EXPECT_EQ(SnapModes::snap_slope_rotation(own, std::nullopt, 6.0), own);
}
