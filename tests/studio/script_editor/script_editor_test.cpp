/*
 * Drives the script editor in two settings: over a world model alone, with a host that notes each
 * request the editor makes, and mounted in a Studio opened by the root rig. Both fixtures share
 * helpers that add scripts to the model and read their records back, so a test can compare what
 * the editor shows with what the model holds. Edits reach the record at once, while a script's
 * output and run-time errors need pumped frames, which is why runs are followed by a pump before
 * they are checked.
 */
#include "studio/script_editor.h"

#include "editor_model/editor_undo_manager.h"
#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "editor_model/undo_history.h"
#include "engine/scene/world3d.h"
#include "engine/scene/mesh_node.h"
#include "studio/code_field.h"
#include "studio/editor_ui_builder.h"
#include "studio/layout.h"
#include "studio/project_controller.h"
#include "studio/script_check.h"
#include "studio/script_highlighter.h"
#include "studio/root_rig.h"
#include "studio/tabs_and_windows.h"
#include "studio/viewport/block_lookup.h"
#include "studio/viewport/connector.h"
#include "support/console_capture.h"
#include "support/world_model_rig.h"
#include "world/block_keys.h"
#include "zollua/zollua_runtime.h"

#include <QApplication>
#include <QColor>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

using Kind = ScriptHighlighter::Kind;

// The events go straight to the widget and are handled before this returns. That bypasses the
// window's shortcut handling, so a test that cares about shortcuts has to send the
// ShortcutOverride event itself.
void key(QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
  QKeyEvent press(QEvent::KeyPress, k, mods, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, k, mods, text);
  QApplication::sendEvent(w, &release);
}

// The colour the highlighter gave the character at pos of the first line.
QColor colour_at(ZolLuaScriptEditor* ed, int pos) {
  const QTextBlock b = ed->code()->document()->firstBlock();
  // A syntax highlighter puts its colours in the block's layout, not in the document's own
  // character formats, so they have to be read here. A range is half open: start 0 with length 5
  // covers positions 0 to 4.
  for (const QTextLayout::FormatRange& r : b.layout()->formats()) {
    if (pos >= r.start && pos < r.start + r.length) return r.format.foreground().color();
  }
  // A character outside every range counts as plain, so the highlighter may leave plain text
  // without a format.
  return ScriptHighlighter::colour_of(Kind::Plain);
}

// What a test does with the editor and the world model, whichever fixture
// made them.
class ScriptEditorCalls {
protected:
  // Both pointers are null until the fixture's SetUp fills them, and the helpers below use them
  // unchecked.
  ZolLuaScriptEditor* ed = nullptr;
  GameMain* gm = nullptr;

  // Adds to the model only and returns the new record's id; the editor does not show the script
  // until a test calls open_script. An empty parent makes a top-level script.
  QString add(const QString& source, const QString& parent = QString(), const QString& name = QStringLiteral("New Script")) {
    return gm->add_script(name, parent, source).value(QStringLiteral("Id")).toString();
  }
  // Returns a copy taken at the time of the call, so call it again after each change. An unknown
  // id gives an empty map, which is how the tests recognise a deleted script.
  QVariantMap record(const QString& id) {
    for (const QVariantMap& r : gm->get_scripts()) {
      if (r.value(QStringLiteral("Id")).toString() == id) return r;
    }
    return {};
  }
  void type(const QString& text) {
    ed->code()->setFocus();
    // The key code is 0 and only the text is set, so the field inserts each character as an edit
    // of its own: "local n = 12" makes twelve.
    for (const QChar c : text) key(ed->code(), 0, Qt::NoModifier, QString(c));
  }
};

