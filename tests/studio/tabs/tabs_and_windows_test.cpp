#include "studio/tabs_and_windows.h"

#include "editor_model/game_main.h"
#include "editor_model/undo_history.h"
#include "world/block_record.h"
#include "studio/editor_ui_builder.h"
#include "studio/layout.h"
#include "studio/menu_bar_button.h"
#include "studio/output_console.h"
#include "studio/rename_dialog.h"
#include "studio/studio_fixture.h"
#include "studio/viewport/connector.h"
#include "studio/viewport/explorer_view.h"
#include "support/console_capture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

EditorTabsAndWindows* tabs_of(EditorUIBuilder* studio) {
  return qobject_cast<EditorTabsAndWindows*>(studio->tabs_and_windows.object());
}

class CountingExplorer : public QObject, public ExplorerView {
public:
  void deselect_all() override { ++deselects; }
  int deselects = 0;
};

class FakeScriptEditor : public QObject, public ScriptEditorView {
public:
  QString current_script_id() const override { return shown; }
  void open_script(const QString& id) override { opened << id; }
  QString shown;
  QStringList opened;
};

void press_enter(QWidget* w) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(w, &press);
}

using StudioTabs = StudioTest;

TEST_F(StudioTabs, TabStateMachineKeepsExactlyTheActiveButtonDown) {
  EditorUIBuilder* studio = open();
  ASSERT_NE(studio, nullptr);
  EditorTabsAndWindows* tabs = tabs_of(studio);
  ASSERT_NE(tabs, nullptr);
  CountingExplorer explorer;
  studio->my_explorer.set(&explorer);
  QWidget* script_panel = studio->layout->script_view_panel;
  ASSERT_TRUE(tabs->tab_view_btn && tabs->tab_script_btn);
  EXPECT_EQ(tabs->tab_view_btn->parentWidget(), studio->layout->tab_bar_container.data());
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
  const Step steps[] = {
      {"start", [] {}, "view", false, true, false},
      {"open script", [&] { studio->_open_script_tab(); }, "script", true, false, true},
      {"press View", [&] { tabs->tab_view_btn->click(); }, "view", true, true, false},
      {"press View again", [&] { tabs->tab_view_btn->click(); }, "view", true, true, false},
      {"press Script", [&] { tabs->tab_script_btn->click(); }, "script", true, false, true},
      {"press Script again", [&] { tabs->tab_script_btn->click(); }, "script", true, false, true},
      {"close script", [&] { studio->_close_script_tab(); }, "view", false, true, false},
  };
  for (const Step& s : steps) {
    zvtest::ConsoleCapture out;
    s.act();
    SCOPED_TRACE(s.what);
    EXPECT_EQ(studio->_active_tab(), s.active);
    EXPECT_EQ(script_panel->isVisible(), s.active == QLatin1String("script"));
    EXPECT_EQ(tabs->tab_script_btn->isVisible(), s.script_tab_shown);
    EXPECT_EQ(tabs->tab_view_btn->isChecked(), s.view_down);
    EXPECT_EQ(tabs->tab_script_btn->isChecked(), s.script_down);
    if (std::string(s.what) != "start") {
      EXPECT_TRUE(out.has(QStringLiteral("Tab: ") + s.active));
    }
  }
  EXPECT_EQ(explorer.deselects, 1);

  // An unknown name hides the script view and leaves both buttons up.
  studio->_open_script_tab();
  studio->_show_tab(QStringLiteral("other"));
  EXPECT_FALSE(script_panel->isVisible());
  EXPECT_FALSE(tabs->tab_view_btn->isChecked());
  EXPECT_FALSE(tabs->tab_script_btn->isChecked());
  studio->my_explorer.reset();
}

TEST_F(StudioTabs, MissingTabRowIsReportedAndTabsStillSwitchTheScriptView) {
  EditorUIBuilder* studio = open();
  ASSERT_NE(studio, nullptr);
  studio->layout->remove_meta(QString::fromLatin1(Layout::META_TAB_BAR));
  EditorTabsAndWindows tabs(studio);
  zvtest::ConsoleCapture out;
  tabs.create_tabs();
  EXPECT_TRUE(out.has(QStringLiteral("❌ tab_bar_container not found in Layout!")));
  EXPECT_FALSE(tabs.tab_view_btn);
  tabs.open_script_tab();
  EXPECT_TRUE(studio->layout->script_view_panel->isVisible());
  tabs.show_tab(QStringLiteral("view"));
  EXPECT_FALSE(studio->layout->script_view_panel->isVisible());
}

TEST_F(StudioTabs, LoggingReachesStandardOutputAndTheConsoleWhenItExists) {
  // Without a console: standard output only, and nothing breaks.
  {
    EditorTabsAndWindows lonely(nullptr);
    zvtest::ConsoleCapture out;
    lonely.console_log_level(QStringLiteral("early warning"), ConsoleLevel::WARN);
    EXPECT_EQ(out.count(QStringLiteral("[ZolLua] early warning")), 1);
    EXPECT_FALSE(lonely.console);
  }
  EditorUIBuilder* studio = open();
  ASSERT_NE(studio, nullptr);
  ZolLuaConsole* console = tabs_of(studio)->console;
  ASSERT_NE(console, nullptr);
  ASSERT_EQ(console->entries().size(), 1);
  EXPECT_EQ(console->entries().front().text, QStringLiteral("Output ready"));
  EXPECT_EQ(console->status()->text(), QStringLiteral("1 lines"));
  zvtest::ConsoleCapture out;
  studio->_console_log_level(QStringLiteral("careful"), ConsoleLevel::WARN);
  studio->_console_log(QStringLiteral("launched"));
  EXPECT_TRUE(out.has(QStringLiteral("[ZolLua] careful")));
  ASSERT_EQ(console->entries().size(), 3);
  EXPECT_EQ(console->entries()[1].level, ConsoleLevel::WARN);
  EXPECT_EQ(console->entries()[2].level, ConsoleLevel::INFO);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(console->entries()[2].ts).hasMatch());
  // A console not yet in the Studio window drops its lines.
  ZolLuaConsole unbuilt;
  unbuilt.log_line(QStringLiteral("lost"));
  EXPECT_TRUE(unbuilt.entries().isEmpty());
}

