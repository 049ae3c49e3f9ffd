/*
 * Drives InstanceBatches through successive updates and checks what each one leaves to upload: a
 * list rebuilt whole (compacted), single instances rewritten in place (patches) or nothing. An
 * update works against the state of the one before, so the tests keep one InstanceBatches and
 * change records, material or camera between calls. lists[0] of a batch is the camera's list. Its
 * data holds INSTANCE_FLOATS floats per instance, beginning with a 3×4 transform stored by rows,
 * so the origin sits at floats 3, 7 and 11.
 */
#include "engine/geometry/primitives.h"
#include "engine/render/instance_batches.h"
#include "engine/scene/standard_material.h"
#include "fixtures.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <set>

using namespace engine;
using namespace render_fixtures;

namespace {

// 50 meshes with 1,000 blocks each, every block in view: one batch per mesh.
struct Crowd : ::testing::Test {
  static constexpr int MESHES = 50, PER_MESH = 1000;
  std::vector<MeshPtr> meshes;
  // One material for all blocks, so the mesh alone decides the batch.
  MaterialPtr mat = StandardMaterial::create();
  std::vector<MeshRecord> records;
  FrameView view = view_from();
  ShadowCascades no_shadows;
  InstanceBatches batches;

  void SetUp() override {
    // Grouping goes by mesh object and not by shape: 50 equal boxes must still give 50 batches.
    for (int m = 0; m < MESHES; ++m) meshes.push_back(Primitives::box());
    // Slot i goes to mesh i / 1000 and into a grid of 250 columns and 200 rows, 0.8 apart. Slot
    // 1008, for example, has mesh 1 and stands in column 8, row 4.
    for (int i = 0; i < MESHES * PER_MESH; ++i) {
      const vec3 p(float(i % 250) * 0.8f - 100.0f, float(i / 250) * 0.8f - 80.0f, -300.0f);
      records.push_back(block(quint64(i + 1), meshes[size_t(i / PER_MESH)], mat, p));
    }
    // The first update builds the lists from nothing and so leaves compacted set. The tests
    // measure their own updates against this state.
    batches.update(1, records, view, no_shadows);
  }

  // Gives -1 when the slot is in no batch or in several.
  int batch_of(int slot) const {
    const std::vector<int> b = batches.batches_of(slot);
    return b.size() == 1 ? b[0] : -1;
  }
  // Finds the slot's index p among the members, then follows pos[p] to its place in the packed
  // data, whose order is separate from that of the members. The slot must be in exactly one batch,
  // as the result of batch_of() is used as an index.
  const float* placed(int slot) const {
    const Batch& b = batches.batches()[size_t(batch_of(slot))];
    for (size_t p = 0; p < b.members.size(); ++p) {
      if (b.members[p] == slot) return &b.lists[0].data[size_t(b.lists[0].pos[p]) * INSTANCE_FLOATS];
    }
    return nullptr;
  }
};

}  // namespace

TEST_F(Crowd, GroupsByMeshAndDrawsEveryBlockInView) {
  EXPECT_EQ(batches.stats().batches, MESHES);
  EXPECT_EQ(batches.stats().objects, MESHES * PER_MESH);
  EXPECT_EQ(batches.stats().culled, 0);
  EXPECT_EQ(int(batches.opaque_order().size()), MESHES);
  for (const Batch& b : batches.batches()) {
    EXPECT_EQ(b.lists[0].count, PER_MESH);
    EXPECT_TRUE(b.lists[0].compacted);
  }
}

TEST_F(Crowd, MovingAThousandPatchesExactlyTheirBatches) {
  // Every 10th block of the first 10 meshes: 100 in each of 10 batches.
  std::set<int> moved_batches;
  std::vector<int> moved;
  for (int i = 0; i < 10 * PER_MESH; i += 10) moved.push_back(i);
  for (int slot : moved) {
    // A lift of 0.25 keeps the block in view, so its data changes but not the membership of the
    // list.
    move_to(records[size_t(slot)], records[size_t(slot)].transform.origin + vec3(0, 0.25f, 0));
    moved_batches.insert(batch_of(slot));
  }
  ASSERT_EQ(moved_batches.size(), 10u);
  batches.update(1, records, view, no_shadows);

  int patches = 0;
  for (int bi = 0; bi < int(batches.batches().size()); ++bi) {
    const InstanceList& l = batches.batches()[size_t(bi)].lists[0];
    // compacted tells of the latest update alone, so the true left by SetUp must be gone here.
    EXPECT_FALSE(l.compacted) << "batch " << bi << " was rebuilt for a move";
    EXPECT_EQ(!l.patches.empty(), moved_batches.count(bi) == 1) << "batch " << bi;
    patches += int(l.patches.size());
  }
  // Ten batches with 100 patches each: one per moved block, none for its neighbours.
  EXPECT_EQ(patches, 1000);
  // The uploaded data holds the new places (origin in the last column of each row).
  for (int slot : {0, 10, 9990}) {
    const float* d = placed(slot);
    ASSERT_TRUE(d);
    EXPECT_FLOAT_EQ(d[7], records[size_t(slot)].transform.origin.y);
  }
  // The next frame with nothing moved patches nothing.
  batches.update(1, records, view, no_shadows);
  for (const Batch& b : batches.batches()) EXPECT_TRUE(b.lists[0].patches.empty());
}