// The editor over the world model alone, with a real undo manager and a
// record of what it asked of the Studio; no Studio window.
class ScriptEditorTest : public ::testing::Test, public ScriptEditorCalls {
protected:
  void SetUp() override {
    // The rig has to be built first, because the world, the model and the undo manager used below
    // come from it.
    rig.build(true);
    world = rig.world;
    gm = rig.gm;
    undo = rig.undo;

    ScriptEditorHost host;
    host.game_main = [this] { return gm; };
    host.scripts_changed = [this] { asked << "scripts changed"; };
    // Undo requests are noted and also passed on to the real undo manager, so a test can check
    // both their order and that the step can be undone.
    host.open_undo_step = [this](const QString& action) {
      asked << "open " + action;
      undo->push_undo(action);
    };
    host.close_undo_step = [this] {
      asked << "close";
      undo->finish_undo();
    };
    host.close_tab = [this] { asked << "close tab"; };
    ed = new ZolLuaScriptEditor();
    world->add_child(ed);
    // The host is moved into the editor, so every callback must be set before this call.
    ed->init(std::move(host));
    ed->view()->resize(640, 420);
    ed->view()->show();
  }
  void TearDown() override {
    // The view is a widget without a parent here, so it is deleted by hand. It goes before the rig
    // is freed, as it is reached through the editor, which hangs under the rig's world.
    delete ed->view();
    rig.free();
  }

  zvtest::WorldModelRig rig;
  engine::World3D* world = nullptr;
  EditorUndoManager* undo = nullptr;
  QStringList asked;
};

// The editor the Studio mounts in its Script tab.
class ScriptEditorInStudio : public RootRig, public ScriptEditorCalls {
protected:
  EditorUIBuilder* studio = nullptr;

  void SetUp() override {
    // The base set-up makes the main window and the project signals that open() relies on. The
    // rig's TearDown closes the Studio again, so this fixture needs none of its own.
    RootRig::SetUp();
    studio = open();
    // A fatal failure in SetUp keeps the test body from running, so the tests can use these
    // pointers without checking them.
    ASSERT_NE(studio, nullptr);
    ed = qobject_cast<ZolLuaScriptEditor*>(studio->script_editor.object());
    ASSERT_NE(ed, nullptr);
    gm = studio->_get_game_main();
    ASSERT_NE(gm, nullptr);
  }
};

TEST_F(ScriptEditorTest, EmptyAndOpeningAnUnknownIdChangesNothing) {
  // The first pass checks a fresh editor and ends by opening an unknown id; the second pass shows
  // that this left everything as it was.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(ed->current_script_id(), QString());
    EXPECT_EQ(ed->name_label()->text(), QStringLiteral("-"));
    EXPECT_EQ(ed->hint()->text(), QStringLiteral("Select a script in Explorer (or press \"+ Script\")"));
    EXPECT_FALSE(ed->hint()->isHidden());
    EXPECT_TRUE(ed->code()->isReadOnly());
    EXPECT_FALSE(ed->menu_button()->isEnabled());
    EXPECT_FALSE(ed->server_box()->isEnabled());
    EXPECT_TRUE(ed->error_panel()->isHidden());
    ed->open_script(QStringLiteral("nope"));
  }
  EXPECT_EQ(ed->close_button()->size(), QSize(28, 22));
  QStringList items;
  for (QAction* a : ed->menu()->actions()) items << (a->isSeparator() ? QStringLiteral("|") : a->text());
  EXPECT_EQ(items, (QStringList{"Save", "Run", "Stop", "|", "Delete"}));
}

// The Studio mounts the editor in its Script tab; picking a script shows the
// tab, closing and deleting go back to the view, and Undo brings a deleted
// script back.
TEST_F(ScriptEditorInStudio, MountedInTheScriptTabWhichItsCommandsOpenAndClose) {
  EXPECT_EQ(ed->parent_node(), studio);
  EXPECT_EQ(ed->view()->parentWidget(), studio->layout->script_view_panel.data());
  EXPECT_EQ(ed->current_script_id(), QString());

  const QString id = add(QStringLiteral("local a"));
  studio->_on_script_selected(id);
  EXPECT_EQ(studio->_active_tab(), QStringLiteral("script"));
  EXPECT_EQ(ed->current_script_id(), id);
  ed->close_button()->click();
  EXPECT_EQ(studio->_active_tab(), QStringLiteral("view"));
  // Closing only leaves the tab; the script stays the current one.
  EXPECT_EQ(ed->current_script_id(), id);

  studio->_on_script_selected(id);
  EXPECT_EQ(studio->_active_tab(), QStringLiteral("script"));
  ed->on_menu_id(ZolLuaScriptEditor::MENU_DELETE);
  EXPECT_TRUE(record(id).isEmpty());
  EXPECT_EQ(studio->_active_tab(), QStringLiteral("view"));
  studio->undo_last();
  // The script comes back under its old id, or this lookup would find nothing.
  EXPECT_EQ(record(id).value(QStringLiteral("Source")).toString(), QStringLiteral("local a"));
}

