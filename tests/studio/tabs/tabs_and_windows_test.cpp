/*
 * Tests the Studio's tab row, output logging, rename forms and frame counter, which one
 * EditorTabsAndWindows object looks after. That object reaches the rest of the Studio through its
 * Host callbacks, so most tests give it recording fakes for explorer, script editor and hub,
 * together with a real layout and world model. The callbacks that return pointers look them up
 * when called, which lets a test change with_editor after SetUp. The last test opens the full
 * Studio and checks that its tabs object is connected to the Studio's own layout, explorer slot
 * and hub.
 */
#include "studio/tabs_and_windows.h"

#include "editor_model/game_main.h"
#include "editor_model/undo_history.h"
#include "world/block_record.h"
#include "studio/editor_ui_builder.h"
#include "studio/layout.h"
#include "studio/menu_bar_button.h"
#include "studio/output_console.h"
#include "studio/rename_dialog.h"
#include "studio/root_rig.h"
#include "engine/ui/windows.h"
#include "studio/viewport/connector.h"
#include "studio/viewport/explorer_view.h"
#include "support/console_capture.h"
#include "support/world_model_rig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

namespace {

class CountingExplorer : public QObject, public ExplorerView {
public:
  void deselect_all() override { ++deselects; }
  int deselects = 0;
};

// shown is what the tabs are told the editor displays; opened lists, in order, the ids they ask it
// to open.
class FakeScriptEditor : public QObject, public ScriptEditorView {
public:
  QString current_script_id() const override { return shown; }
  void open_script(const QString& id) override { opened << id; }
  QString shown;
  QStringList opened;
};

// sendEvent delivers the key before it returns, so callers can check the result on the next line.
void press_enter(QWidget* w) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(w, &press);
}

// The tabs and small windows over a layout of their own in a plain main
// window and the windowless world model; the host records what reaches the
// rest of the Studio.
class TabsAlone : public ::testing::Test {
protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    window->resize(1152, 640);
    window->show();
    engine::ui::Windows::set_main_window(window.get());
    frame = new Layout(window.get());
    zvtest::tree().root()->add_child(frame);
    rig.build(false);
    zvtest::pump_frames(1);
    // Made last, once the frame and the world that its callbacks hand out exist.
    tabs = std::make_unique<EditorTabsAndWindows>(host());
  }
  void TearDown() override {
    // The tabs go first, while the layout and world behind their callbacks are still alive.
    tabs.reset();
    rig.free();
    delete frame;
    engine::ui::Windows::set_main_window(nullptr);
    window.reset();
  }
  EditorTabsAndWindows::Host host() {
    EditorTabsAndWindows::Host h;
    h.layout = [this] { return frame; };
    h.explorer = [this] { return &explorer; };
    // Null unless a test sets with_editor, so the tabs must also cope with having no script
    // editor.
    h.script_editor = [this]() -> ScriptEditorView* { return with_editor ? &editor : nullptr; };
    h.world = [this] { return rig.gm; };
    // One entry per request, in the form id=name, such as b1=Tower.
    h.rename_block = [this](const QString& id, const QString& name) { renamed << id + "=" + name; };
    h.refresh_scripts = [this] { ++script_refreshes; };
    h.adopt = [](engine::Node* node) { zvtest::tree().root()->add_child(node); };
    return h;
  }

  std::unique_ptr<QWidget> window;
  Layout* frame = nullptr;
  zvtest::WorldModelRig rig;
  CountingExplorer explorer;
  FakeScriptEditor editor;
  bool with_editor = false;
  QStringList renamed;
  int script_refreshes = 0;
  std::unique_ptr<EditorTabsAndWindows> tabs;
};

