/*
 * Checks the boxes drawn around selected blocks, first the bar geometry alone and then the drawer
 * inside a hub. A selection is turned into a frame, an unscaled turn plus a size, and each frame
 * is shown as a node under the hub with twelve bars. On later frames the drawer measures again
 * only for blocks the hub's edits have told about, while bar thickness follows the camera. The
 * tests therefore change something, pump a frame and then look at the node, the frame and the
 * measurement counter.
 */
#include "studio/viewport/outline_selection.h"

#include "editor_model/file_interactions.h"
#include "editor_model/undo_history.h"
#include "engine/core/file_util.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "studio/hub/selection_fixture.h"
#include "support/console_capture.h"

#include <QFile>
#include <cmath>
#include <limits>

namespace {

using engine::vec3;

struct ThicknessCase {
  const char* name;
  bool with_camera;
  float distance;
  float min_side;
  float expected;
};

// At 10 m with a 70 degree field of view and 900 px, one pixel covers 2 * 10 * tan(35°) / 900 =
// 0.01556 m, and 1.4 of them make 0.0218. A quarter of the shortest side caps that, so a 0.05 m
// side gives 0.0125. At 0.2 m the sum is only 0.0004, and the floor of 0.0015 holds.
TEST(OutlineBarsTest, ThicknessKeepsAboutOnePointFourPixelsWithinItsClamps) {
  engine::Camera3D cam;  // never shown in a view: the 900 px fallback
  cam.set_fov(70.0f);
  for (const ThicknessCase& c : std::initializer_list<ThicknessCase>{
           {"1 m cube at 10 m", true, 10.0f, 1.0f, 0.0218f},
           {"0.05 m side at 10 m: quarter of the side", true, 10.0f, 0.05f, 0.0125f},
           {"1 m cube at 0.2 m: floor", true, 0.2f, 1.0f, 0.0015f},
           {"no camera, 1 m cube: cap", false, 0.0f, 1.0f, 0.03f},
           {"no camera, 0.05 m side: floor", false, 0.0f, 0.05f, 0.004f},
       }) {
    cam.set_position(vec3(0.0f, 0.0f, c.distance));
    const float t = outline_box::bar_thickness(c.min_side, c.with_camera ? &cam : nullptr, vec3(0.0f));
    // The slack is just over half of the last digit in the table, so the rounded expectations pass
    // and a wrong clamp does not.
    EXPECT_NEAR(t, c.expected, 0.00006f) << c.name;
  }
  // A real view's height counts instead of the fallback.
  cam.set_position(vec3(0.0f, 0.0f, 10.0f));
  // Half the pixels over the same view make each pixel cover twice as much, so the thickness
  // doubles from 0.0218 to 0.0436.
  cam.set_viewport_size(engine::vec2(900.0f, 450.0f));
  EXPECT_NEAR(outline_box::bar_thickness(1.0f, &cam, vec3(0.0f)), 0.0436f, 0.0001f);
}

TEST(OutlineBarsTest, TwelveBarsCloseTheBoxCornersWithHalfAThicknessOverrun) {
  const vec3 size(2.0f, 1.0f, 3.0f);
  const float t = 0.1f;
  vec3 lo(1e9f), hi(-1e9f);
  int per_axis[3] = {0, 0, 0};
  for (int i = 0; i < 12; ++i) {
    const outline_box::Bar bar = outline_box::bar_for_edge(i, size, t);
    const int axis = outline_box::edge_axis(outline_box::CORNERS[size_t(outline_box::EDGES[size_t(i)][0])],
                                            outline_box::CORNERS[size_t(outline_box::EDGES[size_t(i)][1])]);
    ++per_axis[axis];
    // Each bar is longer than its edge by one thickness, half at either end, so that three bars
    // meeting at a corner fill it. With X = 2 and t = 0.1 the bar is 2.1 long and reaches from
    // -1.05 to 1.05.
    EXPECT_FLOAT_EQ(bar.size[axis], size[axis] + t) << i;
    EXPECT_FLOAT_EQ(bar.size[(axis + 1) % 3], t) << i;
    EXPECT_FLOAT_EQ(bar.size[(axis + 2) % 3], t) << i;
    // Each bar lies on an edge of the box: centred on it along its axis.
    EXPECT_FLOAT_EQ(bar.position[axis], 0.0f) << i;
    lo = glm::min(lo, bar.position - bar.size * 0.5f);
    hi = glm::max(hi, bar.position + bar.size * 0.5f);
  }
  EXPECT_EQ(per_axis[0], 4);
  EXPECT_EQ(per_axis[1], 4);
  EXPECT_EQ(per_axis[2], 4);
  EXPECT_TRUE(engine::is_equal_approx(lo, -(size + t) * 0.5f));
  EXPECT_TRUE(engine::is_equal_approx(hi, (size + t) * 0.5f));
}

// Corners of a block's mesh box in world space.
std::vector<vec3> corners_of(const engine::MeshNode* b) {
  std::vector<vec3> out;
  for (int i = 0; i < 8; ++i) out.push_back(b->global_transform().xform(outline_box::CORNERS[size_t(i)]));
  return out;
}

// The transpose undoes the turn only while the frame's basis is orthonormal, so a scaled basis
// would give wrong answers here. The small slack lets corners that lie exactly on the faces count
// as inside.
bool holds(const OutlineFrame& f, const vec3& world) {
  const vec3 local = glm::transpose(f.xf.basis) * (world - f.xf.origin);
  return glm::all(glm::lessThanEqual(glm::abs(local), f.size * 0.5f + 1e-4f));
}

// A hub with its own outline drawer and a loaded world.
class OutlineTest : public HubTest {
protected:
  void SetUp() override {
    HubTest::SetUp();
    enter();
    zvtest::pump_frames(1);
    sel = qobject_cast<Selection*>(hub->get_selection());
    ASSERT_NE(sel, nullptr);
  }
  // The undo history is static and would carry its steps into the next test. It is cleared while
  // the hub still stands.
  void TearDown() override {
    UndoHistory::clear();
    HubTest::TearDown();
  }
  // The frame after loading lets the hub settle on the new world before a test looks up blocks by
  // id.
  void load(const QVariantList& blocks, const QVariantList& entities = {}) {
    ASSERT_TRUE(pm->load_project(write_project("outline.zvproj", {{"blocks", blocks}, {"entities", entities}})));
    zvtest::pump_frames(1);
  }
  engine::MeshNode* b(const char* id) const { return hub->get_game_main()->get_block_by_id(QString::fromLatin1(id)); }
  // The index is not checked, so a test has to assert the outline count before it asks for a node.
  engine::Node3D* node(int i = 0) const { return sel->outlines[size_t(i)].node.data(); }
  // Counts by name among the hub's direct children, not by the drawer's own list, so strays that
  // the drawer does not hold are found as well.
  int outline_children() const {
    int n = 0;
    for (engine::Node* c : hub->children()) n += c->name().startsWith(QLatin1String("Outline")) ? 1 : 0;
    return n;
  }
  Selection* sel = nullptr;
};

TEST_F(OutlineTest, OneBlockIsOutlinedByABoxTurnedAndScaledWithItDrawnOverEverything) {
  load({cube("a", 2, 1, -3, "", 2.0)});
  b("a")->set_rotation(vec3(0.0f, engine::deg_to_rad(30.0f), 0.0f));
  zvtest::ConsoleCapture console;
  sel->on_selection_changed("a");
  EXPECT_TRUE(console.has("🟦 Selection: block found -> a pos="));
  ASSERT_EQ(sel->get_outline_count(), 1);
  EXPECT_EQ(node()->name(), "OutlineMesh");
  EXPECT_EQ(node()->parent_node(), hub);
  EXPECT_EQ(hub->outline_mesh.data(), node());
  EXPECT_TRUE(node()->is_visible());
  EXPECT_TRUE(engine::is_equal_approx(node()->global_position(), vec3(2, 1, -3)));
  const engine::mat3 turned = engine::orthonormalized(b("a")->global_transform().basis);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(engine::is_equal_approx(node()->global_transform().basis[i], turned[i])) << i;
  // The block's scale of 2 goes into the frame's size while the node's basis stays a pure turn.
  // Left in both places, it would count twice.
  EXPECT_TRUE(engine::is_equal_approx(sel->outlines[0].frame.size, vec3(2.0f), 1e-4f));
  for (const vec3& c : corners_of(b("a"))) EXPECT_TRUE(holds(sel->outlines[0].frame, c));
  ASSERT_EQ(node()->child_count(), 12);
  auto* bar = qobject_cast<engine::MeshNode*>(node()->child(0));
  ASSERT_NE(bar, nullptr);
  auto* mat = dynamic_cast<engine::StandardMaterial*>(bar->material_override().get());
  ASSERT_NE(mat, nullptr);
  EXPECT_TRUE(mat->no_depth_test());
  EXPECT_TRUE(mat->is_transparent());
  EXPECT_EQ(mat->shading_mode(), engine::StandardMaterial::ShadingMode::Unshaded);
  EXPECT_EQ(mat->render_priority(), 20);
  EXPECT_EQ(mat->albedo_color(), engine::Color(1.0f, 0.85f, 0.25f, 1.0f));
  // Each bar has a material of its own.
  EXPECT_NE(qobject_cast<engine::MeshNode*>(node()->child(1))->material_override(), bar->material_override());
}

TEST_F(OutlineTest, AGroupIsBoxedInItsReferenceBlocksTurnAroundEveryMemberCorner) {
  load({cube("a", 0, 1, 0), cube("b", 3, 1, 1, "", 0.5), cube("c", -1, 2, 2)});
  const float turn = engine::deg_to_rad(30.0f);
  for (const char* id : {"a", "b", "c"}) b(id)->set_rotation(vec3(0.0f, turn, 0.0f));
  // The second argument names the block whose turn the box takes, and the empty third one means
  // that no ready frame is given, so the box must be measured.
  sel->select_blocks_unified({b("a"), b("b"), b("c")}, b("a"), std::nullopt);
  ASSERT_EQ(sel->get_outline_count(), 1);
  const OutlineFrame& f = sel->outlines[0].frame;
  EXPECT_TRUE(engine::is_equal_approx(f.xf.basis[0], engine::orthonormalized(b("a")->global_transform().basis)[0]));
  for (const char* id : {"a", "b", "c"}) {
    for (const vec3& c : corners_of(b(id))) EXPECT_TRUE(holds(f, c)) << id;
  }
  // Without a reference the box lies along the world axes.
  const std::optional<OutlineFrame> world_axes = sel->frame_from_blocks({b("a")}, nullptr);
  ASSERT_TRUE(world_axes.has_value());
  EXPECT_TRUE(world_axes->xf.basis == engine::mat3(1.0f));
  // A unit cube turned by 30 degrees spans cos 30° + sin 30° = 0.866 + 0.5 = 1.366 along the
  // world's X axis.
  EXPECT_NEAR(world_axes->size.x, std::cos(turn) + std::sin(turn), 1e-4f);
}

TEST_F(OutlineTest, FramesSkipWhatCannotBeMeasured) {
  load({cube("a", 0, 1, 0), cube("b", 4, 1, 0)});
  EXPECT_FALSE(sel->frame_from_blocks({}, nullptr).has_value());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A NaN position spoils all the corners of b but leaves its basis intact. So b can still give
  // the box its turn while only a is measured, and b measured alone gives no frame at all.
  b("b")->set_position(vec3(nan, 1.0f, 0.0f));
  const std::optional<OutlineFrame> f = sel->frame_from_blocks({b("a"), b("b")}, b("b"));
  ASSERT_TRUE(f.has_value());
  EXPECT_TRUE(engine::is_equal_approx(f->size, vec3(1.0f)));   // b's corners left out
  EXPECT_TRUE(f->xf.basis == engine::mat3(1.0f));               // b's basis is fine, a turn of none
  EXPECT_FALSE(sel->frame_from_blocks({b("b")}, nullptr).has_value());
  // A squashed reference gives no usable basis: world axes.
  b("a")->set_scale(vec3(0.0f, 1.0f, 1.0f));
  EXPECT_TRUE(sel->frame_from_blocks({b("a")}, b("a"))->xf.basis == engine::mat3(1.0f));
}

TEST_F(OutlineTest, AGivenFrameStandsUntilTheDoorTellsAChangeOfItsBlocks) {
  load({cube("a", 0, 1, 0), cube("b", 3, 1, 0)});
  // This frame lies far from both blocks and fits neither, so it is easy to tell whether the box
  // still shows it or has been measured anew.
  const OutlineFrame given{engine::Transform3D(engine::mat3(1.0f), vec3(10, 10, 10)), vec3(7.0f)};
  const struct {
    const char* trigger;
    std::function<void()> change;
    vec3 center;
    float width;
  } cases[] = {
      {"a write below the door", [&] { hub->get_game_main()->save_block_to_json(b("a")); }, vec3(1.5f, 1.0f, 0.0f), 4.0f},
      {"a drag under way",
       [&] {
         b("a")->set_position(vec3(-1, 1, 0));
         hub->edits().tell_moving({b("a")});
       },
       vec3(1.0f, 1.0f, 0.0f), 5.0f},
  };
  for (const auto& c : cases) {
    // Selecting again hands over the given frame once more, since the case before has replaced it
    // with a measured one.
    sel->select_blocks_unified({b("a"), b("b")}, nullptr, given);
    zvtest::pump_frames(3);
    EXPECT_TRUE(engine::is_equal_approx(node()->global_position(), vec3(10.0f))) << c.trigger;
    c.change();
    zvtest::pump_frames(1);
    EXPECT_TRUE(engine::is_equal_approx(node()->global_position(), c.center)) << c.trigger;
    EXPECT_TRUE(engine::is_equal_approx(sel->outlines[0].frame.size, vec3(c.width, 1.0f, 1.0f))) << c.trigger;
  }
}

TEST_F(OutlineTest, OutlinesFollowMovingBlocksAndMeasureNothingWhileAllStandsStill) {
  load({cube("a", 0, 1, 0), cube("b", 3, 1, 0), cube("c", 6, 1, 0)});
  sel->select_blocks({b("a"), b("b")});
  ASSERT_EQ(sel->get_outline_count(), 2);
  EXPECT_EQ(hub->outline_mesh.data(), node(0));
  zvtest::pump_frames(2);
  // The counter rises with each measurement, so the test compares it with this reading once
  // everything has settled. Five idle frames must add nothing.
  const int measured = sel->measurements;
  const engine::Transform3D bar_before = qobject_cast<engine::MeshNode*>(node(0)->child(0))->transform();
  zvtest::pump_frames(5);
  EXPECT_EQ(sel->measurements, measured);
  EXPECT_TRUE(qobject_cast<engine::MeshNode*>(node(0)->child(0))->transform() == bar_before);

  // A drag's progress moves the box of its block alone.
  b("b")->set_position(vec3(3, 5, 0));
  hub->edits().tell_moving({b("b")});
  zvtest::pump_frames(1);
  // Exactly one more, although two outlines are shown: telling about b must not cause a to be
  // measured again.
  EXPECT_EQ(sel->measurements, measured + 1);
  EXPECT_TRUE(engine::is_equal_approx(node(1)->global_position(), vec3(3, 5, 0)));
  // A typed position is told by id, and the box follows.
  ASSERT_TRUE(hub->edits().set_field({"b"}, BlockRecord::Y, 2.0));
  zvtest::pump_frames(1);
  EXPECT_TRUE(engine::is_equal_approx(node(1)->global_position(), vec3(3, 2, 0)));

  // A unified box follows a drag on every frame.
  sel->select_blocks_unified({b("a"), b("c")}, nullptr, std::nullopt);
  ASSERT_TRUE(hub->edits().open_step("move"));
  // The box runs from a's far face at -0.5 to x + 0.5, which makes it x + 1 wide. The last value
  // is smaller than the one before, so a box that could only grow would fail.
  for (float x : {7.0f, 8.0f, 6.0f}) {
    b("c")->set_position(vec3(x, 1, 0));
    hub->edits().tell_moving({b("c")});
    zvtest::pump_frames(1);
    EXPECT_TRUE(engine::is_equal_approx(sel->outlines[0].frame.size, vec3(x + 1.0f, 1.0f, 1.0f))) << x;
  }
  hub->edits().close_step();
}

TEST_F(OutlineTest, BarsKeepTheirScreenThicknessAsTheCameraMoves) {
  load({cube("a", 0, 1, 0)});
  auto* cam = new engine::Camera3D();
  world->add_child(cam);
  cam->set_fov(70.0f);
  cam->set_position(vec3(0, 1, 10));
  // The drawer gets its camera through the hub. Until this call the new camera is merely a node in
  // the world.
  hub->setup_camera(cam);
  sel->on_selection_changed("a");
  auto bar_thickness = [&] {
    // This reads the bar's Y scale, which is its thickness only because the first bar does not run
    // along Y.
    return qobject_cast<engine::MeshNode*>(node()->child(0))->transform().basis[1][1];
  };
  EXPECT_NEAR(bar_thickness(), 0.0218f, 0.0001f);
  cam->set_position(vec3(0, 1, 5));
  // No edit is told here. The camera alone has come closer, and half the distance needs half the
  // thickness: 0.0218 becomes 0.0109.
  zvtest::pump_frames(1);
  EXPECT_NEAR(bar_thickness(), 0.0109f, 0.0001f);
}

TEST_F(OutlineTest, ClearingAndUnknownIdsAndFreedBlocks) {
  const QString project = write_project("outline.zvproj", {{"blocks", QVariantList{cube("a", 0, 1, 0)}}});
  ASSERT_TRUE(pm->load_project(project));
  zvtest::pump_frames(1);
  hub->file_io->highlight_path = FileInteractions::project_highlight_path(project);
  sel->on_selection_changed("a");
  ASSERT_EQ(sel->get_outline_count(), 1);

  zvtest::ConsoleCapture console;
  // An unknown id is logged and otherwise ignored, so the outline of the earlier selection stays
  // up.
  sel->on_selection_changed("nope");
  EXPECT_TRUE(console.has("🟥 Selection: block NOT found -> nope (blocks=1)"));
  EXPECT_EQ(sel->get_outline_count(), 1);

  // Leftovers of earlier outlines go with the next removal.
  hub->add_child(new engine::Node3D(QStringLiteral("OutlineOld")));
  // The word and the empty id must act alike: both take the outline down, empty the hub's pointer
  // and leave "CLEAR" in the highlight file. The stray node added above goes in the first round.
  for (const char* clear : {"CLEAR", ""}) {
    sel->on_selection_changed("a");
    sel->on_selection_changed(QString::fromLatin1(clear));
    EXPECT_EQ(sel->get_outline_count(), 0) << clear;
    EXPECT_EQ(outline_children(), 0) << clear;
    EXPECT_EQ(hub->outline_mesh.data(), nullptr) << clear;
    EXPECT_EQ(hub->file_io->read_highlight(), "CLEAR") << clear;
  }

  // Leftovers that come while an outline shows, or a child renamed into one,
  // go with the next removal too.
  auto* spare = new engine::Node3D(QStringLiteral("Spare"));
  hub->add_child(spare);
  sel->on_selection_changed("a");
  // Selecting twice runs a removal in which no stray is around. The node added next must still be
  // noticed, so a sweep done once and then forgotten would fail here.
  sel->on_selection_changed("a");
  hub->add_child(new engine::Node3D(QStringLiteral("OutlineLate")));
  sel->on_selection_changed("a");
  EXPECT_EQ(outline_children(), 1);  // the drawer's own
  // This node was an ordinary child until now. The name at the time of the removal decides, so a
  // rename is enough to have it swept away with the outline.
  spare->setObjectName(QStringLiteral("OutlineSpare"));
  sel->clear_selection();
  EXPECT_EQ(outline_children(), 0);

  // An unwritable highlight file changes nothing else.
  hub->file_io->highlight_path = zvtest::temp_home() + "/no/such/dir/x.highlight.json";
  sel->on_selection_changed("a");
  sel->clear_selection();
  EXPECT_EQ(sel->get_outline_count(), 0);

  engine::MeshNode* a = b("a");
  // No frame is pumped between this call and the selections below. The drawer has to turn away a
  // block that is only queued for deletion, whether it comes alone or in a group.
  a->queue_free();
  sel->select_blocks({a});
  EXPECT_TRUE(console.has("🟥 Selection._create_outline: block invalid!"));
  EXPECT_EQ(sel->get_outline_count(), 0);
  sel->select_blocks_unified({a}, nullptr, std::nullopt);
  EXPECT_EQ(sel->get_outline_count(), 0);
}

TEST_F(OutlineTest, AComponentBoxFollowsTheBoxItsVisualReports) {
  load({cube("a", 0, 1, 0)});
  auto* visual = new engine::Node3D(QStringLiteral("Decal"));
  hub->add_child(visual);
  std::optional<OutlineFrame> reported;
  // The callback reads the local through a reference, so the test can change what the visual
  // reports later on. While it is empty, the box keeps the transform and size it was given.
  sel->editor_box_of = [&](engine::Node3D* n) { return n == visual ? reported : std::nullopt; };
  const engine::mat3 scaled = engine::basis_scaled(engine::mat3(1.0f), vec3(2.0f));
  // The basis is scaled by 2 and one side is negative on purpose. The scale is dropped and not
  // multiplied into the size, and -0.5 is taken as 0.5.
  sel->select_entity_box(engine::Transform3D(scaled, vec3(1, 2, 3)), vec3(1.0f, -0.5f, 0.03f), visual);
  ASSERT_EQ(sel->get_outline_count(), 1);
  EXPECT_TRUE(engine::is_equal_approx(node()->global_position(), vec3(1, 2, 3)));
  EXPECT_TRUE(node()->global_transform().basis == engine::mat3(1.0f));  // scale taken out
  EXPECT_TRUE(engine::is_equal_approx(sel->outlines[0].frame.size, vec3(1.0f, 0.5f, 0.03f)));

  reported = OutlineFrame{engine::Transform3D(engine::mat3(1.0f), vec3(0, 4, 0)), vec3(2.0f, 1.0f, 0.03f)};
  // Nothing is told through the edits here, as the new box is picked up by asking the callback on
  // the next frame.
  zvtest::pump_frames(1);
  EXPECT_TRUE(engine::is_equal_approx(node()->global_position(), vec3(0, 4, 0)));
  EXPECT_TRUE(engine::is_equal_approx(sel->outlines[0].frame.size, vec3(2.0f, 1.0f, 0.03f)));
  // The visual gone: the box stays where it was.
  delete visual;
  zvtest::pump_frames(1);
  EXPECT_TRUE(engine::is_equal_approx(node()->global_position(), vec3(0, 4, 0)));
}

}  // namespace