TEST_F(ScriptEditorTest, OpeningWritesNothingAndEachChangeIsWrittenAndChecked) {
  const QString id = add(QStringLiteral("local a = 1"));
  // A new record has no Server key at all. The box shows that as unchecked, and opening must leave
  // the key absent rather than write false.
  ASSERT_FALSE(record(id).contains(QStringLiteral("Server")));
  ed->open_script(id);
  EXPECT_EQ(ed->current_script_id(), id);
  EXPECT_EQ(ed->name_label()->text(), QStringLiteral("New Script"));
  EXPECT_EQ(ed->code()->toPlainText(), QStringLiteral("local a = 1"));
  EXPECT_FALSE(ed->server_box()->isChecked());
  EXPECT_FALSE(record(id).contains(QStringLiteral("Server")));
  EXPECT_TRUE(ed->hint()->isHidden());
  EXPECT_FALSE(ed->code()->isReadOnly());

  struct Case {
    QString text;
    QString panel;  // "" when the panel is hidden
  };
  // Counted after the script is added and opened, so that only the edits below could raise it.
  const int steps = UndoHistory::step_count();
  // The expected texts take their wording from the checker itself, so the cases pin the line
  // number and the panel's format but not the message.
  const ScriptCheck parse_error = check_script(QStringLiteral("x = = 1"));
  ASSERT_FALSE(parse_error.ok);
  const Case cases[] = {
      {"x = = 1", "line 1: " + parse_error.message},
      {"local ok = 1\nbreak", "line 0: " + check_script("break").message},
      {"output.print(\"fine\")", ""},
  };
  // The order matters: the valid text comes after two failing ones, so it also shows that the
  // panel is hidden again once an error is gone.
  for (const Case& c : cases) {
    ed->code()->setPlainText(c.text);
    // No frame is pumped in between: the record must already hold the new text when setPlainText
    // returns.
    EXPECT_EQ(record(id).value(QStringLiteral("Source")).toString(), c.text);
    EXPECT_EQ(ed->error_panel()->isHidden(), c.panel.isEmpty()) << c.text.toStdString();
    if (!c.panel.isEmpty()) {
      EXPECT_EQ(ed->error_label()->text(), c.panel);
    }
  }
  // The write-back records no undo step.
  EXPECT_EQ(UndoHistory::step_count(), steps);

  ed->server_box()->click();
  EXPECT_TRUE(record(id).value(QStringLiteral("Server")).toBool());
}