TEST_F(TabsAlone, TabStateMachineKeepsExactlyTheActiveButtonDown) {
  tabs->create_tabs();
  QWidget* script_panel = frame->script_view_panel;
  ASSERT_TRUE(tabs->tab_view_btn && tabs->tab_script_btn && script_panel);
  EXPECT_EQ(tabs->tab_view_btn->parentWidget(), frame->tab_bar_container.data());
  for (QAbstractButton* b : {tabs->tab_view_btn.data(), tabs->tab_script_btn.data()}) {
    EXPECT_TRUE(b->isCheckable());
    EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
    EXPECT_GE(b->minimumWidth(), 110);
    EXPECT_GE(b->minimumHeight(), 22);
  }

  struct Step {
    const char* what;
    std::function<void()> act;
    QString active;
    bool script_tab_shown, view_down, script_down;
  };
  // The steps run in order on one object, each from the state the last one left. Pressing View
  // hides the script panel but keeps its tab button; closing the script is the step that hides the
  // button too. Pressing the active tab again must not let its checkable button spring up.
  const Step steps[] = {
      {"start", [] {}, "view", false, true, false},
      {"open script", [&] { tabs->open_script_tab(); }, "script", true, false, true},
      {"press View", [&] { tabs->tab_view_btn->click(); }, "view", true, true, false},
      {"press View again", [&] { tabs->tab_view_btn->click(); }, "view", true, true, false},
      {"press Script", [&] { tabs->tab_script_btn->click(); }, "script", true, false, true},
      {"press Script again", [&] { tabs->tab_script_btn->click(); }, "script", true, false, true},
      {"close script", [&] { tabs->close_script_tab(); }, "view", false, true, false},
  };
  for (const Step& s : steps) {
    // A new capture for each step, so a Tab line printed by an earlier step cannot pass for this
    // one's.
    zvtest::ConsoleCapture out;
    s.act();
    SCOPED_TRACE(s.what);
    EXPECT_EQ(tabs->current_tab(), s.active);
    EXPECT_EQ(script_panel->isVisible(), s.active == QLatin1String("script"));
    EXPECT_EQ(tabs->tab_script_btn->isVisible(), s.script_tab_shown);
    EXPECT_EQ(tabs->tab_view_btn->isChecked(), s.view_down);
    EXPECT_EQ(tabs->tab_script_btn->isChecked(), s.script_down);
    if (std::string(s.what) != "start") {
      EXPECT_TRUE(out.has(QStringLiteral("Tab: ") + s.active));
    }
  }
  // The steps go to the script view twice and back twice, yet the explorer is asked to deselect
  // once in all.
  EXPECT_EQ(explorer.deselects, 1);

  // An unknown name hides the script view and leaves both buttons up.
  tabs->open_script_tab();
  tabs->show_tab(QStringLiteral("other"));
  EXPECT_FALSE(script_panel->isVisible());
  EXPECT_FALSE(tabs->tab_view_btn->isChecked());
  EXPECT_FALSE(tabs->tab_script_btn->isChecked());

  // Made again, the row holds the two new buttons only.
  tabs->create_tabs();
  // Counted with no event processing in between, so old buttons merely waiting for a deferred
  // delete would still show up here.
  EXPECT_EQ(frame->tab_bar_container->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly).size(), 2);
}

TEST_F(TabsAlone, MissingTabRowIsReportedAndTabsStillSwitchTheScriptView) {
  // Takes away the entry the row is found through; the script panel is still there, so switching
  // can be checked without buttons.
  frame->remove_meta(QString::fromLatin1(Layout::META_TAB_BAR));
  zvtest::ConsoleCapture out;
  tabs->create_tabs();
  EXPECT_TRUE(out.has(QStringLiteral("❌ tab_bar_container not found in Layout!")));
  EXPECT_FALSE(tabs->tab_view_btn);
  tabs->open_script_tab();
  EXPECT_TRUE(frame->script_view_panel->isVisible());
  tabs->show_tab(QStringLiteral("view"));
  EXPECT_FALSE(frame->script_view_panel->isVisible());
}

