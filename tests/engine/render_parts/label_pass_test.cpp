/*
 * Checks how LabelPass turns label records into instances and how DrawOrder merges them with
 * blended meshes. prepare() drops labels that cannot show, turns the others as their billboard
 * mode asks and appends a SortedDraw for each to the caller's list. InstanceBatches adds its
 * blended meshes to the same list, and sort_and_pack() then orders the whole and packs the
 * instances in that order. Both sources therefore have to be collected before the sort.
 */
#include "engine/geometry/primitives.h"
#include "engine/render/instance_batches.h"
#include "engine/render/label_pass.h"
#include "engine/scene/standard_material.h"
#include "fixtures.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

using namespace engine;
using namespace render_fixtures;

namespace {

// Sets what prepare() asks of a label it draws: an owner other than 0, the visible flag and an
// image with pixels. The quad is centred on the label's origin, so the drawn instance has its
// origin at the given point.
LabelRecord label(quint64 owner, const vec3& at) {
  LabelRecord l;
  l.owner = owner;
  l.visible = true;
  l.transform = Transform3D(mat3(1.0f), at);
  l.image = Image(8, 4, Color(1, 1, 1, 1));
  l.quad_position = vec2(-0.5f, -0.25f);
  l.quad_size = vec2(1.0f, 0.5f);
  return l;
}

// The quad's axes as drawn: rows of the instance transform.
vec3 column(const float* d, int c) { return vec3(d[c], d[4 + c], d[8 + c]); }

}  // namespace