TEST_F(ScriptEditorTest, RunStopAndTheirConsoleLines) {
  const QString id = add(QStringLiteral("output.print(\"hi\")"));
  ed->open_script(id);
  zvtest::ConsoleCapture log;
  ed->run();
  zvtest::pump_frames(2);
  const int started = log.lines.indexOf(QStringLiteral("[ZolLua] --- run: New Script (running) ---"));
  const int said = log.lines.indexOf(QStringLiteral("[ZolLua] hi"));
  EXPECT_GE(started, 0);
  // indexOf gives -1 for a missing line. As started is at least 0, this also fails if the script
  // printed nothing.
  EXPECT_GT(said, started);

  // A syntax error starts nothing.
  ed->code()->setPlainText(QStringLiteral("x = = 1"));
  ed->run();
  // Null here also means that the runtime of the first run is no longer held.
  EXPECT_EQ(ed->test_runtime(), nullptr);
  const ScriptCheck err = check_script(QStringLiteral("x = = 1"));
  EXPECT_TRUE(log.has(QStringLiteral("Error: %1 (line 1)").arg(err.message)));
  EXPECT_EQ(ed->error_label()->text(), QStringLiteral("line 1: ") + err.message);

  // A run-time error: logged twice, shown in the panel as the machine words it.
  ed->code()->setPlainText(QStringLiteral("local f = nil f()"));
  ed->run();
  // The text parses, so the panel is still hidden right after run(); the error appears only once
  // frames let the script execute.
  EXPECT_TRUE(ed->error_panel()->isHidden());
  zvtest::pump_frames(2);
  ASSERT_NE(ed->test_runtime(), nullptr);
  const QString vm_error = ed->test_runtime()->entries().front()->vm->error();
  // The machine names the script by its id, not by the name shown in the editor.
  EXPECT_TRUE(vm_error.startsWith(QStringLiteral("script '%1' line 1").arg(id))) << vm_error.toStdString();
  EXPECT_EQ(log.count(vm_error), 2);
  EXPECT_FALSE(ed->error_panel()->isHidden());
  EXPECT_EQ(ed->error_label()->text(), vm_error);

  // A new run stops the one waiting in its loop.
  ed->code()->setPlainText(QStringLiteral("while true do wait(0.1) end"));
  ed->run();
  zvtest::pump_frames(2);
  ed->run();
  zvtest::pump_frames(2);
  ASSERT_NE(ed->test_runtime(), nullptr);
  // The loop never ends by itself, so the count would be 2 if the second run had been added beside
  // the first.
  EXPECT_EQ(ed->test_runtime()->active_count(), 1);

  ed->stop();
  EXPECT_EQ(log.count(QStringLiteral("--- stopped ---")), 1);
  ed->stop();
  // Stopping with nothing left to stop logs no further line.
  EXPECT_EQ(log.count(QStringLiteral("--- stopped ---")), 1);
}

TEST_F(ScriptEditorInStudio, ATestRunPaintsItsBlockAndStopTakesItBack) {
  Connector* hub = studio->_ensure_connector();
  engine::MeshNode* block = hub->add_block(QStringLiteral("Cube"));
  ASSERT_NE(block, nullptr);
  const QString block_id = block_lookup::block_id(block);
  zvtest::pump_frames(3);
  // Clears the unsaved state left by adding the block, so that what is read below comes from the
  // script added next.
  studio->project_controller()->mark_clean();
  const QString id = add(QStringLiteral("apperance.col(\"red\")"), block_id);
  ed->open_script(id);
  ed->code()->setPlainText(QStringLiteral("apperance.col(\"red\")"));
  const QVariant before = block->get_meta(BlockKeys::COLOR);
  const bool changed_before = studio->unsaved.has_changes();  // the new script is an edit
  ed->run();
  zvtest::pump_frames(2);
  // The block is looked up by its id after the run and again after the stop, so the checks do not
  // rely on the node from add_block still being the live one.
  engine::MeshNode* live = gm->get_block_by_id(block_id);
  ASSERT_NE(live, nullptr);
  EXPECT_NE(live->get_meta(BlockKeys::COLOR), before);
  // Code typed while the run goes on is no part of what is taken back.
  ed->code()->setPlainText(QStringLiteral("-- kept"));
  ed->stop();
  zvtest::pump_frames(1);
  live = gm->get_block_by_id(block_id);
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->get_meta(BlockKeys::COLOR), before);
  EXPECT_EQ(record(id).value("Source").toString(), QStringLiteral("-- kept"));
  // Taking the paint back must also leave the unsaved state as it was before the run.
  EXPECT_EQ(studio->unsaved.has_changes(), changed_before);
}