TEST_F(TabsAlone, LoggingReachesStandardOutputAndTheConsoleWhenItExists) {
  // Without a console: standard output only, and nothing breaks.
  {
    // Built without a host, so it has no layout to work with and create_console() leaves console
    // null.
    EditorTabsAndWindows lonely;
    zvtest::ConsoleCapture out;
    lonely.console_log_level(QStringLiteral("early warning"), ConsoleLevel::WARN);
    EXPECT_EQ(out.count(QStringLiteral("[ZolLua] early warning")), 1);
    lonely.create_console();
    EXPECT_FALSE(lonely.console);
  }
  tabs->create_console();
  ZolLuaConsole* console = tabs->console;
  ASSERT_NE(console, nullptr);
  zvtest::pump_frames(1);
  ASSERT_EQ(console->entries().size(), 1);
  EXPECT_EQ(console->entries().front().text, QStringLiteral("Output ready"));
  EXPECT_EQ(console->status()->text(), QStringLiteral("1 lines"));
  zvtest::ConsoleCapture out;
  tabs->console_log_level(QStringLiteral("careful"), ConsoleLevel::WARN);
  tabs->console_log(QStringLiteral("launched"));
  EXPECT_TRUE(out.has(QStringLiteral("[ZolLua] careful")));
  // Output ready, careful, launched: console_log() adds at INFO, console_log_level() at the level
  // given.
  ASSERT_EQ(console->entries().size(), 3);
  EXPECT_EQ(console->entries()[1].level, ConsoleLevel::WARN);
  EXPECT_EQ(console->entries()[2].level, ConsoleLevel::INFO);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(console->entries()[2].ts).hasMatch());
  // A console not yet in the Studio window drops its lines.
  ZolLuaConsole unbuilt;
  unbuilt.log_line(QStringLiteral("lost"));
  EXPECT_TRUE(unbuilt.entries().isEmpty());
  // adopt put the console under the tree's root, so it is removed here, before TearDown deletes
  // the layout.
  delete console;
}

TEST_F(TabsAlone, RenameFormsTrimReopenEmptyAndRenameWithoutUndo) {
  tabs->show_rename_dialog("b1");
  RenameDialog* dialog = tabs->rename_dialog;
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->isModal());
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Rename Block"));
  EXPECT_EQ(tabs->rename_line->placeholderText(), QStringLiteral("New name"));
  EXPECT_EQ(dialog->size(), QSize(320, 110));
  EXPECT_GE(tabs->rename_line->width(), 260);

  // Blank names are no names; Enter confirms as OK does.
  UndoHistory::clear();
  // Three spaces trim to nothing and are dropped, Tower is sent without its spaces, and the empty
  // string is dropped too. The emptiness check on the third round shows that Tower does not linger
  // from the second.
  for (const QString& typed : {QStringLiteral("   "), QStringLiteral("  Tower  "), QString()}) {
    tabs->show_rename_dialog("b1");
    EXPECT_EQ(tabs->rename_dialog.data(), dialog);  // built once
    EXPECT_TRUE(tabs->rename_line->text().isEmpty());
    tabs->rename_line->setText(typed);
    press_enter(tabs->rename_line);
  }
  // Only the one real name reached the hub, and no undo step was taken.
  EXPECT_EQ(renamed, QStringList{"b1=Tower"});
  EXPECT_FALSE(UndoHistory::can_undo());
  // Closing without confirming changes nothing.
  tabs->show_rename_dialog("b1");
  tabs->rename_line->setText(QStringLiteral("Never"));
  dialog->reject();
  EXPECT_EQ(renamed.size(), 1);
  // The form goes with its owner, whatever the window does.
  QPointer<RenameDialog> gone(dialog);
  tabs.reset();
  // A widget released with deleteLater() goes only when its deferred delete is delivered. Asking
  // for that event type explicitly does it without returning to an event loop.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(gone.isNull());
}

TEST_F(TabsAlone, ScriptRenameRenamesInTheWorldAndTheEditorReopensOnlyTheScriptItShows) {
  with_editor = true;
  GameMain* gm = rig.gm;
  const QString first = gm->add_script(QStringLiteral("First")).value(QStringLiteral("Id")).toString();
  const QString second = gm->add_script(QStringLiteral("Second")).value(QStringLiteral("Id")).toString();
  ASSERT_FALSE(first.isEmpty());
  editor.shown = first;
  // The editor shows the first script. Renaming the second must not open anything, and renaming
  // the first reopens it, so opened ends with one id while the script list is refreshed both
  // times.
  for (const QString& sid : {second, first}) {
    tabs->show_script_rename_dialog(sid);
    EXPECT_EQ(tabs->script_rename_dialog->windowTitle(), QStringLiteral("Rename Script"));
    EXPECT_EQ(tabs->script_rename_line->placeholderText(), QStringLiteral("New script name"));
    tabs->script_rename_line->setText(QStringLiteral(" Renamed "));
    tabs->script_rename_dialog->ok_button()->click();
  }
  EXPECT_EQ(editor.opened, QStringList{first});
  EXPECT_EQ(script_refreshes, 2);
  int renamed_scripts = 0;
  // Each comparison adds 0 or 1. Both scripts end up with the trimmed name Renamed, so equal names
  // are accepted.
  for (const QVariantMap& s : gm->get_scripts()) renamed_scripts += s.value(QStringLiteral("Name")) == QStringLiteral("Renamed");
  EXPECT_EQ(renamed_scripts, 2);
}

