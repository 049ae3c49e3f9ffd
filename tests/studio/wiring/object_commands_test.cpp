// The object commands of the Studio's root over its real world model, hub and
// explorer, without the 3D view: what each one changes, which undo step it
// leaves and what it says.

#include "editor_model/game_main.h"
#include "editor_model/undo_history.h"
#include "engine/core/paths.h"
#include "engine/scene/mesh_node.h"
#include "studio/object_save_dialog.h"
#include "studio/panels/scene_explorer.h"
#include "studio/root_rig.h"
#include "world/component_kinds.h"
#include "support/console_capture.h"
#include "zollua/zol_value.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The labels of the undo steps opened while it lives.
struct UndoSteps : zvtest::ConsoleCapture {
  // Keeps the captured lines that start with the prefix and cuts it off, so "↩️ Undo begin: add
  // Light" yields "add Light". The labels stay in the order the steps were opened; an empty list
  // means no step began while this object lived.
  QStringList labels() const {
    static const QString begin = QStringLiteral("↩️ Undo begin: ");
    QStringList out;
    for (const QString& l : lines) {
      if (l.startsWith(begin)) out << l.mid(begin.size());
    }
    return out;
  }
};

// Answers the save question as the test says; remembers the last one asked.
class FakeSaveDialog : public ObjectSaveDialog {
public:
  using ObjectSaveDialog::ObjectSaveDialog;
  // A QPointer, so it turns null once the dialog is destroyed; the save test relies on that to see
  // that a finished dialog is freed.
  static inline QPointer<FakeSaveDialog> last;
  // Opens no window. The test plays the user afterwards by calling choose() or cancel() on the
  // recorded dialog.
  void popup() override { last = this; }
};

}  // namespace

// Fixture that opens the root once per test and keeps its hub, its world model and the ids of the
// starting blocks. The tests call the root's handlers directly, then read the outcome back from
// the world model and the console.
class ObjectCommands : public RootRig {
protected:
  // The undo history is static and outlives a test, so it is emptied before the root is built. The
  // blocks' ids are collected in the hub's order; a failed assertion here makes gtest skip the
  // test body, so the tests can index ids without checking.
  void SetUp() override {
    UndoHistory::clear();
    RootRig::SetUp();
    studio = open();
    ASSERT_NE(studio, nullptr);
    hub = studio->connector_ref.data();
    gm = studio->_get_game_main();
    ASSERT_TRUE(hub && gm);
    for (const auto& b : hub->get_blocks()) ids << b->get_meta(QStringLiteral("id")).toString();
    ASSERT_GE(ids.size(), 6);
  }
  void TearDown() override {
    // The root goes first, so that the clear also drops any step recorded while it closes.
    RootRig::TearDown();
    UndoHistory::clear();
  }
  SceneExplorer* tree() const { return qobject_cast<SceneExplorer*>(studio->my_explorer.object()); }
  // Entities keep their parent under "ParentId" in their record, blocks under the "parent_id"
  // meta; an empty text means the top level. The id must name a living object, as a deleted block
  // is looked up as null.
  QString parent_of(const QString& id) {
    if (gm->_is_entity_id(id)) return gm->get_entity(id).value("ParentId").toString();
    return gm->get_block_by_id(id)->get_meta(QStringLiteral("parent_id")).toString();
  }
  // Rows picked in the tree, the tree rebuilt first so model rows exist.
  void pick_rows(const QStringList& raw) {
    studio->_refresh_after_world_change();
    // Both selections are emptied, so only the given rows count afterwards. Called with an empty
    // list, this leaves nothing selected in either place.
    hub->clear_selection();
    tree()->deselect_all();
    tree()->select_ids(raw);
  }
  // A root without a toast reads as an empty text.
  QString toast() const { return studio->toast() ? studio->toast()->text() : QString(); }
  int entity_count() { return gm->get_entities().size(); }

  EditorUIBuilder* studio = nullptr;
  Connector* hub = nullptr;
  GameMain* gm = nullptr;
  QStringList ids;
};