TEST_F(ScriptEditorInStudio, ASaveEndsTheTestRunAndWritesTheWorldAsBeforeIt) {
  Connector* hub = studio->_ensure_connector();
  engine::MeshNode* block = hub->add_block(QStringLiteral("Cube"));
  ASSERT_NE(block, nullptr);
  const QString block_id = block_lookup::block_id(block);
  const QVariant before = block->get_meta(BlockKeys::COLOR);
  ed->open_script(add(QStringLiteral("apperance.col(\"red\")"), block_id));
  ed->run();
  zvtest::pump_frames(2);
  // Without proof that the run painted the block, the comparisons with the old colour below would
  // pass even if nothing had been restored.
  ASSERT_NE(gm->get_block_by_id(block_id)->get_meta(BlockKeys::COLOR), before);
  studio->project_controller()->hand_world_to_store();  // what Save As writes
  // The test never calls stop(): handing the world over has to end the run by itself.
  EXPECT_EQ(ed->test_runtime(), nullptr);
  EXPECT_EQ(gm->get_block_by_id(block_id)->get_meta(BlockKeys::COLOR), before);
  QString stored;
  for (const QVariant& b : studio->project_manager->get_blocks())
    if (b.toMap().value("Id").toString() == block_id) stored = b.toMap().value("Color").toString();
  // Either colour may come with or without its leading #, so both are brought to one form: ff0000
  // and #ff0000 compare equal. A block missing from the store leaves just "#", which is no valid
  // colour.
  EXPECT_EQ(QColor(stored.startsWith('#') ? stored : "#" + stored), QColor(before.toString().startsWith('#') ? before.toString() : "#" + before.toString()));
}

TEST_F(ScriptEditorInStudio, ATopLevelScriptRunsWithoutAParentWhateverIsSelected) {
  Connector* hub = studio->_ensure_connector();
  engine::MeshNode* block = hub->add_block(QStringLiteral("Cube"));
  ASSERT_NE(block, nullptr);
  // With a block selected, a run that fell back on the selection would print "parent" instead.
  hub->select_block(block_lookup::block_id(block), false);
  const QString id = add(QStringLiteral("if script.Parent == nil then output.print(\"no parent\") else output.print(\"parent\") end"));
  ed->open_script(id);
  EXPECT_EQ(ed->runs_on_label()->text(), QStringLiteral("runs on: nothing (top level)"));
  zvtest::ConsoleCapture log;
  ed->run();
  zvtest::pump_frames(2);
  EXPECT_TRUE(log.has(QStringLiteral("[ZolLua] no parent")));
  ed->stop();

  const QString child = add(QString(), block_lookup::block_id(block), QStringLiteral("Child"));
  ed->open_script(child);
  EXPECT_TRUE(ed->runs_on_label()->text().startsWith(QStringLiteral("runs on: ")));
  // Needed beside the check above, because the top-level label starts with "runs on: " too.
  EXPECT_NE(ed->runs_on_label()->text(), QStringLiteral("runs on: nothing (top level)"));
}

TEST_F(ScriptEditorTest, KeysInTheCodeFieldSaveRunAndDeleteText) {
  const QString id = add(QString());
  ed->open_script(id);
  zvtest::ConsoleCapture log;
  type(QStringLiteral("local n = 12"));
  EXPECT_EQ(record(id).value(QStringLiteral("Source")).toString(), QStringLiteral("local n = 12"));
  // Backspace takes the 2 off the end, Home goes to the start of the line and Delete takes the l,
  // which leaves "ocal n = 1".
  key(ed->code(), Qt::Key_Backspace);
  key(ed->code(), Qt::Key_Home);
  key(ed->code(), Qt::Key_Delete);
  EXPECT_EQ(record(id).value(QStringLiteral("Source")).toString(), QStringLiteral("ocal n = 1"));
  // The Delete key must edit the text and not delete the open script.
  EXPECT_EQ(ed->current_script_id(), id);

  // Through the window's shortcut pass first, as a real key press goes.
  for (const int k : {int(Qt::Key_S), int(Qt::Key_R)}) {
    // Qt sends this event before it looks for a matching shortcut. A widget that accepts it
    // receives the key as an ordinary press, so Ctrl+S and Ctrl+R reach the code field.
    QKeyEvent over(QEvent::ShortcutOverride, k, Qt::ControlModifier);
    QApplication::sendEvent(ed->code(), &over);
    EXPECT_TRUE(over.isAccepted());
    key(ed->code(), k, Qt::ControlModifier);
  }
  EXPECT_TRUE(log.has(QStringLiteral("Saved 'New Script'")));
  EXPECT_TRUE(log.has(QStringLiteral("Error: ")));  // "ocal n = 1" does not parse
}