TEST_F(StudioTabs, RenameFormsTrimReopenEmptyAndRenameWithoutUndo) {
  EditorUIBuilder* studio = open();
  ASSERT_NE(studio, nullptr);
  EditorTabsAndWindows* tabs = tabs_of(studio);
  GameMain* gm = studio->_get_game_main();
  ASSERT_TRUE(gm && !gm->get_blocks().isEmpty());
  const QString block_id = gm->block_record(gm->get_blocks().front())->id;
  ASSERT_FALSE(block_id.isEmpty());
  auto name_of = [&] { return gm->block_record(gm->get_block_by_id(block_id))->name; };
  const QString before = name_of();

  studio->_show_rename_dialog(block_id);
  RenameDialog* dialog = tabs->rename_dialog;
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->isModal());
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Rename Block"));
  EXPECT_EQ(tabs->rename_line->placeholderText(), QStringLiteral("New name"));
  EXPECT_EQ(dialog->size(), QSize(320, 110));
  EXPECT_GE(tabs->rename_line->width(), 260);

  struct Case {
    QString typed;
    QString expected;
  };
  const Case cases[] = {{QStringLiteral("   "), before}, {QStringLiteral("  Tower  "), QStringLiteral("Tower")},
                        {QString(), QStringLiteral("Tower")}};
  UndoHistory::clear();
  zvtest::ConsoleCapture hub_lines;
  for (const Case& c : cases) {
    studio->_show_rename_dialog(block_id);
    EXPECT_EQ(tabs->rename_dialog.data(), dialog);  // built once
    EXPECT_TRUE(tabs->rename_line->text().isEmpty());
    tabs->rename_line->setText(c.typed);
    press_enter(tabs->rename_line);  // Enter confirms as OK does
    EXPECT_EQ(name_of(), c.expected) << c.typed.toStdString();
  }
  EXPECT_FALSE(UndoHistory::can_undo());
  // Only the one real name reached the hub.
  EXPECT_EQ(hub_lines.count(QStringLiteral("✏️ Block renamed: Tower")), 1);
  // Closing without confirming changes nothing.
  studio->_show_rename_dialog(block_id);
  tabs->rename_line->setText(QStringLiteral("Never"));
  dialog->reject();
  EXPECT_EQ(name_of(), QStringLiteral("Tower"));

  // Scripts: the editor reopens only the script it shows.
  FakeScriptEditor editor;
  studio->script_editor.set(&editor);
  const QString first = gm->add_script(QStringLiteral("First")).value(QStringLiteral("Id")).toString();
  const QString second = gm->add_script(QStringLiteral("Second")).value(QStringLiteral("Id")).toString();
  ASSERT_FALSE(first.isEmpty());
  editor.shown = first;
  for (const QString& sid : {second, first}) {
    studio->_show_script_rename_dialog(sid);
    EXPECT_EQ(tabs->script_rename_dialog->windowTitle(), QStringLiteral("Rename Script"));
    EXPECT_EQ(tabs->script_rename_line->placeholderText(), QStringLiteral("New script name"));
    tabs->script_rename_line->setText(QStringLiteral(" Renamed "));
    tabs->script_rename_dialog->ok_button()->click();
  }
  EXPECT_EQ(editor.opened, QStringList{first});
  int renamed = 0;
  for (const QVariantMap& s : gm->get_scripts()) renamed += s.value(QStringLiteral("Name")) == QStringLiteral("Renamed");
  EXPECT_EQ(renamed, 2);
  studio->script_editor.reset();
}

TEST_F(StudioTabs, FrameCounterIsQuietFirstThenShowsTheWholeRate) {
  EditorUIBuilder* studio = open();
  ASSERT_NE(studio, nullptr);
  EditorTabsAndWindows* tabs = tabs_of(studio);
  // Switching it off before it exists makes nothing.
  studio->_set_fps_counter_visible(false);
  EXPECT_FALSE(tabs->fps_label);
  studio->_set_fps_counter_visible(true);
  QLabel* label = tabs->fps_label;
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->objectName(), QStringLiteral("FpsCounter"));
  EXPECT_EQ(label->parentWidget(), studio->layout->viewport_panel_ref.data());
  EXPECT_TRUE(label->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(label->pos(), QPoint(8, 6));
  zvtest::pump_frames(3);
  EXPECT_TRUE(label->text().isEmpty());
  tabs->_fps_start_ms -= 2000;
  // The rate shows once the counter has a whole second of frames behind it.
  const QRegularExpression shape(QStringLiteral("^\\d+ FPS\\n"));
  EXPECT_TRUE(zvtest::wait_until([&] { return shape.match(label->text()).hasMatch(); }, 5000))
      << label->text().toStdString();
  // Hiding and showing again does not start the quiet time again.
  studio->_set_fps_counter_visible(false);
  EXPECT_TRUE(label->isHidden());
  studio->_set_fps_counter_visible(true);
  EXPECT_EQ(tabs->fps_label.data(), label);
  zvtest::pump_frames(1);
  EXPECT_TRUE(shape.match(label->text()).hasMatch());
}

}  // namespace
