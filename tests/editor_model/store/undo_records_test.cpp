// Undo steps that hold what an edit changed: undo gives back exactly the
// world from before the step and redo the world after it, whatever kind of
// edit the step held, and a step holds only the blocks it touched.

#include "editor_model/editor_undo_manager.h"
#include "editor_model/undo_history.h"
#include "editor_model/undo_journal.h"
#include "engine/core/json.h"
#include "engine/scene/mesh_node.h"
#include "world/block_keys.h"

#include "editor_model/world_model_fixture.h"

#include <QFile>
#include <functional>

using engine::MeshNode;
using engine::vec3;

namespace {

// The colour is fixed so that a later test can check that undo returns to exactly #336699.
QVariantMap cube(const QString& id, double x, double z, const QString& parent = QString()) {
  return {{"Id", id}, {"Type", "Cube"}, {"Name", id}, {"X", x}, {"Y", 0.5}, {"Z", z}, {"Color", "#336699"}, {"ParentId", parent}};
}

// Runs edits as steps of a real undo manager on six cubes, a model, a light and a script.
class UndoRecords : public WorldModelTest {
protected:
  void SetUp() override {
    WorldModelTest::SetUp();
    // History and depth are static and carry over between tests, so they are reset here and
    // cleared again at the end.
    UndoHistory::clear();
    UndoHistory::set_max_depth(UndoHistory::MAX_DEPTH);
    // Numbers a float does not hold exactly, as files bring them.
    QVariantList blocks;
    // For b1 this gives x = 0.1 + 2.0 * 1 = 2.1 and z = -0.3, which a float can only approximate.
    for (int i = 0; i < 6; ++i) blocks << cube(QStringLiteral("b%1").arg(i), 0.1 + 2.0 * i, -0.3, i == 4 ? "m" : "");
    load_blocks_model_light_script(gm, blocks);
    EditorUndoManager::Shell shell;
    EditorUndoManager::bind_world_model(shell, gm);
    shell.hub_block_count = [this] { return gm->block_count(); };
    manager = std::make_unique<EditorUndoManager>(nullptr, shell);
    manager->now_msec = [] { return qint64(0); };
  }
  // The manager is released before the model its shell was bound to.
  void TearDown() override {
    manager.reset();
    UndoHistory::clear();
    WorldModelTest::TearDown();
  }
  // Looks the node up afresh each time, because an undo may bring a block back on a new node.
  MeshNode* block(const QString& id) const { return gm->get_block_by_id(id); }
  // The change has to run between the two manager calls: push_undo opens the step and finish_undo
  // closes it over what changed in between.
  void edit(const QString& label, const std::function<void()>& change) {
    manager->push_undo(label);
    change();
    manager->finish_undo();
  }
  std::unique_ptr<EditorUndoManager> manager;
};

}  // namespace