TEST_F(ScriptEditorTest, DeleteFromTheMenuClosesTheTabAndCanBeUndone) {
  gm->add_block_from_metadata(QVariantMap{{"id", "b1"}});  // history keeps no step of a world without blocks
  const QString id = add(QStringLiteral("-- keep me"));
  ed->open_script(id);
  ed->on_menu_id(ZolLuaScriptEditor::MENU_DELETE);
  EXPECT_TRUE(record(id).isEmpty());
  EXPECT_EQ(ed->current_script_id(), QString());
  // The undo step is closed before the Studio hears of the change, and the tab is closed last.
  EXPECT_EQ(asked, (QStringList{"open delete script", "close", "scripts changed", "close tab"}));
  EXPECT_FALSE(ed->menu_button()->isEnabled());
  EXPECT_EQ(UndoHistory::step_count(), 1);
  undo->undo_last();
  EXPECT_EQ(record(id).value(QStringLiteral("Source")).toString(), QStringLiteral("-- keep me"));
}

TEST_F(ScriptEditorTest, CloseLeavesTheScriptOpen) {
  const QString id = add(QStringLiteral("local a"));
  ed->open_script(id);
  ed->close_button()->click();
  // The list holds this one request, so closing opened no undo step and reported no change to the
  // scripts.
  EXPECT_EQ(asked, QStringList{"close tab"});
  EXPECT_EQ(ed->current_script_id(), id);
  EXPECT_EQ(ed->code()->toPlainText(), QStringLiteral("local a"));
}

TEST_F(ScriptEditorTest, ColouringAndLineNumbers) {
  const QString id = add(QString());
  ed->open_script(id);
  struct Case {
    QString line;
    QString at;  // the first occurrence of this text is looked at
    Kind kind;
  };
  // Several cases set rules against each other: a comment mark inside a string stays string, and
  // output is a global at the start but a member after a dot.
  const Case cases[] = {
      {"x = 1 -- note", "note", Kind::Comment},
      {"s = \"a -- b\"", "--", Kind::String},
      {"s = 'it'", "it", Kind::String},
      {"local x", "local", Kind::Keyword},
      {"wait(1)", "wait", Kind::Wait},
      {"output.print(1)", "output", Kind::Global},
      {"output.print(1)", "print", Kind::Member},
      {"a.output = 1", "output", Kind::Member},
      {"boom(2)", "boom", Kind::Call},
      {"x = 3.5", "3.5", Kind::Number},
      {"x = y + 1", "+", Kind::Operator},
      {"x = y", "y", Kind::Plain},
  };
  for (const Case& c : cases) {
    ed->code()->setPlainText(c.line);
    // Only the first character of the match is checked, so "3.5" is judged by the 3 at position 4.
    const int pos = int(c.line.indexOf(c.at));
    EXPECT_EQ(colour_at(ed, pos), ScriptHighlighter::colour_of(c.kind)) << c.line.toStdString() << " @ " << c.at.toStdString();
  }
  // A string left open runs on into the next line.
  ed->code()->setPlainText(QStringLiteral("s = \"one\ntwo\" x"));
  const QTextBlock second = ed->code()->document()->firstBlock().next();
  ASSERT_FALSE(second.layout()->formats().isEmpty());
  // The second line's first range has to be the rest of the string, although no quote opens on
  // that line.
  EXPECT_EQ(second.layout()->formats().front().format.foreground().color(), ScriptHighlighter::colour_of(Kind::String));

  // Labels are padded to two digits, and longer numbers are not cut.
  EXPECT_EQ(CodeField::line_label(1), QStringLiteral("01"));
  EXPECT_EQ(CodeField::line_label(10), QStringLiteral("10"));
  EXPECT_EQ(CodeField::line_label(120), QStringLiteral("120"));
}

}  // namespace
