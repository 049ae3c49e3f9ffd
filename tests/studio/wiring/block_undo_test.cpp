// The block commands of the keyboard over the Studio's root without its 3D
// view: each is one undo step, undo and redo keep what they can of the
// selection, and a step costs the same at any world size.

#include "editor_model/game_main.h"
#include "editor_model/undo_history.h"
#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/scene/mesh_node.h"
#include "studio/script_editor.h"
#include "studio/root_rig.h"

#include <QApplication>
#include <QKeyEvent>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The id doubles as the name, so the expected lists in the tests can be written as plain letters.
QVariantMap cube(const QString& id, double x) {
  return {{"Id", id}, {"Name", id}, {"Type", "Cube"}, {"X", x}, {"Y", 0.5}, {"Z", 0.0}, {"Anchored", true}};
}

class BlockUndo : public RootRig {
protected:
  // The undo history is reached through static calls and so is shared by the tests in this
  // program. It is cleared before the root opens and again after it closes, so no step leaks from
  // one test into the next.
  void SetUp() override {
    UndoHistory::clear();
    RootRig::SetUp();
  }
  void TearDown() override {
    RootRig::TearDown();
    UndoHistory::clear();
  }
  // Writes the blocks and scripts as a project file in the temporary home and opens the Studio on
  // that file. It returns void because the ASSERT macros need that.
  void open_with(const QVariantList& blocks, const QVariantList& scripts = {}) {
    const QString path = zvtest::temp_home() + QStringLiteral("/undo.zvproj");
    ASSERT_TRUE(engine::write_file_atomic(
        path, engine::Json::write(QVariantMap{{"blocks", blocks}, {"entities", QVariantList()}, {"scripts", scripts}})));
    studio = open(true, {path});
    zvtest::pump_frames(2);
    ASSERT_TRUE(studio && gm() && studio->hotkeys.get());
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    // Cleared once more after the opening, so step_count() starts at 0 and counts only what the
    // test itself does.
    UndoHistory::clear();
  }
  // Hands a key press straight to the root's input() and returns whether it was handled, so
  // EXPECT_TRUE(key(...)) also proves that the shortcut was taken. The event lives on the stack,
  // and ev points to it just for this call.
  bool key(int code, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // A key outside the text fields: the script editor may hold the focus.
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    QKeyEvent e(QEvent::KeyPress, code, mods);
    engine::InputEvent ev{&e};
    studio->input(ev);
    zvtest::pump_frames(1);
    return ev.handled;
  }
  GameMain* gm() { return studio->_get_game_main(); }
  Connector* hub() { return studio->connector_ref.data(); }
  // The ids come in the world's own order, so comparing this list checks the order of the blocks
  // as well as which ones exist.
  QStringList ids() {
    QStringList out;
    for (engine::MeshNode* b : gm()->get_blocks()) out << b->get_meta(QStringLiteral("id")).toString();
    return out;
  }
  // The hub keeps a single selected id apart from a selection of several. This folds both into one
  // list: several ids as they stand, one id as a list of one, nothing as an empty list.
  QStringList selected() {
    if (hub()->get_multi_selection().size() > 1) return hub()->get_multi_selection();
    return hub()->get_selected_id().isEmpty() ? QStringList() : QStringList{hub()->get_selected_id()};
  }
  EditorUIBuilder* studio = nullptr;
};

}  // namespace