TEST_F(Crowd, MembershipChangesRebuildOnlyTheirBatch) {
  struct Case {
    const char* what;
    void (*change)(MeshRecord&);
    int drawn_after;  // in the changed batch
  };
  // Each change also gives the record another revision: 1 becomes 2, or 7 for the emptied one. The
  // block at z = 500 is behind the camera, and a range end of 50 falls short of a block 300 away.
  const Case cases[] = {
      {"hidden", [](MeshRecord& r) { r.visible = false, ++r.revision; }, PER_MESH - 1},
      {"moved out of view", [](MeshRecord& r) { move_to(r, vec3(0, 0, 500)); }, PER_MESH - 1},
      {"beyond its visibility range", [](MeshRecord& r) { r.visibility_range_end = 50.0f, ++r.revision; }, PER_MESH - 1},
      {"removed", [](MeshRecord& r) { r = MeshRecord(), r.revision = 7; }, PER_MESH - 1},
  };
  // The slots run 5, 1008, 2011, 3014, which belong to meshes 0 to 3.
  int slot = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Looked up before the change, because afterwards the slot may no longer belong to a batch.
    const int bi = batch_of(slot);
    c.change(records[size_t(slot)]);
    batches.update(1, records, view, no_shadows);
    for (int other = 0; other < int(batches.batches().size()); ++other) {
      const InstanceList& l = batches.batches()[size_t(other)].lists[0];
      EXPECT_EQ(l.compacted, other == bi) << "batch " << other;
    }
    EXPECT_EQ(batches.batches()[size_t(bi)].lists[0].count, c.drawn_after);
    EXPECT_EQ(batches.stats().objects, MESHES * PER_MESH - 1);
    records[size_t(slot)] = block(quint64(slot + 1), meshes[size_t(slot / PER_MESH)], mat,
                                  vec3(float(slot % 250) * 0.8f - 100.0f, float(slot / 250) * 0.8f - 80.0f, -300.0f));
    // block() starts at revision 1, which this slot has had before. 100 + slot is new to it: slot
    // 5 has had 1 and 2 and now gets 105.
    records[size_t(slot)].revision = 100 + quint64(slot);
    batches.update(1, records, view, no_shadows);
    EXPECT_EQ(batches.stats().objects, MESHES * PER_MESH);
    slot += PER_MESH + 3;  // the next case in another batch
  }
}

TEST_F(Crowd, TurningTheCameraCullsAgain) {
  // Half a turn about Y points the camera down +Z and leaves all blocks behind it. No record has
  // changed, so the new view alone has to cause the culling.
  batches.update(1, records, view_from(vec3(0.0f), mat3(glm::rotate(glm::mat4(1.0f), glm::pi<float>(), vec3(0, 1, 0)))),
                 no_shadows);
  EXPECT_EQ(batches.stats().objects, 0);
  EXPECT_EQ(batches.stats().culled, MESHES * PER_MESH);
  batches.update(1, records, view, no_shadows);
  EXPECT_EQ(batches.stats().objects, MESHES * PER_MESH);
}