TEST_F(ObjectCommands, AComponentNeedsAContainerAndAModelGoesToTheTopLevel) {
  // Nothing selected since start-up.
  {
    // Each block has its own capture, so the labels compared are those of that block's commands
    // alone.
    UndoSteps steps;
    const int before = entity_count();
    studio->_on_add_element_selected(component_kinds::find("Sound")->menu_id);
    EXPECT_TRUE(steps.has("Sound needs a parent object — select a block or model first"));
    EXPECT_TRUE(steps.labels().isEmpty());
    EXPECT_EQ(entity_count(), before);
  }
  hub->select_block(ids[0], false);
  QString light;
  {
    UndoSteps steps;
    studio->_on_add_element_selected(component_kinds::find("Light")->menu_id);
    EXPECT_EQ(steps.labels(), QStringList{"add Light"});
    const QString line = steps.first("➕ Light created: Light (");
    ASSERT_FALSE(line.isEmpty());
    // The console line ends in the new id in brackets: for "Light (X)" the part after the last
    // bracket is "X)", and dropping one character leaves "X". Cutting at the last bracket keeps
    // this right even if the name holds one.
    light = line.section('(', -1).chopped(1);
    EXPECT_EQ(parent_of(light), ids[0]);
    EXPECT_EQ(gm->get_entity(light).value("Name"), "Light");
  }
  {
    // The hub's selection names a component: refused.
    hub->set_selected_id(light);
    UndoSteps steps;
    const int before = entity_count();
    studio->_on_entity_add("Light");
    EXPECT_TRUE(steps.has("Light cannot be attached to another component"));
    EXPECT_TRUE(steps.labels().isEmpty());
    EXPECT_EQ(entity_count(), before);
  }
  {
    // A block is selected on purpose: the model must ignore it, end up with no parent and take in
    // no members.
    hub->select_block(ids[1], false);
    UndoSteps steps;
    studio->_on_add_element_selected(EditorUIBuilder::AE_MODEL);
    EXPECT_EQ(steps.labels(), QStringList{"add Model"});
    const QString model = steps.first("➕ Model created: ").section('(', -1).chopped(1);
    ASSERT_TRUE(gm->_is_entity_id(model));
    EXPECT_EQ(parent_of(model), "");
    EXPECT_TRUE(gm->get_entity_member_ids(model).isEmpty());
  }
  {
    // A component row selected after a model row: the sound goes to the model.
    const QString model = gm->group_blocks({ids[2], ids[3]});
    studio->_on_entity_selected(model);
    studio->_on_entity_selected(light);
    UndoSteps steps;
    studio->_on_entity_add("Sound");
    const QString sound = steps.first("➕ Sound created: ").section('(', -1).chopped(1);
    EXPECT_EQ(parent_of(sound), model);
    // The viewport's menu names the parent itself.
    studio->_on_component_add("Value", ids[4]);
    EXPECT_TRUE(steps.has(QStringLiteral("➕ Value added to %1: ").arg(ids[4])));
    studio->_on_component_add("Value", "");
    EXPECT_TRUE(steps.has("Value needs a parent object"));
    // Three commands ran but only two steps are listed, since the one with the empty parent was
    // refused before a step was opened.
    EXPECT_EQ(steps.labels(), (QStringList{"add Sound", "add Value"}));
  }
}