TEST_F(BlockUndo, CutDuplicatePasteAndDeleteAreOneStepEachAndFourUndosGoBack) {
  // The count goes from 3 blocks to 2 after the cut, 4 after duplicating two, 5 after the paste
  // and 4 after the delete. Four undos lead back to 3.
  open_with({cube("a", 0.0), cube("b", 3.0), cube("c", 6.0)});
  const QVariantMap start = gm()->get_world_snapshot();

  hub()->select_block_ids({"a"});
  EXPECT_TRUE(key(Qt::Key_X, Qt::ControlModifier));
  EXPECT_EQ(ids(), (QStringList{"b", "c"}));
  EXPECT_EQ(UndoHistory::step_count(), 1);

  // What the 3D view shows selected is what is duplicated.
  hub()->select_block_ids({"b", "c"});
  EXPECT_TRUE(key(Qt::Key_D, Qt::ControlModifier));
  EXPECT_EQ(ids().size(), 4);
  EXPECT_EQ(UndoHistory::step_count(), 2);

  // The paste adds one block, not two: the clipboard still holds the cut "a", so duplicating "b"
  // and "c" did not replace it.
  EXPECT_TRUE(key(Qt::Key_V, Qt::ControlModifier));
  ASSERT_EQ(ids().size(), 5);
  EXPECT_EQ(UndoHistory::step_count(), 3);
  const QString pasted = ids().last();
  EXPECT_EQ(selected(), QStringList{pasted});

  // No selection is made here, because Delete acts on the pasted block that the paste left
  // selected.
  EXPECT_TRUE(key(Qt::Key_Delete));
  EXPECT_EQ(ids().size(), 4);
  EXPECT_FALSE(ids().contains(pasted));
  EXPECT_EQ(UndoHistory::step_count(), 4);

  for (int i = 0; i < 4; ++i) EXPECT_TRUE(key(Qt::Key_Z, Qt::ControlModifier));
  // "a" is first again, so undoing the cut restores its place in the list and does not append it.
  EXPECT_EQ(ids(), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(gm()->get_world_snapshot(), start);
}

TEST_F(BlockUndo, UndoAndRedoKeepTheSelectedIdsThatStillExist) {
  open_with({cube("a", 0.0), cube("b", 3.0)});
  hub()->select_block_ids({"a"});
  EXPECT_TRUE(key(Qt::Key_C, Qt::ControlModifier));
  EXPECT_TRUE(key(Qt::Key_V, Qt::ControlModifier));
  const QString pasted = ids().last();
  // Had the paste added nothing, the last id would be "b" and the checks on the pasted block would
  // prove nothing.
  ASSERT_NE(pasted, "b");
  hub()->select_block_ids({"b", pasted});

  EXPECT_TRUE(key(Qt::Key_Z, Qt::ControlModifier));
  EXPECT_FALSE(ids().contains(pasted));
  EXPECT_EQ(selected(), QStringList{"b"});

  // The selection is changed between undo and redo. The redo brings the pasted block back but
  // leaves "a" and "b" selected, without adding the block that returned.
  hub()->select_block_ids({"a", "b"});
  EXPECT_TRUE(key(Qt::Key_Y, Qt::ControlModifier));
  EXPECT_TRUE(ids().contains(pasted));
  EXPECT_EQ(selected(), (QStringList{"a", "b"}));
}

TEST_F(BlockUndo, DeletingAScriptInTheScriptEditorIsOneStep) {
  open_with({cube("a", 0.0)});
  const QString id = gm()->add_script(QStringLiteral("Door"), QString(), QStringLiteral("print(1)")).value("Id").toString();
  auto* ed = qobject_cast<ZolLuaScriptEditor*>(studio->script_editor.object());
  ASSERT_TRUE(ed);
  // The menu command carries no id, so the script to delete has to be open in the editor first.
  ed->open_script(id);
  // Adding and opening the script are preparation. Clearing here leaves the deletion as the one
  // step counted.
  UndoHistory::clear();
  ed->on_menu_id(ZolLuaScriptEditor::MENU_DELETE);
  EXPECT_TRUE(gm()->get_scripts().isEmpty());
  EXPECT_EQ(UndoHistory::step_count(), 1);
  EXPECT_TRUE(key(Qt::Key_Z, Qt::ControlModifier));
  ASSERT_EQ(gm()->get_scripts().size(), 1);
  EXPECT_EQ(gm()->get_scripts().first().value("Source").toString(), QStringLiteral("print(1)"));
}

// A world without blocks still changes: each command there is one step too.
TEST_F(BlockUndo, CommandsInAWorldWithoutBlocksAreOneStepEach) {
  // A project without blocks opens the default world: the user empties one.
  open_with({cube("a", 0.0)});
  while (!gm()->blocks.isEmpty()) gm()->remove_block(gm()->blocks.first());
  ASSERT_EQ(gm()->block_count(), 0);
  auto* ed = qobject_cast<ZolLuaScriptEditor*>(studio->script_editor.object());
  ASSERT_TRUE(ed);
  auto new_script = [this] {
    return gm()->add_script(QStringLiteral("Door"), QString(), QStringLiteral("print(1)")).value("Id").toString();
  };
  auto new_model = [this] { return gm()->add_entity(QStringLiteral("Model")).value("Id").toString(); };
  // setup runs before the history is cleared and returns the id that command receives. The cases
  // that create something need no preparation, so they return an empty id and ignore the argument.
  struct Case {
    const char* name;
    std::function<QString()> setup;
    std::function<void(const QString&)> command;
  } cases[] = {
      {"new script", [] { return QString(); }, [this](const QString&) { studio->_on_script_new(QString()); }},
      {"delete script in the script editor", new_script,
       [ed](const QString& id) {
         ed->open_script(id);
         ed->on_menu_id(ZolLuaScriptEditor::MENU_DELETE);
       }},
      {"delete script in the explorer", new_script, [this](const QString& id) { studio->_on_script_delete(id); }},
      {"add model", [] { return QString(); },
       [this](const QString&) { studio->_on_entity_add(QStringLiteral("Model")); }},
      {"delete model", new_model, [this](const QString& id) { studio->_on_entity_remove(id); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString id = c.setup();
    UndoHistory::clear();
    // Taken after setup, so "before" already holds the script or model that a delete case is about
    // to remove.
    const QVariantMap before = gm()->get_world_snapshot();
    c.command(id);
    const QVariantMap after = gm()->get_world_snapshot();
    // A command that changed nothing would make the undo and redo comparisons below pass without
    // meaning.
    ASSERT_NE(after, before);
    EXPECT_EQ(UndoHistory::step_count(), 1);
    EXPECT_TRUE(key(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(gm()->get_world_snapshot(), before);
    // The editor never stays on a script the undo took away.
    const QString shown = ed->current_script_id();
    EXPECT_TRUE(shown.isEmpty() || gm()->get_script_by_id(shown)) << shown.toStdString();
    EXPECT_TRUE(key(Qt::Key_Y, Qt::ControlModifier));
    EXPECT_EQ(gm()->get_world_snapshot(), after);
    // Undoing a second time shows that a redone step can be undone again. What setup made stays in
    // the world for the next case, which is why each case compares with its own snapshot and not
    // with an empty world.
    EXPECT_TRUE(key(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(gm()->block_count(), 0);
    EXPECT_EQ(gm()->get_world_snapshot(), before);
  }
}