// Edits to a material after a frame reach the next one: the colour and UV
// scale go into the instance data, other settings move the instances to the
// batch of the new look.
TEST(InstanceBatchMaterials, EditsAfterAFrameReachTheNext) {
  struct Case {
    const char* what;
    void (*edit)(StandardMaterial&);
    bool same_batch;
    void (*check)(const Batch&, const float* instance);
  };
  const Case cases[] = {
      {"albedo colour", [](StandardMaterial& m) { m.set_albedo_color(Color(0.0f, 0.0f, 1.0f)); }, true,
       [](const Batch&, const float* d) {
         // Floats 12 to 15 are the colour, so 12 is red and 14 is blue. The UV scale follows at
         // 16.
         EXPECT_FLOAT_EQ(d[12], 0.0f);
         EXPECT_FLOAT_EQ(d[14], 1.0f);
       }},
      {"uv scale", [](StandardMaterial& m) { m.set_uv1_scale(vec3(3.0f)); }, true,
       [](const Batch&, const float* d) { EXPECT_FLOAT_EQ(d[16], 3.0f); }},
      {"render priority", [](StandardMaterial& m) { m.set_render_priority(5); }, false,
       [](const Batch& b, const float*) { EXPECT_EQ(b.look.render_priority, 5); }},
      {"unshaded", [](StandardMaterial& m) { m.set_shading_mode(StandardMaterial::ShadingMode::Unshaded); }, false,
       [](const Batch& b, const float*) { EXPECT_TRUE(b.look.unshaded); }},
  };
  const MeshPtr mesh = Primitives::box();
  const FrameView view = view_from();
  const ShadowCascades no_shadows{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto mat = StandardMaterial::create();
    mat->set_albedo_color(Color(1.0f, 0.0f, 0.0f));
    // Both blocks share the material, so an edit has to reach both, and the check can read
    // whichever instance comes first.
    std::vector<MeshRecord> records = {block(1, mesh, mat, vec3(0, 0, -5)), block(2, mesh, mat, vec3(1, 0, -5))};
    InstanceBatches batches;
    batches.update(1, records, view, no_shadows);
    const int before = batches.batches_of(0)[0];
    c.edit(*mat);
    batches.update(1, records, view, no_shadows);  // the records themselves did not change
    const int after = batches.batches_of(0)[0];
    // A new look must give another index, so the old batch's index is not taken over within the
    // same update.
    EXPECT_EQ(after == before, c.same_batch);
    EXPECT_EQ(batches.batches_of(1)[0], after);
    const Batch& b = batches.batches()[size_t(after)];
    ASSERT_EQ(b.lists[0].count, 2);
    // With neither a rebuild nor a patch, the new values would stay in CPU memory and the old look
    // would be drawn again.
    EXPECT_TRUE(b.lists[0].compacted || !b.lists[0].patches.empty()) << "nothing to upload";
    c.check(b, &b.lists[0].data[0]);
    // After a change of look, the batch left without members no longer counts.
    EXPECT_EQ(batches.stats().batches, 1);
  }
}

// The camera's instances go nearest first (hidden pixels then fail the depth
// test unshaded), sorted again only once the camera has gone some way.
TEST(InstanceBatchOrder, OpaqueInstancesGoNearestFirst) {
  const MeshPtr mesh = Primitives::box();
  const MaterialPtr mat = StandardMaterial::create();
  const ShadowCascades no_shadows{};
  // Neither rising nor falling, so the order of the records cannot pass for a sorted one.
  const float zs[] = {-20.0f, -5.0f, -40.0f, -10.0f};
  std::vector<MeshRecord> records;
  for (int i = 0; i < 4; ++i) records.push_back(block(quint64(i + 1), mesh, mat, vec3(0, 0, zs[i])));
  InstanceBatches batches;
  auto order = [&] {
    const InstanceList& l = batches.batches()[size_t(batches.batches_of(0)[0])].lists[0];
    std::vector<float> z;
    for (int k = 0; k < l.count; ++k) z.push_back(l.data[size_t(k) * INSTANCE_FLOATS + 11]);
    return z;
  };
  batches.update(1, records, view_from(), no_shadows);
  EXPECT_EQ(order(), std::vector<float>({-5, -10, -20, -40}));
  // A step of a metre: the order stays and nothing is compacted again.
  batches.update(1, records, view_from(vec3(0, 0, 1)), no_shadows);
  EXPECT_FALSE(batches.batches()[size_t(batches.batches_of(0)[0])].lists[0].compacted);
  // From beyond the far end looking back: the other way round.
  batches.update(1, records, view_from(vec3(0, 0, -60), mat3(glm::rotate(glm::mat4(1.0f), glm::pi<float>(), vec3(0, 1, 0)))),
                 no_shadows);
  // From z = -60 the blocks are 20, 40, 50 and 55 away, in the order listed.
  EXPECT_EQ(order(), std::vector<float>({-40, -20, -10, -5}));
  // A moved instance is patched where it lies in the list.
  move_to(records[1], vec3(0, 1, -5));
  batches.update(1, records, view_from(vec3(0, 0, -60), mat3(glm::rotate(glm::mat4(1.0f), glm::pi<float>(), vec3(0, 1, 0)))),
                 no_shadows);
  const InstanceList& l = batches.batches()[size_t(batches.batches_of(0)[0])].lists[0];
  // patches holds places in the list, not slots: the block in slot 1 is now the farthest and lies
  // at place 3.
  EXPECT_EQ(l.patches, std::vector<int>({3}));
  EXPECT_FLOAT_EQ(l.data[3 * INSTANCE_FLOATS + 7], 1.0f);
}