TEST_F(TabsAlone, FrameCounterIsQuietFirstThenShowsTheWholeRate) {
  // Switching it off before it exists makes nothing.
  tabs->set_fps_counter_visible(false);
  EXPECT_FALSE(tabs->fps_label);
  tabs->set_fps_counter_visible(true);
  QLabel* label = tabs->fps_label;
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->objectName(), QStringLiteral("FpsCounter"));
  EXPECT_EQ(label->parentWidget(), frame->viewport_panel_ref.data());
  EXPECT_TRUE(label->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(label->pos(), QPoint(8, 6));
  // The Studio counts one frame per process step.
  for (int i = 0; i < 3; ++i) tabs->update_fps_counter();
  EXPECT_TRUE(label->text().isEmpty());
  // Moves the start of counting back two seconds, so the quiet time is over without the test
  // waiting for it.
  tabs->_fps_start_ms -= 2000;
  // The rate shows once the counter has a whole second of frames behind it.
  const QRegularExpression shape(QStringLiteral("^\\d+ FPS\\n"));
  // No Studio process step runs here, so the condition itself supplies the frames and polls for up
  // to five seconds until the label begins with a whole number and FPS.
  EXPECT_TRUE(zvtest::wait_until(
      [&] {
        tabs->update_fps_counter();
        return shape.match(label->text()).hasMatch();
      },
      5000))
      << label->text().toStdString();
  // Hiding and showing again does not start the quiet time again.
  tabs->set_fps_counter_visible(false);
  EXPECT_TRUE(label->isHidden());
  tabs->set_fps_counter_visible(true);
  EXPECT_EQ(tabs->fps_label.data(), label);
  tabs->update_fps_counter();
  EXPECT_TRUE(shape.match(label->text()).hasMatch());
}

// The Studio's own part: its tabs, console and counter are this object,
// fed with its layout, explorer and hub.
using StudioTabs = RootRig;

TEST_F(StudioTabs, TheStudioHandsItsLayoutExplorerAndHubToTheTabs) {
  EditorUIBuilder* studio = open();
  ASSERT_NE(studio, nullptr);
  auto* tabs = qobject_cast<EditorTabsAndWindows*>(studio->tabs_and_windows.object());
  ASSERT_TRUE(tabs && tabs->tab_view_btn);
  EXPECT_EQ(tabs->tab_view_btn->parentWidget(), studio->layout->tab_bar_container.data());
  CountingExplorer counting;
  // counting lives on this test's stack, so the slot is reset below, before it goes out of scope.
  studio->my_explorer.set(&counting);
  studio->_open_script_tab();
  EXPECT_EQ(studio->_active_tab(), "script");
  EXPECT_TRUE(studio->layout->script_view_panel->isVisible());
  studio->_close_script_tab();
  EXPECT_EQ(counting.deselects, 1);
  studio->my_explorer.reset();
  ASSERT_NE(tabs->console, nullptr);
  EXPECT_EQ(tabs->console->parent_node(), studio);

  GameMain* gm = studio->_get_game_main();
  // The rename below needs a real block, so a world must be loaded and hold at least one.
  ASSERT_TRUE(gm && !gm->get_blocks().isEmpty());
  const QString block_id = gm->block_record(gm->get_blocks().front())->id;
  zvtest::ConsoleCapture hub_lines;
  studio->_show_rename_dialog(block_id);
  tabs->rename_line->setText(QStringLiteral("Tower"));
  press_enter(tabs->rename_line);
  EXPECT_EQ(gm->block_record(gm->get_block_by_id(block_id))->name, QStringLiteral("Tower"));
  // The count of one shows that a single Enter reaches the hub once; the record above shows that
  // the name arrived in the world.
  EXPECT_EQ(hub_lines.count(QStringLiteral("✏️ Block renamed: Tower")), 1);

  studio->_set_fps_counter_visible(true);
  ASSERT_NE(tabs->fps_label, nullptr);
  EXPECT_EQ(tabs->fps_label->parentWidget(), studio->layout->viewport_panel_ref.data());
}

}  // namespace