TEST_F(ObjectCommands, AddElementIdsRunTheirCommand) {
  hub->select_block(ids[0], false);
  // One menu id and what it must leave behind. The three numbers are differences against the
  // counts just before the command, not totals.
  struct Case {
    int id;
    QStringList steps;
    int new_blocks, new_entities, new_scripts;
  };
  // The row for 205, for example, expects one step called "add TextLabel" and one more entity,
  // with blocks and scripts unchanged. Rows with no steps and three zeros are ids that must change
  // nothing.
  const Case cases[] = {
      {100, {"add Cube"}, 1, 0, 0},   {104, {"add Torus"}, 1, 0, 0}, {200, {"new script"}, 0, 0, 1},
      {205, {"add TextLabel"}, 0, 1, 0}, {211, {"add TouchDetector"}, 0, 1, 0},
      {108, {}, 0, 0, 0},            {202, {}, 0, 0, 0},           {212, {}, 0, 0, 0},
      {223, {}, 0, 0, 0},            {99, {}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Selected anew each round, so every command starts from the same selection whatever the one
    // before it left.
    hub->select_block(ids[0], false);
    // Counted again each round, because the objects added by earlier rows stay in the world.
    const int blocks = gm->block_count(), entities = entity_count(), scripts = gm->get_scripts().size();
    UndoSteps steps;
    studio->_on_add_element_selected(c.id);
    EXPECT_EQ(steps.labels(), c.steps);
    EXPECT_EQ(gm->block_count() - blocks, c.new_blocks);
    EXPECT_EQ(entity_count() - entities, c.new_entities);
    EXPECT_EQ(gm->get_scripts().size() - scripts, c.new_scripts);
  }
  // The script of id 200 is at the top level.
  EXPECT_EQ(gm->get_scripts().last().value("ParentId").toString(), "");
  hub->select_block(ids[0], false);
  UndoSteps steps;
  // One selected block is too few for a union: the refusal shows as a toast and no step is opened.
  studio->_on_add_element_selected(EditorUIBuilder::AE_UNION);
  EXPECT_EQ(toast(), "Select 2+ blocks for Union");
  EXPECT_TRUE(steps.labels().isEmpty());
}

// Which ids a selection names is group_target_ids' own test; here the root
// hands it the tree's rows, or the hub's selection when no row is picked.
TEST_F(ObjectCommands, GroupTakesTheTreesRowsOrElseTheHubsSelection) {
  const QString b = gm->group_blocks({ids[0], ids[1]});
  // The "E:" prefix marks an entity id among block ids. This nests the models: A holds B and the
  // third block, while B holds the first two.
  const QString a = gm->group_blocks({"E:" + b, ids[2]});
  ASSERT_EQ(parent_of(b), a);
  pick_rows({ids[0], ids[1], ids[2], ids[3]});
  // The first three blocks are everything inside A, so they collapse into A itself; the fourth
  // belongs to no model and stays a plain block id.
  EXPECT_EQ(studio->_selected_group_block_ids(), (QStringList{"E:" + a, ids[3]}));
  // Loose blocks in the tree's row order: A's own block before B's.
  pick_rows({ids[0], ids[2]});
  EXPECT_EQ(studio->_selected_group_block_ids(), (QStringList{ids[2], ids[0]}));
  // Without tree rows the hub's selection counts.
  pick_rows({});
  hub->set_multi_selection({ids[0], ids[1]});
  // Comes after the hub's selection is set, so no row is picked in the tree when the ids are read.
  tree()->deselect_all();
  // The two selected blocks make up the whole of B, so B is named in their place, and not A, whose
  // own block is missing.
  EXPECT_EQ(studio->_selected_group_block_ids(), QStringList{"E:" + b});

  {
    pick_rows({});
    UndoSteps steps;
    studio->_on_group_pressed();
    EXPECT_TRUE(steps.has("No blocks to group — select blocks first"));
    EXPECT_TRUE(steps.labels().isEmpty());
  }
  pick_rows({ids[0], ids[1], ids[2], ids[3]});
  UndoSteps steps;
  studio->_on_group_pressed();
  EXPECT_EQ(steps.labels(), QStringList{"group"});
  // The new group has no id to hand, so it is found as A's parent. B still sitting under A shows
  // that grouping wraps a model without flattening it.
  const QString group = parent_of(a);
  ASSERT_FALSE(group.isEmpty());
  EXPECT_EQ(parent_of(ids[3]), group);
  EXPECT_EQ(parent_of(b), a);
}

TEST_F(ObjectCommands, ModelCommandsDuplicateUngroupAndRemove) {
  const QString model = gm->group_blocks({ids[0], ids[1]});
  UndoSteps steps;
  studio->_on_entity_duplicate(model);
  // This line ends in the bare id without brackets, so everything after the first ": " is taken.
  const QString copy = steps.first("📦 Model duplicated: ").section(": ", 1);
  ASSERT_TRUE(gm->_is_entity_id(copy));
  EXPECT_NE(copy, model);
  EXPECT_EQ(gm->get_entity_member_ids(copy).size(), 2);
  // Duplicating a model opens no step under this command, unlike the ungroup and the delete that
  // follow.
  EXPECT_TRUE(steps.labels().isEmpty());

  // Ungrouping removes only the model: its blocks live on at the top level, and the hub's
  // selection is emptied.
  studio->_on_entity_ungroup(model);
  EXPECT_FALSE(gm->_is_entity_id(model));
  EXPECT_EQ(parent_of(ids[0]), "");
  EXPECT_TRUE(hub->get_selected_id().isEmpty());

  // Counted after the ungroup, so the drop of two below comes from the copy's members going with
  // it.
  const int blocks = gm->block_count();
  studio->_on_entity_remove(copy);
  EXPECT_FALSE(gm->_is_entity_id(copy));
  EXPECT_EQ(gm->block_count(), blocks - 2);
  EXPECT_EQ(steps.labels(), (QStringList{"ungroup", "delete"}));

  hub->clear_selection();
  pick_rows({});
  studio->_on_ungroup_pressed();
  EXPECT_TRUE(steps.has("No model selected to ungroup"));
  // The refused ungroup adds no step to the two already there.
  EXPECT_EQ(steps.labels().size(), 2);
}

TEST_F(ObjectCommands, DeletingTheTreesRowsIsOneStepAndSaysWhetherAnythingWent) {
  const QString model = gm->group_blocks({ids[1], ids[2]});
  {
    pick_rows({});
    UndoSteps steps;
    EXPECT_FALSE(studio->_delete_from_explorer());
    EXPECT_TRUE(steps.labels().isEmpty());
  }
  // The second block is picked both by itself and through its model, which must still give a
  // single delete step.
  pick_rows({"E:" + model, ids[1], ids[4]});
  UndoSteps steps;
  EXPECT_TRUE(studio->_delete_from_explorer());
  EXPECT_EQ(steps.labels(), QStringList{"delete"});
  EXPECT_FALSE(gm->_is_entity_id(model));
  // The third block was never picked itself; it goes because its model does.
  for (const QString& id : {ids[1], ids[2], ids[4]}) EXPECT_EQ(gm->get_block_by_id(id), nullptr) << id.toStdString();
  EXPECT_NE(gm->get_block_by_id(ids[0]), nullptr);
}

TEST_F(ObjectCommands, ADropLeavesARefusedMoveWhereItWasAndMovesTheRest) {
  const QString model = gm->group_blocks({ids[1], ids[2]});
  UndoSteps steps;
  // The target lies inside the model being dropped, so the model would become a child of its own
  // member. That move is refused, the loose block still moves, and the whole drop is one step.
  studio->_on_reparent({"E:" + model, ids[4]}, ids[1]);
  EXPECT_EQ(parent_of(model), "");
  EXPECT_EQ(parent_of(ids[4]), ids[1]);
  EXPECT_EQ(steps.labels(), QStringList{"reparent"});
}

TEST_F(ObjectCommands, SaveToJsonProposesACleanNameAndAddsTheExtension) {
  // The factory is static and would stay replaced for later tests, so the end of this one installs
  // the system dialog again.
  ObjectSaveDialog::make = [](QWidget*, QObject* owner) -> ObjectSaveDialog* { return new FakeSaveDialog(owner); };
  QTemporaryDir dir;
  // The slash cannot stand in a file name, so the proposal checked below is "a_b.json".
  gm->rename_block(gm->get_block_by_id(ids[0]), "a/b");
  struct Case {
    QString chosen, written;
  };
  // The extension is added only where it is absent, compared without regard to case: "x" becomes
  // "x.json", while "y.JSON" keeps its spelling.
  const Case cases[] = {{"x", "x.json"}, {"y.JSON", "y.JSON"}, {"z.json", "z.json"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen.toStdString());
    zvtest::ConsoleCapture console;
    studio->_on_object_save_json(ids[0]);
    QPointer<FakeSaveDialog> d = FakeSaveDialog::last;
    ASSERT_TRUE(d);
    EXPECT_EQ(d->title, "Save to JSON");
    EXPECT_EQ(d->file_name, "a_b.json");
    EXPECT_EQ(d->filter, "*.json");
    EXPECT_EQ(d->filter_label, "JSON (*.json)");
    EXPECT_EQ(d->folder, engine::Paths::user_data());
    EXPECT_EQ(d->size, window->size() * 0.6);
    d->choose(dir.filePath(c.chosen));
    EXPECT_TRUE(QFile::exists(dir.filePath(c.written)));
    EXPECT_TRUE(console.has("💾 Saved object to JSON: " + dir.filePath(c.written)));
    // A deleteLater() only posts an event, and no event loop runs here to deliver it. Sending the
    // deferred deletes by hand destroys the dialog, after which the pointer reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(d);
  }
  // A model: its Name; a cancel frees the dialog and writes nothing.
  const QString model = gm->group_blocks({ids[1], ids[2]});
  gm->rename_entity(model, "House");
  studio->_on_object_save_json(model);
  QPointer<FakeSaveDialog> d = FakeSaveDialog::last;
  ASSERT_TRUE(d);
  EXPECT_EQ(d->file_name, "House.json");
  d->cancel();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(d);

  // Export: no proposed name, its own extension; a failure is said.
  zvtest::ConsoleCapture console;
  studio->_on_entity_export_zvmodel(model);
  d = FakeSaveDialog::last;
  ASSERT_TRUE(d);
  EXPECT_EQ(d->title, "Export to .zvmodel");
  EXPECT_EQ(d->file_name, "");
  EXPECT_EQ(d->filter_label, "Zolvar Model (*.zvmodel)");
  d->choose(dir.filePath("m"));
  EXPECT_TRUE(QFile::exists(dir.filePath("m.zvmodel")));
  EXPECT_TRUE(console.has("💾 Exported model: " + dir.filePath("m.zvmodel")));
  // An id that names no model: once a path has been chosen, the console must name that id.
  studio->_on_entity_export_zvmodel("no-such-model");
  FakeSaveDialog::last->choose(dir.filePath("n.zvmodel"));
  EXPECT_TRUE(console.has("Could not export model: no-such-model"));
  ObjectSaveDialog::make = [](QWidget* w, QObject* owner) -> ObjectSaveDialog* {
    return new SystemObjectSaveDialog(w, owner);
  };
}

TEST_F(ObjectCommands, ScriptCommandsAndTheEditorShowingThem) {
  ScriptEditorView* editor = studio->script_editor.get();
  ASSERT_TRUE(editor);
  UndoSteps steps;
  studio->_on_script_new(ids[0]);
  // New scripts are appended, so the last entry is the one just made.
  const QString first = gm->get_scripts().last().value("Id").toString();
  EXPECT_EQ(gm->get_script_by_id(first)->value("Name"), "New Script");
  EXPECT_EQ(editor->current_script_id(), first);
  EXPECT_EQ(studio->_active_tab(), "script");

  studio->_on_script_copy(first);
  // Pasted with no parent given, the copy lands under the block that holds the original.
  studio->_on_script_paste("");
  const QString pasted = gm->get_scripts().last().value("Id").toString();
  ASSERT_NE(pasted, first);
  EXPECT_EQ(gm->get_script_by_id(pasted)->value("ParentId"), ids[0]);
  EXPECT_EQ(gm->get_script_by_id(pasted)->value("Name"), "New Script Copy");
  studio->_on_script_duplicate(pasted);
  const QString twin = gm->get_scripts().last().value("Id").toString();
  ASSERT_NE(twin, pasted);

  // Another script goes: the editor stays on its own.
  studio->_on_script_delete(twin);
  EXPECT_EQ(editor->current_script_id(), first);
  EXPECT_EQ(studio->_active_tab(), "script");
  // Cutting the script on show empties the editor and brings the "view" tab back, unlike the
  // deletion of another script above.
  studio->_on_script_cut(first);
  EXPECT_EQ(gm->get_script_by_id(first), nullptr);
  EXPECT_EQ(editor->current_script_id(), "");
  EXPECT_EQ(studio->_active_tab(), "view");
  // Copying is missing from the list because it leaves the world as it is and opens no step.
  EXPECT_EQ(steps.labels(),
            (QStringList{"new script", "paste script", "duplicate script", "delete script", "cut script"}));

  // The editor's test run reaches the block under its script.
  EXPECT_TRUE(studio->_get_block_for_script("").is_nil());
  EXPECT_TRUE(studio->_get_block_for_script("no-such-block").is_nil());
  // The argument is the id of the block that a script sits under, not the id of the script.
  EXPECT_FALSE(studio->_get_block_for_script(ids[0]).is_nil());
  hub->clear_selection();
  EXPECT_TRUE(studio->_get_selected_block_target().is_nil());
  hub->select_block(ids[1], false);
  EXPECT_FALSE(studio->_get_selected_block_target().is_nil());
}

// Has no SetUp of its own, so the test itself opens the root and can ask for one without a world.
class ObjectCommandsWithoutWorld : public RootRig {};

TEST_F(ObjectCommandsWithoutWorld, CommandsSayWhatIsMissing) {
  EditorUIBuilder* studio = open(false);
  ASSERT_TRUE(studio);
  ASSERT_EQ(studio->_get_game_main(), nullptr);
  zvtest::ConsoleCapture console;
  studio->_on_script_new("");
  studio->_on_entity_add("Model");
  studio->_on_object_save_json("b1");
  EXPECT_TRUE(console.has("❌ GameMain not found for script creation"));
  EXPECT_TRUE(console.has("❌ GameMain not found for entity creation"));
  EXPECT_TRUE(console.has("Save to JSON: GameMain unavailable"));
  // Without a world these two report nothing to work on, an empty list and false, instead of
  // failing.
  EXPECT_TRUE(studio->_selected_group_block_ids().isEmpty());
  EXPECT_FALSE(studio->_delete_from_explorer());
}