TEST_F(UndoRecords, UndoAndRedoGiveBackTheWorldOfEachSideForEveryKindOfEdit) {
  // Each entry starts from the same loaded world, since the loop undoes it before going on, so
  // entries can be added in any order.
  const std::vector<std::pair<QString, std::function<void(GameMain*)>>> edits = {
      {"delete", [](GameMain* g) { g->remove_block_by_id("b2"); }},
      {"add", [](GameMain* g) { g->add_block("Wedge", vec3(3, 0, 3)); }},
      {"drag",
       [](GameMain* g) {
         // The node moves first; its record follows at the release.
         MeshNode* b = g->get_block_by_id("b1");
         b->set_position(vec3(7, 1, 7));
         g->save_block_to_json(b);
       }},
      {"colour", [](GameMain* g) { g->update_block_property(g->get_block_by_id("b0"), BlockKeys::COLOR, "#ff0000"); }},
      {"rename", [](GameMain* g) { g->rename_block(g->get_block_by_id("b5"), "Renamed"); }},
      {"shape", [](GameMain* g) { g->update_block_property(g->get_block_by_id("b3"), BlockKeys::TYPE, "Sphere"); }},
      {"several",
       [](GameMain* g) {
         // Removes blocks from two places in the list with an add in between, so undo has to put
         // b0 and b4 back at their own places.
         g->remove_block_by_id("b0");
         g->add_block("Cube", vec3(1, 0, 1));
         g->remove_block_by_id("b4");
         g->update_block_property(g->get_block_by_id("b5"), BlockKeys::COLOR, "#00ff00");
       }},
      {"made and gone",
       [](GameMain* g) {
         // This cube is made and removed within the step, so neither undo nor redo may show it.
         // What remains is one new cube and the loss of b1.
         MeshNode* a = g->add_block("Cube", vec3(1, 0, 1));
         g->add_block("Cube", vec3(2, 0, 2));
         g->remove_block(a);
         g->remove_block_by_id("b1");
       }},
      {"restore inside",
       [](GameMain* g) {
         QVariantMap snap = g->get_world_snapshot();
         QVariantList blocks = snap["blocks"].toList();
         std::reverse(blocks.begin(), blocks.end());
         // After the reversal the list runs b5, b4, b3 and on to b0, so index 1 drops b4. The step
         // then holds a new order and a removal together.
         blocks.removeAt(1);
         snap["blocks"] = blocks;
         g->restore_world_snapshot(snap);
       }},
      {"entities and scripts",
       [](GameMain* g) {
         g->add_entity("Folder", "F");
         g->rename_entity("m", "Renamed model");
         g->update_script(g->get_scripts()[0].value("Id").toString(), {{"Source", "print(2)"}});
       }},
      {"delete with its light", [](GameMain* g) { g->remove_block_by_id("b2"); }},
  };
  for (const auto& [label, change] : edits) {
    SCOPED_TRACE(label.toStdString());
    const QVariantMap before = gm->get_world_snapshot();
    edit(label, [&] { change(gm); });
    const QVariantMap after = gm->get_world_snapshot();
    // An edit that changed nothing would let the checks below pass without proving anything.
    ASSERT_NE(before, after);
    manager->undo_last();
    EXPECT_EQ(gm->get_world_snapshot(), before);
    manager->redo_last();
    EXPECT_EQ(gm->get_world_snapshot(), after);
    // The second undo shows that the step still plays after a redo, and it returns the world to
    // its start for the next entry.
    manager->undo_last();
    EXPECT_EQ(gm->get_world_snapshot(), before);
    UndoHistory::clear();
  }
  // Lets queued node deletions run, after which the six loaded blocks must be what is left.
  zvtest::pump_frames(1);
  EXPECT_EQ(gm->block_count(), 6);
}

TEST_F(UndoRecords, AStepHoldsOnlyWhatItTouchedAndEarlierStepsStillPlay) {
  // Added outside a step, so they are in the world (206 blocks) but must not appear in the step
  // recorded next.
  for (int i = 0; i < 200; ++i) gm->add_block("Cube", vec3(float(i), 0, 9));
  edit("colour", [&] { gm->update_block_property(block("b0"), BlockKeys::COLOR, "#ff0000"); });
  const WorldEdit* step = UndoHistory::peek_undo_edit();
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->blocks.changes.size(), 1u);
  // A colour change moves no block, so no places are kept, and the stores it did not touch stay
  // unset instead of being copied.
  EXPECT_TRUE(step->blocks.places.empty());
  EXPECT_FALSE(step->entities.has_value());
  EXPECT_FALSE(step->scripts.has_value());

  // A block removed and brought back by undo is the block the step before
  // it knows: undoing both gives the colour back on the new node.
  edit("delete", [&] { gm->remove_block_by_id("b0"); });
  // 206 blocks less the one removed.
  EXPECT_EQ(gm->block_count(), 205);
  manager->undo_last();
  MeshNode* again = block("b0");
  ASSERT_NE(again, nullptr);
  // The delete step must bring back the colour from just before the delete, not the one the block
  // was loaded with.
  EXPECT_EQ(gm->block_record(again)->color.toString(), "#ff0000");
  // The colour step was recorded on the earlier node and now has to find the block again on its
  // new one.
  manager->undo_last();
  EXPECT_EQ(gm->block_record(block("b0"))->color.toString(), "#336699");
  // b0 is back at the head of the list, not appended after the 200 added cubes.
  EXPECT_EQ(gm->get_all_blocks_data().first().toMap().value("Id").toString(), "b0");
  // Redo plays in the order of the edits, colour and then delete, so b0 ends up gone and the
  // cursor stands behind both steps.
  manager->redo_last();
  manager->redo_last();
  EXPECT_EQ(block("b0"), nullptr);
  EXPECT_EQ(UndoHistory::debug_info(), QStringLiteral("steps=2 cursor=2"));
}

