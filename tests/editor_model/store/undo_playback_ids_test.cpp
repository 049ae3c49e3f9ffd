// An undo or redo of a journal step names what it changed: the ids it
// brings back, takes away and rewrites, with the block fields, and tells the
// world model's listeners once, however many stores it moved.

#include "editor_model/editor_undo_manager.h"
#include "editor_model/undo_history.h"
#include "editor_model/undo_journal.h"
#include "engine/scene/mesh_node.h"
#include "world/block_keys.h"

#include "editor_model/world_model_fixture.h"

#include <QSet>
#include <functional>

using engine::vec3;

namespace {

// The name equals the id, so a rename is easy to tell. An empty parent means the cube stands in no
// group.
QVariantMap cube(const QString& id, double x, const QString& parent = QString()) {
  return {{"Id", id}, {"Type", "Cube"}, {"Name", id}, {"X", x}, {"Y", 0.5}, {"Z", 0.0}, {"ParentId", parent}};
}

// The order of ids within a list is no part of what is checked, so the lists are compared as sets.
QSet<QString> set_of(const QStringList& ids) { return QSet<QString>(ids.begin(), ids.end()); }

// Wires a real undo manager to the model through a Shell of callbacks and records what each
// playback reports.
class UndoPlaybackIds : public WorldModelTest {
protected:
  void SetUp() override {
    WorldModelTest::SetUp();
    // The history is static and outlives a test; steps or a depth left by an earlier one would
    // change the outcome here.
    UndoHistory::clear();
    UndoHistory::set_max_depth(UndoHistory::MAX_DEPTH);
    QVariantList blocks;
    // Cubes b0 to b4 stand at x = 0, 2, 4, 6 and 8, and only b4 belongs to the model "m".
    for (int i = 0; i < 5; ++i) blocks << cube(QStringLiteral("b%1").arg(i), 2.0 * i, i == 4 ? "m" : "");
    load_blocks_model_light_script(gm, blocks);
    EditorUndoManager::Shell shell;
    EditorUndoManager::bind_world_model(shell, gm);
    shell.hub_block_count = [this] { return gm->block_count(); };
    shell.ensure_connector = [] { return true; };
    shell.world_played = [this](const WorldEditIds& ids) { played.push_back(ids); };
    // Counted so that the test can show that playback never fell back to a refresh of the whole
    // world.
    shell.refresh_after_world_change = [this](const QString&, bool) { ++whole_refreshes; };
    manager = std::make_unique<EditorUndoManager>(nullptr, shell);
    // A clock that stands still keeps the manager's behaviour independent of how fast the test
    // runs.
    manager->now_msec = [] { return qint64(0); };
    QObject::connect(gm, &GameMain::world_changed, [this] { ++notices; });
  }
  // The manager goes first, as its shell refers to the model that the base class takes down.
  void TearDown() override {
    manager.reset();
    UndoHistory::clear();
    WorldModelTest::TearDown();
  }
  std::unique_ptr<EditorUndoManager> manager;
  std::vector<WorldEditIds> played;
  int whole_refreshes = 0;
  int notices = 0;
};

// What one playback should name. The fields are listed by name here and turned into a bit mask at
// the comparison.
struct Expect {
  QStringList added, removed, changed;
  quint8 parts = 0;
  QList<BlockRecord::Field> fields;
};

}  // namespace

