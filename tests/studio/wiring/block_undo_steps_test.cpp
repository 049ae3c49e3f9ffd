// The block commands of the edits door over the world model and a real undo
// manager, without a window: each is one undo step, and undo and redo keep
// the selection they found.

#include "studio/edit/edits.h"
#include "support/world_model_rig.h"

#include "engine/scene/mesh_node.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class BlockUndoSteps : public ::testing::Test {
protected:
  void SetUp() override {
    rig.build(false);
    gm = rig.gm;
    // The hub's part of the shell: its selection is a list here.
    EditorUndoManager::Shell shell;
    EditorUndoManager::bind_world_model(shell, gm);
    shell.ensure_connector = [] { return true; };
    shell.hub_block_count = [this] { return gm->block_count(); };
    shell.hub_clear_selection = [this] { selection.clear(); };
    shell.hub_selected_ids = [this] { return selection; };
    shell.hub_select_ids = [this](const QStringList& ids) { selection = ids; };
    undo = new EditorUndoManager(nullptr, std::move(shell));
    rig.world->add_child(undo);
    edits = std::make_unique<Edits>([this] { return gm; }, Edits::Undo::of(undo));
    QObject::connect(edits.get(), &Edits::select_requested, [this](const QStringList& ids, bool) { selection = ids; });
    for (const auto& [id, x] : {std::pair{"a", 0.0}, {"b", 3.0}, {"c", 6.0}})
      gm->add_block_from_metadata(QVariantMap{{"id", id}, {"x", x}, {"y", 0.5}, {"z", 0.0}, {"anchored", true}});
    UndoHistory::clear();
  }
  void TearDown() override {
    edits.reset();
    rig.free();
  }
  QStringList ids() const {
    QStringList out;
    for (engine::MeshNode* b : gm->get_blocks()) out << b->get_meta(QStringLiteral("id")).toString();
    return out;
  }

  zvtest::WorldModelRig rig;
  GameMain* gm = nullptr;
  EditorUndoManager* undo = nullptr;
  std::unique_ptr<Edits> edits;
  QStringList selection;
};

}  // namespace

TEST_F(BlockUndoSteps, CutDuplicatePasteAndDeleteAreOneStepEachAndFourUndosGoBack) {
  const QVariantMap start = gm->get_world_snapshot();

  EXPECT_TRUE(edits->cut_blocks({"a"}));
  EXPECT_EQ(ids(), (QStringList{"b", "c"}));
  EXPECT_EQ(UndoHistory::step_count(), 1);

  EXPECT_EQ(edits->duplicate_blocks({"b", "c"}).size(), 2);
  EXPECT_EQ(ids().size(), 4);
  EXPECT_EQ(UndoHistory::step_count(), 2);

  const QStringList pasted = edits->paste_blocks(std::nullopt);
  ASSERT_EQ(pasted.size(), 1);
  ASSERT_EQ(ids().size(), 5);
  EXPECT_EQ(ids().last(), pasted.first());
  EXPECT_EQ(UndoHistory::step_count(), 3);
  EXPECT_EQ(selection, pasted);

  EXPECT_TRUE(edits->remove_blocks(pasted));
  EXPECT_EQ(ids().size(), 4);
  EXPECT_FALSE(ids().contains(pasted.first()));
  EXPECT_EQ(UndoHistory::step_count(), 4);

  for (int i = 0; i < 4; ++i) undo->undo_last();
  EXPECT_EQ(ids(), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(gm->get_world_snapshot(), start);
}

// The manager hands the hub the selection it had; the hub drops the ids the
// world no longer has (the Studio test of the same name).
TEST_F(BlockUndoSteps, UndoAndRedoHandBackTheSelectionTheyFound) {
  edits->copy_blocks({"a"});
  const QStringList pasted = edits->paste_blocks(std::nullopt);
  ASSERT_EQ(pasted.size(), 1);
  ASSERT_NE(pasted.first(), "b");
  selection = {"b", pasted.first()};

  undo->undo_last();
  EXPECT_FALSE(ids().contains(pasted.first()));
  EXPECT_EQ(selection, (QStringList{"b", pasted.first()}));

  selection = {"a", "b"};
  undo->redo_last();
  EXPECT_TRUE(ids().contains(pasted.first()));
  EXPECT_EQ(selection, (QStringList{"a", "b"}));
}
