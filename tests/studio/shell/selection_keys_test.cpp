#include "studio/selection_keys.h"

#include "editor_model/undo_history.h"
#include "engine/scene/mesh_node.h"
#include "studio/edit/edits.h"
#include "studio/viewport/camera_controller_delegate.h"
#include "support/world_model_rig.h"
#include "world/block_record.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct FakeCamera : CameraControllerDelegate {
  QList<std::pair<engine::vec3, double>> focus;
  void focus_on_target(const engine::vec3& target, double distance) override { focus.append({target, distance}); }
};

QVariantMap cube(const QString& id, double x, const QString& parent = QString()) {
  return {{"Id", id}, {"Name", id}, {"Type", "Cube"}, {"X", x}, {"Y", 0.5}, {"Z", 0.0},
          {"Anchored", true}, {"CanCollide", true}, {"ParentId", parent}};
}

// The two selection keys over the windowless world model with a real undo
// manager; the selection and the explorer are recorded.
class SelectionKeysTest : public ::testing::Test {
protected:
  void SetUp() override {
    rig.build(true);
    rig.gm->load_blocks_from_data({{"blocks", QVariantList{cube("a", 0.0), cube("b", 2.0), cube("c", 8.0),
                                                           cube("m1", 10.0, "M"), cube("m2", 50.0, "M")}}});
    rig.gm->load_entities_from_data(
        {{"entities", QVariantList{QVariantMap{{"Id", "M"}, {"Name", "M"}, {"Type", "Model"}, {"ParentId", ""}}}}});
    UndoHistory::clear();
    SelectionKeys::Services s;
    s.world = [this] { return rig.gm; };
    s.open_step = [this](const QString& label) { rig.undo->push_undo(label); };
    s.close_step = [this] { rig.undo->finish_undo(); };
    s.log = [this](const QString& text) { logs << text; };
    s.multi_selection = [this] { return multi; };
    s.selected_id = [this] { return selected; };
    // Unit cubes: the box of their centres grown by half a metre.
    s.box = [this](const QStringList& ids) -> std::optional<engine::AABB> {
      bool any = false;
      engine::AABB box;
      for (const QString& id : ids) {
        engine::MeshNode* b = rig.gm->get_block_by_id(id);
        if (!b) continue;
        const engine::AABB one(b->global_position() - engine::vec3(0.5f), engine::vec3(1.0f));
        box = any ? box.merge(one) : one;
        any = true;
      }
      return box;
    };
    s.camera = [this] { return &camera; };
    keys = std::make_unique<SelectionKeys>(std::move(s));
  }
  void TearDown() override {
    keys.reset();
    rig.free();
  }
  engine::vec3 pos(const QString& id) { return rig.gm->get_block_by_id(id)->global_position(); }
  static bool near(const engine::vec3& p, const engine::vec3& q) { return glm::length(p - q) < 1e-4f; }

  zvtest::WorldModelRig rig;
  QStringList multi, logs;
  QString selected;
  FakeCamera camera;
  std::unique_ptr<SelectionKeys> keys;
};

}  // namespace

// Through the Studio's edits door the turn is one door step, told once
// with the turned blocks and the pose fields that moved.
TEST_F(SelectionKeysTest, ATurnThroughTheDoorIsToldWithItsBlocks) {
  Edits door([this] { return rig.gm; }, Edits::Undo::of(rig.undo));
  QList<EditChange> heard;
  QObject::connect(&door, &Edits::changed, [&](const EditChange& c) { heard.append(c); });
  SelectionKeys::Services s;
  s.world = [this] { return rig.gm; };
  s.open_step = [&](const QString& label) { door.open_step(label); };
  s.close_step = [&] { door.close_step(); };
  s.keep = [&](const QList<engine::MeshNode*>& blocks) { door.keep_transforms(blocks); };
  SelectionKeys(std::move(s)).rotate_selection_by({"a", "b"}, 0.0, 90.0, 0.0);
  EXPECT_EQ(UndoHistory::step_count(), 1);
  ASSERT_EQ(heard.size(), 1);
  EXPECT_EQ(heard[0].label, "rotate-key");
  EXPECT_EQ(heard[0].changed, (QStringList{"a", "b"}));
  for (BlockRecord::Field f : {BlockRecord::X, BlockRecord::Z, BlockRecord::RotY}) EXPECT_TRUE(heard[0].has_field(f)) << f;
  EXPECT_FALSE(heard[0].has_field(BlockRecord::SizeX));
  rig.undo->undo_last();
  EXPECT_TRUE(near(pos("a"), engine::vec3(0.0f, 0.5f, 0.0f)));
}