TEST_F(UndoPlaybackIds, UndoAndRedoNameTheIdsTheyChangedAndTellTheWorldOnce) {
  using F = BlockRecord;
  constexpr quint8 B = WorldEditIds::Blocks, E = WorldEditIds::Entities, S = WorldEditIds::Scripts;
  struct Case {
    const char* label;
    std::function<void(GameMain*)> edit;
    // What the undo names; the redo names the same with added and removed swapped.
    Expect undo;
  };
  // Read before the table is built, because the script case captures this id for both its edit and
  // its expectation.
  const QString script = gm->get_scripts()[0].value("Id").toString();
  const std::vector<Case> cases = {
      {"delete", [](GameMain* g) { g->remove_block_by_id("b1"); }, {{"b1"}, {}, {}, B}},
      // The light on the block goes with it and comes back with it.
      {"delete with a light", [](GameMain* g) { g->remove_block_by_id("b2"); }, {{"b2", "l"}, {}, {}, B | E}},
      {"rename", [](GameMain* g) { g->rename_block(g->get_block_by_id("b0"), "Renamed"); },
       {{}, {}, {"b0"}, B, {F::Name}}},
      {"colour", [](GameMain* g) { g->update_block_property(g->get_block_by_id("b3"), BlockKeys::COLOR, "#ff0000"); },
       {{}, {}, {"b3"}, B, {F::Color}}},
      {"re-parent", [](GameMain* g) { g->set_parent("b0", "m", "block"); }, {{}, {}, {"b0"}, B, {F::ParentId}}},
      {"ungroup", [](GameMain* g) { g->ungroup_entity("m"); }, {{"m"}, {}, {"b4"}, B | E, {F::ParentId}}},
      {"script", [script](GameMain* g) { g->update_script(script, {{"Source", "print(2)"}}); },
       {{}, {}, {script}, S}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Leaves the case's own step as the only one in the history, so undo and redo cannot reach
    // another case.
    UndoHistory::clear();
    manager->push_undo(QString::fromLatin1(c.label));
    c.edit(gm);
    manager->finish_undo();
    // Undo has to run before redo, as there is nothing to redo until the step has been taken back.
    for (const bool back : {true, false}) {
      SCOPED_TRACE(back ? "undo" : "redo");
      played.clear();
      notices = 0;
      back ? manager->undo_last() : manager->redo_last();
      // Stops the test here if nothing was reported, since front() on an empty vector is
      // undefined.
      ASSERT_EQ(played.size(), 1u);
      const WorldEditIds& ids = played.front();
      // For "delete" the undo adds b1 and removes nothing; the redo adds nothing and removes b1.
      // Changed ids are the same both ways.
      EXPECT_EQ(set_of(ids.added), set_of(back ? c.undo.added : c.undo.removed));
      EXPECT_EQ(set_of(ids.removed), set_of(back ? c.undo.removed : c.undo.added));
      EXPECT_EQ(set_of(ids.changed), set_of(c.undo.changed));
      EXPECT_EQ(ids.parts, c.undo.parts);
      EXPECT_EQ(ids.untold, 0);
      quint32 fields = 0;
      // Each field sets the bit of its enum value. A step that only adds or removes blocks expects
      // 0.
      for (BlockRecord::Field f : c.undo.fields) fields |= 1u << f;
      EXPECT_EQ(ids.fields, fields);
      // Still one notice for "delete with a light", which moves both the block store and the
      // entity store.
      EXPECT_EQ(notices, 1);
    }
    // The loop ended on a redo, so this takes the edit back and the next case starts from the
    // loaded world.
    manager->undo_last();
  }
  EXPECT_EQ(whole_refreshes, 0);
}

TEST_F(UndoPlaybackIds, AStepThatAddsAndGroupsNamesTheNewIdsAndAReorderNamesEveryBlockMoved) {
  manager->push_undo("group");
  const QString made = gm->add_block("Cube", vec3(9, 0, 9))->get_meta(BlockKeys::ID).toString();
  const QString model = gm->group_blocks({made, "b0"});
  manager->finish_undo();
  ASSERT_FALSE(model.isEmpty());
  manager->undo_last();
  ASSERT_EQ(played.size(), 1u);
  // The grouped cube and the new model both go. b0 existed before the step and only loses its
  // parent, so it counts as changed.
  EXPECT_EQ(set_of(played[0].removed), (QSet<QString>{made, model}));
  EXPECT_EQ(set_of(played[0].changed), QSet<QString>{"b0"});
  EXPECT_TRUE(played[0].added.isEmpty());

  // A whole-world restore that reverses the list: every block moved is
  // named, so a listener can put them in their order.
  UndoHistory::clear();
  // The undo above left its report in the list, and the size is checked again below.
  played.clear();
  manager->push_undo("reverse");
  QVariantMap snap = gm->get_world_snapshot();
  QVariantList blocks = snap["blocks"].toList();
  std::reverse(blocks.begin(), blocks.end());
  snap["blocks"] = blocks;
  // Restoring inside an open step makes the whole reordering part of that step.
  gm->restore_world_snapshot(snap);
  manager->finish_undo();
  manager->undo_last();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].untold, 0);
  QSet<QString> all;
  for (int i = 0; i < 5; ++i) all.insert(QStringLiteral("b%1").arg(i));
  // The order turns from b0..b4 to b4..b0, and b2, which keeps index 2, is expected as well. Which
  // of the three lists names a block is left open.
  EXPECT_EQ(set_of(played[0].added + played[0].removed + played[0].changed), all);
}
