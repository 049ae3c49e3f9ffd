/*
 * Tests the Studio's output console at two depths: through the whole Studio, where a menu command
 * opens it, and alone over a bare layout, where lines, copying and scrolling are checked. One
 * console object moves its content between the layout's dock and its own window and keeps its
 * entries through each move. New lines are in entries at once, while the text view catches up at
 * the end of a frame, so tests pump a frame before they read the view.
 */
#include "studio/output_console.h"

#include "studio/editor_ui_builder.h"
#include "studio/layout.h"
#include "studio/menu_bar_button.h"
#include "studio/root_rig.h"
#include "studio/tabs_and_windows.h"
#include "engine/ui/windows.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QPlainTextEdit>
#include <gtest/gtest.h>
#include <memory>

namespace {

ZolLuaConsole* console_of(EditorUIBuilder* studio) {
  auto* tabs = qobject_cast<EditorTabsAndWindows*>(studio->tabs_and_windows.object());
  return tabs ? tabs->console.data() : nullptr;
}

QStringList item_texts(QMenu* menu) {
  QStringList out;
  for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

QAction* item(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions()) {
    if (a->text() == text) return a;
  }
  return nullptr;
}

// The header menu as a person sees it on opening.
QStringList opened_header(ZolLuaConsole* c) {
  // Emitting the signal by hand runs whatever refreshes the menu on opening, without a popup on
  // screen; the first entry changes between Undock and Dock.
  Q_EMIT c->header_menu()->aboutToShow();
  return item_texts(c->header_menu());
}

void settle() {
  // Handling one event can post another, so a single pass may leave work behind; five passes let
  // short chains run out.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// The root with its menus: the console as the Output command shows it.
class OutputConsole : public RootRig {
protected:
  void SetUp() override {
    // Set before the base SetUp, which then finds the flag in place.
    with_menus = true;
    RootRig::SetUp();
  }
};

// The console over a layout of its own in a plain main window: its lines,
// menus and dock need no Studio behind it.
class ConsoleAlone : public ::testing::Test {
protected:
  void SetUp() override {
    host = std::make_unique<QWidget>();
    host->resize(1152, 640);
    host->show();
    engine::ui::Windows::set_main_window(host.get());
    layout = new Layout(host.get());
    zvtest::tree().root()->add_child(layout);
    c = new ZolLuaConsole();
    ConsoleHost calls;
    // The lambda reads the member when called, so the console gets the pointer as it stands then.
    // Layout is the only host call filled in here.
    calls.layout = [this]() -> Layout* { return layout; };
    c->init(std::move(calls));
    zvtest::tree().root()->add_child(c);
    settle();
    ASSERT_TRUE(c->is_built());
  }
  void TearDown() override {
    // The console goes first because its host call hands out the raw layout pointer.
    delete c;
    delete layout;
    engine::ui::Windows::set_main_window(nullptr);
    host.reset();
  }
  std::unique_ptr<QWidget> host;
  Layout* layout = nullptr;
  ZolLuaConsole* c = nullptr;
};

TEST_F(OutputConsole, OutputCommandDocksFirstThenUndockCloseAndReopenUseTheWindow) {
  EditorUIBuilder* studio = open();
  ASSERT_NE(studio, nullptr);
  ZolLuaConsole* c = console_of(studio);
  ASSERT_TRUE(c && c->is_built());
  Layout* layout = studio->layout;
  EXPECT_EQ(c->window()->windowTitle(), QStringLiteral("Output"));
  EXPECT_FALSE(c->window()->isVisible());
  EXPECT_EQ(c->window()->minimumSize(), QSize(320, 160));
  // Baseline for both directions: docking must make the viewport shorter than this, undocking must
  // bring back exactly this height.
  const int viewport_h = layout->viewport_panel->height();

  // Test/Debug > Output, as a person picks it.
  auto* test = qobject_cast<MenuBarButton*>(studio->get_meta(QStringLiteral("test_btn")).value<QObject*>());
  ASSERT_NE(test, nullptr);
  QAction* output = nullptr;
  for (QAction* a : test->get_popup()->actions()) {
    if (a->text() == QStringLiteral("Output")) output = a;
  }
  ASSERT_NE(output, nullptr);
  output->trigger();
  settle();
  EXPECT_TRUE(c->docked());
  EXPECT_TRUE(layout->output_dock->isVisible());
  EXPECT_TRUE(layout->output_dock->isAncestorOf(c->content()));
  EXPECT_FALSE(c->window()->isVisible());
  EXPECT_LT(layout->viewport_panel->height(), viewport_h);
  EXPECT_EQ(opened_header(c),
            (QStringList{"Undock", "-", "Auto-scroll", "-", "Copy Selected", "Copy All", "Clear"}));
  EXPECT_TRUE(item(c->header_menu(), QStringLiteral("Auto-scroll"))->isChecked());

  // A further Output while docked keeps it docked and shows the dock again.
  layout->set_output_dock(false);
  studio->_open_console();
  EXPECT_TRUE(c->docked());
  EXPECT_TRUE(layout->output_dock->isVisible());

  item(c->header_menu(), QStringLiteral("Undock"))->trigger();
  settle();
  EXPECT_FALSE(c->docked());
  EXPECT_FALSE(layout->output_dock->isVisible());
  EXPECT_EQ(layout->viewport_panel->height(), viewport_h);
  EXPECT_TRUE(c->window()->isVisible());
  EXPECT_TRUE(c->window()->isAncestorOf(c->content()));
  EXPECT_EQ(c->window()->size(), QSize(680, 360));
  EXPECT_EQ(opened_header(c).front(), QStringLiteral("Dock"));

  // Closing the window hides it and leaves the console built, and the next command opens the
  // window again instead of docking: the console keeps the place it last had.
  c->window()->close();
  settle();
  EXPECT_FALSE(c->window()->isVisible());
  EXPECT_TRUE(c->is_built());
  studio->_open_console();
  settle();
  EXPECT_TRUE(c->window()->isVisible());
  EXPECT_FALSE(c->docked());
  // Lines survive all of it.
  EXPECT_EQ(c->entries().front().text, QStringLiteral("Output ready"));

  item(c->header_menu(), QStringLiteral("Dock"))->trigger();
  settle();
  EXPECT_TRUE(c->docked());
  EXPECT_FALSE(c->window()->isVisible());
}

TEST_F(ConsoleAlone, ConsoleWithoutOutputDockOpensTheWindowOnTheSecondCommand) {
  // With the dock gone the first command has nowhere to dock and shows nothing, yet it counts: the
  // second one falls back to the window.
  delete layout->output_dock.data();
  c->open_console();
  EXPECT_FALSE(c->docked());
  EXPECT_FALSE(c->window()->isVisible());
  c->open_console();
  settle();
  EXPECT_TRUE(c->window()->isVisible());
}

TEST_F(ConsoleAlone, LinesAreCappedDrawnLiterallyAndCounted) {
  EXPECT_EQ(c->status()->text(), QStringLiteral("1 lines"));

  struct Case {
    int level;
    QString text;
    QString drawn_after_time;
    QColor colour;
  };
  const Case cases[] = {
      {ConsoleLevel::INFO, QStringLiteral("plain"), QStringLiteral("plain"), QColor::fromRgbF(0.85f, 0.85f, 0.85f)},
      {ConsoleLevel::WARN, QStringLiteral("careful"), QStringLiteral("WARN | careful"), QColor::fromRgbF(1.0f, 0.8f, 0.35f)},
      {ConsoleLevel::ERROR, QStringLiteral("[b]x[/b] <i>y</i>"), QStringLiteral("ERROR | [b]x[/b] <i>y</i>"),
       QColor::fromRgbF(1.0f, 0.38f, 0.38f)},
  };
  for (const Case& k : cases) {
    c->log_line(k.text, k.level);
    zvtest::pump_frames(1);  // the view follows at the frame's end
    // Every line ends with a block break, which leaves an empty last block; the line just written
    // is the one before it.
    const QTextBlock line = c->view()->document()->lastBlock().previous();
    const QString ts = c->entries().back().ts;
    EXPECT_EQ(line.text(), QLatin1Char('[') + ts + QStringLiteral("] ") + k.drawn_after_time);
    // Time grey, the rest in the level's colour.
    QTextCursor at(line);
    // charFormat() describes the character before the cursor, so one past the line's start reads
    // the opening bracket.
    at.setPosition(line.position() + 1);
    EXPECT_EQ(at.charFormat().foreground().color(), QColor::fromRgbF(0.5f, 0.5f, 0.5f));
    // Bracket, time, bracket and space take ts.size() + 3 characters. With an eight-character time
    // that is 11, so position 12 reads the first character after the prefix.
    at.setPosition(line.position() + ts.size() + 4);
    EXPECT_EQ(at.charFormat().foreground().color(), k.colour) << k.text.toStdString();
  }
  EXPECT_EQ(c->status()->text(), QStringLiteral("4 lines"));

  // Four entries exist, so this adds fill 4 to fill 1999 and stops exactly at the cap with nothing
  // dropped. The next line pushes out Output ready and leaves plain in front.
  for (int i = c->entries().size(); i < ZolLuaConsole::MAX_LINES; ++i) c->append_line(QStringLiteral("fill %1").arg(i));
  zvtest::pump_frames(1);
  EXPECT_EQ(c->entries().front().text, QStringLiteral("Output ready"));
  c->append_line(QStringLiteral("one more"));
  EXPECT_EQ(c->entries().size(), ZolLuaConsole::MAX_LINES);
  EXPECT_EQ(c->entries().front().text, QStringLiteral("plain"));
  EXPECT_EQ(c->status()->text(), QStringLiteral("2000 lines"));

  // Past the cap the view holds exactly the kept lines (and the empty block
  // after the last break), however many arrive in one frame.
  const QTextDocument* doc = c->view()->document();
  auto drawn_tail = [](const ZolLuaConsole::ConsoleEntry& e) { return QLatin1Char(' ') + e.text; };
  int n = 0;
  // The bursts cover no new line, a few, one short of a full turnover, and more than the cap
  // holds, where some lines are dropped in the same frame they arrive in.
  for (int burst : {0, 1, 7, ZolLuaConsole::MAX_LINES - 1, ZolLuaConsole::MAX_LINES + 13}) {
    for (int i = 0; i < burst; ++i) c->append_line(QStringLiteral("burst %1").arg(n++));
    zvtest::pump_frames(1);
    SCOPED_TRACE(burst);
    EXPECT_EQ(c->entries().size(), ZolLuaConsole::MAX_LINES);
    EXPECT_EQ(doc->blockCount(), ZolLuaConsole::MAX_LINES + 1);
    EXPECT_TRUE(doc->firstBlock().text().endsWith(drawn_tail(c->entries().front())));
    EXPECT_TRUE(doc->lastBlock().previous().text().endsWith(drawn_tail(c->entries().back())));
    EXPECT_EQ(c->status()->text(), QStringLiteral("2000 lines"));
  }
  // The bursts add 0 + 1 + 7 + 1999 + 2013 = 4020 lines, numbered 0 to 4019. The last 2000 are
  // kept, so the first block shows burst 2020.
  EXPECT_TRUE(doc->firstBlock().text().endsWith(QStringLiteral("] burst %1").arg(n - ZolLuaConsole::MAX_LINES)));

  c->on_menu_id(ZolLuaConsole::ID_CLEAR);
  EXPECT_TRUE(c->entries().isEmpty());
  EXPECT_TRUE(c->view()->toPlainText().isEmpty());
  EXPECT_EQ(c->status()->text(), QStringLiteral("0 lines"));
}

TEST_F(ConsoleAlone, CopyingTakesSelectionOrEverythingAndLeavesClipboardWhenNothing) {
  QClipboard* clip = QApplication::clipboard();
  c->log_line(QStringLiteral("bad"), ConsoleLevel::ERROR);
  zvtest::pump_frames(1);
  const QString expected_all = QStringLiteral("[%1] Output ready\n[%2] ERROR | bad\n")
                                   .arg(c->entries()[0].ts, c->entries()[1].ts);

  // The marker text shows whether a copy wrote anything: with no selection, Copy Selected must
  // leave it and not empty the clipboard.
  clip->setText(QStringLiteral("untouched"));
  c->on_menu_id(ZolLuaConsole::ID_COPY_SELECTED);
  EXPECT_EQ(clip->text(), QStringLiteral("untouched"));
  c->on_menu_id(ZolLuaConsole::ID_COPY);
  EXPECT_EQ(clip->text(), expected_all);

  // Ctrl+C in the view: everything with nothing selected, else the selection.
  clip->setText(QStringLiteral("untouched"));
  QKeyEvent ctrl_c(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
  QApplication::sendEvent(c->view(), &ctrl_c);
  EXPECT_EQ(clip->text(), expected_all);
  QTextCursor sel(c->view()->document());
  // Positions 1 to 9 span the eight characters after the first bracket. The view's first line
  // matches the start of expected_all, so mid(1, 8) is the same piece.
  sel.setPosition(1);
  sel.setPosition(9, QTextCursor::KeepAnchor);
  c->view()->setTextCursor(sel);
  QKeyEvent again(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
  QApplication::sendEvent(c->view(), &again);
  EXPECT_EQ(clip->text(), expected_all.mid(1, 8));
  // A held key copies nothing more.
  clip->setText(QStringLiteral("untouched"));
  // The last argument marks the event as auto-repeat, as the keyboard sends it while a key is
  // held.
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"), true);
  QApplication::sendEvent(c->view(), &repeat);
  EXPECT_EQ(clip->text(), QStringLiteral("untouched"));

  c->clear_console();
  c->on_menu_id(ZolLuaConsole::ID_COPY);
  EXPECT_EQ(clip->text(), QStringLiteral("untouched"));
}

TEST_F(ConsoleAlone, RightPressOpensTheViewMenuAndAutoScrollFollowsOrStays) {
  c->open_console();
  settle();
  // A scroll area gets its mouse events through its viewport widget, so the press is sent there
  // and not to the view itself.
  QWidget* surface = c->view()->viewport();
  const QPointF at(20, 20);
  QMouseEvent press(QEvent::MouseButtonPress, at, surface->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                    Qt::NoModifier);
  QApplication::sendEvent(surface, &press);
  EXPECT_TRUE(press.isAccepted());
  // Read at the press: a window-system event handled later (a focus change
  // the display is slow to deliver) may close any popup.
  EXPECT_TRUE(c->view_menu()->isVisible());
  settle();
  EXPECT_EQ(item_texts(c->view_menu()), (QStringList{"Copy Selected", "Copy All", "-", "Clear"}));
  c->view_menu()->hide();

  for (int i = 0; i < 200; ++i) c->append_line(QStringLiteral("line %1").arg(i));
  zvtest::pump_frames(1);
  settle();
  QScrollBar* bar = c->view()->verticalScrollBar();
  // Without overflow the bar would stay at 0 and the comparisons with its maximum would prove
  // nothing.
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  // The id toggles: this call turns following off, and the same call below turns it on again and
  // jumps to the end without a new line.
  c->on_menu_id(ZolLuaConsole::ID_AUTOSCROLL);
  EXPECT_FALSE(c->auto_scroll());
  bar->setValue(0);
  for (int i = 0; i < 50; ++i) c->append_line(QStringLiteral("more %1").arg(i));
  zvtest::pump_frames(1);
  settle();
  EXPECT_EQ(bar->value(), 0);
  c->on_menu_id(ZolLuaConsole::ID_AUTOSCROLL);
  settle();
  EXPECT_EQ(bar->value(), bar->maximum());
}

}  // namespace