TEST_F(UndoRecords, UndoPutsBackTheRecordsOwnNumbersIntoTheRecordAScriptHolds) {
  MeshNode* b = block("b1");
  // Taken before the edit, as a script would hold it; the undo has to write into this record and
  // not put another in its place.
  const std::shared_ptr<ZolRecord> live = gm->live_block_record("b1");
  edit("drag", [&] {
    b->set_position(vec3(5, 5, 5));
    gm->save_block_to_json(b);
  });
  ASSERT_DOUBLE_EQ(gm->block_record(b)->x, 5.0);
  manager->undo_last();
  ASSERT_EQ(block("b1"), b);  // the same node and record
  // Read back from the node, x would be the float nearest to 2.1, about 2.0999999, and this check
  // would fail. The number must come from the recorded double.
  EXPECT_DOUBLE_EQ(gm->block_record(b)->x, 2.1);
  EXPECT_DOUBLE_EQ(gm->block_record(b)->z, -0.3);
  EXPECT_NEAR(live->value("x").toDouble(), 2.1, 1e-12);
  // The node itself holds floats, so here the expected values are floats too.
  EXPECT_EQ(b->position(), vec3(2.1f, 0.5f, -0.3f));
}

TEST_F(UndoRecords, EntityAndScriptRecordsWrittenThroughHeldPointersStillGoBack) {
  // A pointer taken before the step: the step's copy must not change with it.
  QVariantMap* model = gm->get_entity_by_id("m");
  QVariantMap* script = &gm->get_scripts()[0];
  const QVariantMap before = gm->get_world_snapshot();
  edit("write", [&] {
    // These writes go straight into the maps and call no method of GameMain. Qt containers share
    // their data when copied, and a pointer into shared data would change the step's copy as well,
    // unless that copy is truly separate.
    model->insert("Name", "Changed");
    script->insert("Source", "changed()");
  });
  EXPECT_EQ(gm->get_entity_by_id("m")->value("Name").toString(), "Changed");
  manager->undo_last();
  EXPECT_EQ(gm->get_world_snapshot(), before);
  // Looked up again instead of read through the held pointer, which need not be valid once the
  // undo has put records back.
  EXPECT_EQ(gm->get_entity_by_id("m")->value("Name").toString(), "M");
  manager->redo_last();
  EXPECT_EQ(gm->get_scripts()[0].value("Source").toString(), "changed()");
}

TEST_F(UndoRecords, SnapshotCallersOfTheHistoryGetTheWorldOfAJournalStep) {
  const QVariantMap before = gm->get_world_snapshot();
  edit("delete", [&] { gm->remove_block_by_id("b3"); });
  const QVariantMap after = gm->get_world_snapshot();
  // Peeking plays there and back: the world stays as it is.
  EXPECT_EQ(UndoHistory::peek_undo(), before);
  EXPECT_EQ(gm->get_world_snapshot(), after);
  // The cursor counts the steps that are applied, and peeking must leave it at 1 just as it leaves
  // the world.
  EXPECT_EQ(UndoHistory::cursor(), 1);
  // undo() plays the step and gives the world it reached.
  const QVariantMap undone = UndoHistory::undo();
  EXPECT_EQ(undone, before);
  EXPECT_EQ(gm->get_world_snapshot(), before);
  EXPECT_EQ(UndoHistory::redo(), after);

  // A world model that goes leaves its steps unplayable, the cursor where it is.
  delete gm;
  // Cleared so that the fixture holds no pointer to the deleted model.
  gm = nullptr;
  EXPECT_TRUE(UndoHistory::undo().isEmpty());
  EXPECT_FALSE(UndoHistory::undo_recorded());
  // The redo above left the cursor at 1. The two failed undos neither move it nor drop the step.
  EXPECT_EQ(UndoHistory::debug_info(), QStringLiteral("steps=1 cursor=1"));
}

TEST_F(UndoRecords, TheCrashBackupHoldsTheBlocksAsASnapshotReadsThem) {
  edit("drag", [&] {
    block("b1")->set_position(vec3(5, 5, 5));
    gm->save_block_to_json(block("b1"));
  });
  // Set on the node after the last save of its record, so a backup written from the records alone
  // would differ from the snapshot.
  block("b2")->set_meta("anchored", false);  // a flag the node overrides
  // The test clock stays at 0, so no time passes between backups; an interval of 0 leaves nothing
  // to wait for.
  manager->backup_interval_ms = 0;
  ASSERT_TRUE(manager->dump_world_backup(QStringLiteral("check")));
  // The file is read only after the write has finished.
  manager->wait_for_backup();
  QFile f(EditorUndoManager::backup_path());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QVariantMap doc = engine::Json::parse(f.readAll()).value.toMap();
  const QVariantMap snap = gm->get_world_snapshot();
  for (const char* key : {"blocks", "entities", "scripts"}) {
    // Compared as JSON text, because values read from a file can come back with other number types
    // than those in the live snapshot.
    EXPECT_EQ(engine::Json::write(doc.value(key)), engine::Json::write(snap.value(key))) << key;
  }
  // A key missing on both sides would compare equal above, so the count makes sure that the blocks
  // were really written.
  EXPECT_EQ(doc.value("blocks").toList().size(), 6);
}