// A camera looks down its own -Z, so basis[2] points back towards the viewer, and a quad with that
// normal faces the camera. Enabled takes over the camera's whole turn, FixedY just the part about
// Y, and Disabled keeps the label's own axes.
TEST(LabelPass, BillboardsFaceTheCameraAsTheirModeSays) {
  // The camera looks down at 45° from +Z, turned a little about Y.
  const mat3 look = mat3(glm::rotate(glm::mat4(1.0f), 0.3f, vec3(0, 1, 0)) *
                         glm::rotate(glm::mat4(1.0f), -glm::pi<float>() / 4, vec3(1, 0, 0)));
  const FrameView view = view_from(vec3(0, 10, 10), look);
  struct Case {
    LabelRecord::Billboard mode;
    vec3 facing;  // the quad's normal
    vec3 up;      // its y axis
  };
  // Without its y part the back axis keeps only the heading. At 45° its length drops to about
  // 0.71, so it has to be normalised again.
  const vec3 flat_back = glm::normalize(vec3(view.basis[2].x, 0.0f, view.basis[2].z));
  const Case cases[] = {
      {LabelRecord::Billboard::Disabled, vec3(0, 0, 1), vec3(0, 1, 0)},
      {LabelRecord::Billboard::Enabled, view.basis[2], view.basis[1]},
      {LabelRecord::Billboard::FixedY, flat_back, vec3(0, 1, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    LabelRecord l = label(1, vec3(0, 0, 0));
    l.billboard = c.mode;
    l.transform.basis = mat3(2.0f);  // scale survives the turn
    LabelPass pass;
    std::vector<SortedDraw> sorted;
    pass.prepare({l}, view, sorted);
    ASSERT_EQ(pass.draws().size(), 1u);
    const float* d = pass.instances().data();
    EXPECT_NEAR(glm::length(column(d, 0)), 2.0f, 1e-4f);  // quad width 1 × scale 2
    EXPECT_NEAR(glm::length(column(d, 1)), 1.0f, 1e-4f);  // height 0.5 × 2
    // The columns carry the scale too, so directions are compared after normalising.
    EXPECT_TRUE(is_equal_approx(glm::normalize(column(d, 2)), c.facing, 1e-4f));
    EXPECT_TRUE(is_equal_approx(glm::normalize(column(d, 1)), c.up, 1e-4f));
  }
}

TEST(LabelPass, OnlyLabelsThatShowAreDrawn) {
  const FrameView view = view_from();
  // Each of the first five labels has a single reason not to show, so a missing check in prepare()
  // would raise the number of draws.
  LabelRecord hidden = label(1, vec3(0, 0, -5));
  hidden.visible = false;
  LabelRecord clear = label(2, vec3(0, 0, -5));
  clear.alpha = 0.0f;
  LabelRecord empty = label(3, vec3(0, 0, -5));
  empty.image = Image();
  LabelRecord freed = label(0, vec3(0, 0, -5));
  LabelRecord behind = label(4, vec3(0, 0, 5));
  LabelRecord shown = label(5, vec3(0, 0, -5));
  shown.alpha = 0.25f;
  LabelPass pass;
  std::vector<SortedDraw> sorted;
  pass.prepare({hidden, clear, empty, freed, behind, shown}, view, sorted);
  ASSERT_EQ(pass.draws().size(), 1u);
  EXPECT_EQ(pass.draws()[0].owner, 5u);
  EXPECT_FLOAT_EQ(pass.instances()[15], 0.25f);  // the alpha rides in the instance colour
  ASSERT_EQ(sorted.size(), 1u);
  // A label belongs to no mesh batch, which -1 marks in the shared list.
  EXPECT_EQ(sorted[0].batch, -1);
  EXPECT_NEAR(sorted[0].depth, 5.0f, 1e-4f);
}

// A fixed-size label is scaled by its depth, which cancels the shrinking of perspective: a quad of
// width 1 is drawn 2 wide at depth 2 and 8 wide at depth 8. Depth -3 puts the label behind the
// camera, where it is dropped.
TEST(LabelPass, FixedSizeLabelsKeepTheirScreenSize) {
  const FrameView view = view_from();  // at the origin, looking down -Z
  struct Case {
    float depth;
    bool fixed;
    float width;  // drawn quad width
    bool drawn;
  } cases[] = {{2.0f, true, 2.0f, true},  {8.0f, true, 8.0f, true}, {8.0f, false, 1.0f, true},
               {-3.0f, true, 0.0f, false}};
  for (const Case& c : cases) {
    LabelRecord l = label(1, vec3(0.0f, 0.0f, -c.depth));
    l.fixed_size = c.fixed;
    LabelPass pass;
    std::vector<SortedDraw> sorted;
    pass.prepare({l}, view, sorted);
    ASSERT_EQ(pass.draws().size(), c.drawn ? 1u : 0u) << c.depth;
    if (!c.drawn) continue;
    EXPECT_NEAR(glm::length(column(pass.instances().data(), 0)), c.width, 1e-4f) << c.depth;
  }
}

// Blended meshes and labels share one order: depth-tested before overlays,
// then by priority, then back to front.
TEST(DrawOrder, BlendedDrawsSortByOverlayPriorityAndDepth) {
  const FrameView view = view_from();
  auto glass = StandardMaterial::create();
  glass->set_transparency(StandardMaterial::Transparency::Alpha);
  const MeshPtr mesh = Primitives::box();
  std::vector<MeshRecord> records = {block(1, mesh, glass, vec3(0, 0, -4)), block(2, mesh, glass, vec3(0, 0, -9))};
  InstanceBatches batches;
  // Has to run before the sort even though it draws nothing here, since sort_and_pack() is handed
  // these batches for the meshes.
  batches.update(1, records, view, ShadowCascades{});
  EXPECT_EQ(batches.stats().objects, 0);  // blended instances are not batched draws
  LabelRecord near_label = label(10, vec3(0, 0, -2));
  LabelRecord far_overlay = label(11, vec3(0, 0, -20));
  far_overlay.no_depth_test = true;
  LabelRecord near_overlay = label(12, vec3(0, 0, -3));
  near_overlay.no_depth_test = true;
  LabelRecord first = label(13, vec3(0, 0, -1));
  // Priority outranks depth: this is the nearest label of all, which back to front would put last
  // among the depth-tested draws, yet -1 brings it to the front of the order.
  first.render_priority = -1;
  LabelPass labels;
  DrawOrder order;
  batches.collect_sorted(records, view, order.draws());
  labels.prepare({near_label, far_overlay, near_overlay, first}, view, order.draws());
  order.sort_and_pack(batches.batches(), labels.instances());
  // Expected: first (priority -1), box at 9, box at 4, label at 2, then overlays far to near.
  const float want_z[] = {-1, -9, -4, -2, -20, -3};
  ASSERT_EQ(order.draws().size(), 6u);
  ASSERT_EQ(order.list().count, 6);
  // All six draws differ in z, so the z of the origin (float 11) tells which one lies at each
  // place.
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(order.list().data[size_t(i) * INSTANCE_FLOATS + 11], want_z[i]) << "draw " << i;
  }
  EXPECT_TRUE(order.draws()[4].overlay);
  EXPECT_FALSE(order.draws()[3].overlay);
}