TEST_F(SelectionKeysTest, ATurnMovesTheSelectionAsOneGroupInOneUndoStep) {
  keys->rotate_selection_by({"a", "b"}, 0.0, 90.0, 0.0);
  // About the centre of both boxes, (1, 0.5, 0): a quarter turn about Y.
  EXPECT_TRUE(near(pos("a"), engine::vec3(1.0f, 0.5f, 1.0f))) << pos("a").x << " " << pos("a").z;
  EXPECT_TRUE(near(pos("b"), engine::vec3(1.0f, 0.5f, -1.0f)));
  EXPECT_TRUE(near(pos("c"), engine::vec3(8.0f, 0.5f, 0.0f)));
  // Written back to the records, so a later edit keeps the turn.
  const BlockRecord* rec = rig.gm->block_record(rig.gm->get_block_by_id("a"));
  ASSERT_TRUE(rec);
  EXPECT_NEAR(rec->x, 1.0, 1e-4);
  EXPECT_NEAR(rec->z, 1.0, 1e-4);
  EXPECT_NEAR(rec->rot_y.toDouble(), M_PI / 2.0, 1e-4);
  EXPECT_EQ(UndoHistory::step_count(), 1);
  EXPECT_EQ(logs, QStringList{QString::fromUtf8("\xF0\x9F\x94\x84 Rotated selection by (0, 90, 0)\xC2\xB0")});
  rig.undo->undo_last();
  EXPECT_TRUE(near(pos("a"), engine::vec3(0.0f, 0.5f, 0.0f)));

  // Ids that name no block, or none: no turn and no step.
  UndoHistory::clear();
  keys->rotate_selection_by({"nope"}, 0.0, 90.0, 0.0);
  keys->rotate_selection_by({}, 0.0, 90.0, 0.0);
  EXPECT_EQ(UndoHistory::step_count(), 0);
  EXPECT_FALSE(UndoHistory::has_pending());

  // Turns about X then Y: the second starts where the first ended.
  keys->rotate_selection_by({"c"}, 90.0, 90.0, 0.0);
  const engine::mat3 want = engine::mat3(glm::rotate(glm::mat4(1.0f), float(M_PI / 2), engine::vec3(0, 1, 0))) *
                            engine::mat3(glm::rotate(glm::mat4(1.0f), float(M_PI / 2), engine::vec3(1, 0, 0)));
  const engine::mat3 got = engine::orthonormalized(rig.gm->get_block_by_id("c")->global_transform().basis);
  for (int i = 0; i < 3; ++i) EXPECT_LT(glm::length(got[i] - want[i]), 1e-4f) << i;
  EXPECT_EQ(UndoHistory::step_count(), 1);
}

TEST_F(SelectionKeysTest, FramingTakesTheSelectionFromADistanceThatGrowsWithItsBox) {
  keys->focus_camera_on_selection();
  EXPECT_TRUE(camera.focus.isEmpty());

  selected = "a";
  keys->focus_camera_on_selection();
  ASSERT_EQ(camera.focus.size(), 1);
  EXPECT_TRUE(near(camera.focus[0].first, engine::vec3(0.0f, 0.5f, 0.0f)));
  EXPECT_NEAR(camera.focus[0].second, std::sqrt(3.0) * 1.2 + 2.0, 1e-3);

  // A model id: its member blocks; far apart, the distance stops at 40 m.
  selected = "M";
  keys->focus_camera_on_selection();
  ASSERT_EQ(camera.focus.size(), 2);
  EXPECT_NEAR(camera.focus[1].first.x, 30.0f, 1e-4f);
  EXPECT_DOUBLE_EQ(camera.focus[1].second, 40.0);

  // Several selected: all of them, whatever the one id says; close by, never nearer than 4 m.
  multi = {"a", "b"};
  keys->focus_camera_on_selection();
  ASSERT_EQ(camera.focus.size(), 3);
  EXPECT_TRUE(near(camera.focus[2].first, engine::vec3(1.0f, 0.5f, 0.0f)));
  EXPECT_NEAR(camera.focus[2].second, std::max(4.0, std::sqrt(11.0) * 1.2 + 2.0), 1e-3);
}
