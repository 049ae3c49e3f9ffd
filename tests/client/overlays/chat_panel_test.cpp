/*
 * Tests the chat panel in two ways: its size, width and colour rules as plain static calls, and a
 * real panel placed under a fake host in the scene tree. Lines reach the panel directly through
 * add_line or through the fake feed's signal, and keys go in by an early or a late path that
 * reports whether the panel took them. The fake host records every request to block or unblock
 * game input, which is how the tests check that opening and closing stay paired. Geometry is read
 * from the live widgets inside a view of known size.
 */
#include "client/chat_markup.h"
#include "client/chat_panel.h"
#include "overlay_fakes.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>
#include <gtest/gtest.h>

namespace {

QKeyEvent key(int code, const QString& text = QString(), bool repeat = false,
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
  return QKeyEvent(QEvent::KeyPress, code, mods, text, repeat);
}

// TearDown deletes the host alone. The view, console and feed are members, so they outlive the
// host that points at them.
class ChatPanelTest : public ::testing::Test {
protected:
  void SetUp() override {
    view.resize(1280, 720);
    view.show();
    host = new FakeHost();
    // The host needs its view and console before setup(), which hands it to the panel.
    host->view = &view;
    host->console = &console;
    zvtest::tree().root()->add_child(host);
    panel = new ChatPanel();
    host->add_child(panel);
    panel->setup(host, &feed);
    // The feed has no other way to the panel than this connection, so a line emitted by the feed
    // runs through the same add_line the tests call directly.
    QObject::connect(&feed, &ChatFeed::line_added, panel, &ChatPanel::add_line);
    QObject::connect(panel, &ChatOverlay::unread_changed, [this](int n) { signals_seen << n; });
  }
  void TearDown() override { delete host; }

  // A press as the HUD's tree hands it on when no control took it.
  bool late_key(QKeyEvent k) {
    // The event only points at the key, which is a by-value parameter and so lives for the whole
    // call. The result is the handled flag as the panel left it.
    engine::InputEvent ev{&k, false};
    panel->unhandled_input(ev);
    return ev.handled;
  }
  bool early_key(QKeyEvent k) {
    engine::InputEvent ev{&k, false};
    panel->input(ev);
    return ev.handled;
  }
  QString shown_text() const { return panel->history()->document()->toPlainText(); }
  // The format of the character at pos of the history's text.
  QTextCharFormat format_at(int pos) const {
    QTextCursor c(panel->history()->document());
    // charFormat() describes the character before the cursor, so the cursor is placed one past the
    // wanted character.
    c.setPosition(pos + 1);
    return c.charFormat();
  }
  int block_start(int n) const { return panel->history()->document()->findBlockByNumber(n).position(); }
  // Takes a global point and maps it to the widget anew for each event, so a drag keeps its true
  // distance even if the widget moves during it. On release no button is reported as held, as Qt
  // does for real events.
  void mouse(QWidget* w, QEvent::Type type, QPoint at) {
    QMouseEvent e(type, QPointF(w->mapFromGlobal(at)), QPointF(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  }

  QWidget view;
  FakeHost* host = nullptr;
  FakeConsole console;
  FakeFeed feed;
  ChatPanel* panel = nullptr;
  QList<int> signals_seen;
};

TEST(ChatPanelRules, HistorySizes) {
  struct Step {
    int from, to;
  };
  // The steps are 176, 280 and 400, and the next one must lie more than 4 px above the present
  // height. From 171 that is 176, but 172 already counts as being at 176 and goes to 280; 398
  // counts as 400 and wraps round to 176.
  for (const Step& s : {Step{176, 280}, Step{280, 400}, Step{400, 176}, Step{300, 400}, Step{398, 176},
                        Step{72, 176}, Step{171, 176}, Step{172, 280}, Step{560, 176}}) {
    EXPECT_EQ(ChatPanel::next_history_size(s.from), s.to) << s.from;
  }
  struct Room {
    int chosen, window_height;
    bool emoji;
    int want;
  };
  // The window leaves its height less 64, 72 and 12 for the history: 300 gives 152. The emoji row
  // takes 42 more, hence 110. The result stays within 72 to 560, and the lower bound wins over the
  // room: a window of 200 leaves 52 but still gives 72.
  for (const Room& r : {Room{400, 300, false, 152}, Room{176, 300, false, 152}, Room{100, 300, false, 100},
                        Room{560, 200, false, 72}, Room{72, 200, false, 72}, Room{400, 300, true, 110},
                        Room{900, 2000, false, 560}, Room{10, 2000, false, 72}, Room{176, 720, false, 176}}) {
    EXPECT_EQ(ChatPanel::history_height(r.chosen, r.window_height, r.emoji), r.want)
        << r.chosen << " on " << r.window_height << (r.emoji ? " with emoji" : "");
  }
  struct Width {
    int window, want;
  };
  // The row is the window less 20, held between 240 and 470: 400 gives 380, while 100 would give
  // 80 and is raised to 240.
  for (const Width& w : {Width{1280, 470}, Width{490, 470}, Width{400, 380}, Width{260, 240}, Width{100, 240}}) {
    EXPECT_EQ(ChatPanel::row_width(w.window), w.want) << w.window;
  }
  // A kind the panel does not know is drawn in the public colour.
  EXPECT_EQ(ChatPanel::kind_color(QStringLiteral("whisper")), ChatPanel::PUBLIC_COLOR);
  EXPECT_EQ(ChatPanel::EMOJI.size(), 20);
  EXPECT_EQ(ChatPanel::EMOJI.first(), QString::fromUcs4(U"\U0001F600"));
  // This entry is two code points, the heart and the selector that asks for its emoji form, so an
  // entry cannot be treated as one character.
  EXPECT_EQ(ChatPanel::EMOJI[15], QStringLiteral("\u2764\uFE0F"));
  EXPECT_EQ(ChatPanel::EMOJI.last(), QString::fromUcs4(U"\U0001F3C6"));
}

TEST_F(ChatPanelTest, KeepsTheLatestLinesAndCountsUnread) {
  EXPECT_FALSE(panel->is_history_visible());
  // One line more than the limit of 120, so exactly the oldest has to go, from the stored lines
  // and from the document alike.
  for (int i = 1; i <= 121; ++i) panel->add_line(QStringLiteral("Ann"), QString::number(i), QStringLiteral("public"));
  ASSERT_EQ(panel->lines().size(), ChatPanel::MAX_LINES);
  EXPECT_EQ(panel->lines().first().text, QStringLiteral("2"));
  QTextDocument* doc = panel->history()->document();
  EXPECT_EQ(doc->blockCount(), 120);
  EXPECT_EQ(doc->firstBlock().text(), QStringLiteral("Ann: 2"));
  EXPECT_EQ(doc->lastBlock().text(), QStringLiteral("Ann: 121"));
  // Unread counts arrivals, not kept lines, so the dropped line is still in it.
  EXPECT_EQ(panel->unread(), 121);

  panel->clear();
  EXPECT_FALSE(panel->is_history_visible());
  EXPECT_TRUE(shown_text().isEmpty());
  EXPECT_EQ(panel->unread(), 0);
  EXPECT_EQ(signals_seen.last(), 0);

  // A system line shows the hidden history but is never unread.
  signals_seen.clear();
  panel->add_line(QString(), QStringLiteral("Server started"), QStringLiteral("system"));
  EXPECT_TRUE(panel->is_history_visible());
  EXPECT_TRUE(panel->history()->isVisible());
  EXPECT_EQ(panel->unread(), 0);
  EXPECT_TRUE(signals_seen.isEmpty());
  panel->hide_history();
  panel->add_line(QStringLiteral("Bob"), QStringLiteral("hi"), QStringLiteral("private"));
  EXPECT_TRUE(panel->is_history_visible());
  EXPECT_EQ(panel->unread(), 1);
  EXPECT_EQ(signals_seen, QList<int>{1});
  // While the input is open nothing is unread.
  panel->open_input();
  EXPECT_EQ(signals_seen, (QList<int>{1, 0}));
  panel->add_line(QStringLiteral("Bob"), QStringLiteral("again"), QStringLiteral("public"));
  EXPECT_EQ(panel->unread(), 0);
  // The signal reports changes only: a line that arrives while the input is open leaves the count
  // at 0 and emits nothing.
  EXPECT_EQ(signals_seen, (QList<int>{1, 0}));
}

TEST_F(ChatPanelTest, DrawsSendersMarkupAndSystemLines) {
  panel->add_line(QStringLiteral("Ann"), QStringLiteral("hello **world**"), QStringLiteral("public"),
                  QStringLiteral("#808080"));
  panel->add_line(QString(), QStringLiteral("Bob joined"), QStringLiteral("system"));
  panel->add_line(QStringLiteral("Cy"), QStringLiteral("~~k~~ <b>x</b> <img src=y>"), QStringLiteral("private"));
  // A system line drops its sender and keeps its markers as they are, even when both are given.
  panel->add_line(QStringLiteral("<i>Dee</i>"), QStringLiteral("**not** markup"), QStringLiteral("system"));
  EXPECT_EQ(shown_text(), QStringLiteral("Ann: hello world\n\u2014 Bob joined\nCy: k <b>x</b> <img src=y>\n"
                                         "\u2014 **not** markup"));

  // The prefix "Ann: hello " is 11 characters, so 11 is the "w" of the bold word and 9 is the "o"
  // before the space, which must still be plain.
  const int world = int(QStringLiteral("Ann: hello ").size());
  EXPECT_EQ(format_at(0).foreground().color(), engine::Color(0.86f, 0.92f, 0.88f).to_qcolor()) << "sender";
  EXPECT_EQ(format_at(world - 2).foreground().color(), ChatPanel::PUBLIC_COLOR.to_qcolor());
  EXPECT_LT(format_at(world - 2).fontWeight(), int(QFont::Bold));
  EXPECT_GE(format_at(world).fontWeight(), int(QFont::Bold));

  const int bob = block_start(1);
  EXPECT_EQ(format_at(bob).foreground().color(), ChatPanel::SYSTEM_COLOR.to_qcolor());
  // Readable whatever the world shows through the panel: the line's own ground is opaque.
  const QColor ground = format_at(bob).background().color();
  EXPECT_EQ(ground.alpha(), 255);
  const auto luminance = [](const QColor& c) {
    // Relative luminance as WCAG defines it: sRGB channels are made linear, then weighted. The
    // ratio of 4.5 checked below is its minimum contrast for normal text.
    const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
  };
  const double text = luminance(ChatPanel::SYSTEM_COLOR.to_qcolor());
  EXPECT_GE((text + 0.05) / (luminance(ground) + 0.05), 4.5);
  // Four characters on, past "Cy: ", is the "k" in code style; two further is the "<" of the
  // literal tag, back in the private colour.
  const int cy = block_start(2) + 4;
  EXPECT_EQ(format_at(cy).foreground().color(), ChatPanel::CODE_COLOR.to_qcolor());
  // The double tilde means code here, not the strike-out it stands for in common Markdown.
  EXPECT_FALSE(format_at(cy).fontStrikeOut());
  EXPECT_EQ(format_at(cy + 2).foreground().color(), ChatPanel::PRIVATE_COLOR.to_qcolor());
  // Drawn as text: no image or other object was made from the line.
  for (QTextBlock b = panel->history()->document()->begin(); b.isValid(); b = b.next()) {
    // QTextDocument holds an inline image as this character, so its absence shows that the img tag
    // was never turned into one.
    EXPECT_FALSE(b.text().contains(QChar::ObjectReplacementCharacter));
  }
}

TEST_F(ChatPanelTest, OpensOnlyWhenNothingElseHoldsTheKeys) {
  struct Case {
    const char* name;
    int code;
    const char* text;
    bool repeat;
    Qt::KeyboardModifiers mods;
    bool menu, console_open;
    bool opens;
    const char* prefill;
  };
  const Case cases[] = {
      {"T", Qt::Key_T, "t", false, Qt::NoModifier, false, false, true, ""},
      {"Enter", Qt::Key_Return, "\r", false, Qt::NoModifier, false, false, true, ""},
      {"keypad Enter", Qt::Key_Enter, "\r", false, Qt::KeypadModifier, false, false, true, ""},
      {"slash", Qt::Key_Slash, "/", false, Qt::NoModifier, false, false, true, "/"},
      {"repeat", Qt::Key_T, "t", true, Qt::NoModifier, false, false, false, ""},
      {"other key", Qt::Key_Y, "y", false, Qt::NoModifier, false, false, false, ""},
      {"menu open", Qt::Key_T, "t", false, Qt::NoModifier, true, false, false, ""},
      {"console open", Qt::Key_Return, "\r", false, Qt::NoModifier, false, true, false, ""},
  };
  for (const Case& c : cases) {
    host->menu_open = c.menu;
    console.shown = c.console_open;
    // Cleared for every case, so the list holds just the blocks this case caused.
    host->blocks.clear();
    // Taken and opened must agree: a key that opens the input is used up, and one that does not is
    // left for others.
    const bool taken = late_key(key(c.code, QString::fromLatin1(c.text), c.repeat, c.mods));
    EXPECT_EQ(panel->is_input_open(), c.opens) << c.name;
    EXPECT_EQ(taken, c.opens) << c.name;
    if (c.opens) {
      EXPECT_EQ(panel->field()->text(), QString::fromLatin1(c.prefill)) << c.name;
      // The caret belongs after the prefilled slash, so that typing goes on behind it.
      EXPECT_EQ(panel->field()->cursorPosition(), int(panel->field()->text().size())) << c.name;
      EXPECT_EQ(host->blocks, QList<bool>{true}) << c.name;
      // Open, the keys belong to the field.
      EXPECT_FALSE(late_key(key(Qt::Key_T, QStringLiteral("t")))) << c.name;
      panel->close_input();
      EXPECT_EQ(host->blocks, (QList<bool>{true, false})) << c.name;
    } else {
      EXPECT_TRUE(host->blocks.isEmpty()) << c.name;
    }
  }
  // open_input itself refuses while the menu is open, and without a HUD.
  host->menu_open = true;
  panel->open_input();
  EXPECT_FALSE(panel->is_input_open());
  // Without a host there is nothing to block the game's keys, so the input stays shut, yet lines
  // are still accepted.
  ChatPanel alone;
  alone.setup(nullptr, &feed);
  alone.open_input();
  EXPECT_FALSE(alone.is_input_open());
  alone.add_line(QStringLiteral("Ann"), QStringLiteral("still shown"), QStringLiteral("public"));
  EXPECT_EQ(alone.lines().size(), 1);
}

TEST_F(ChatPanelTest, ToggleAndTheTwoWaysToClose) {
  struct Case {
    bool open, history;
    bool want_open, want_history;
  };
  panel->add_line(QStringLiteral("Ann"), QStringLiteral("x"), QStringLiteral("public"));
  // The toggle closes the input and the history together if the history is showing, and opens both
  // only from fully hidden.
  for (const Case& c : {Case{true, true, false, false}, Case{false, true, false, false}, Case{false, false, true, true}}) {
    // Starts the case with a closed input, since the toggle of the case before may have left it
    // open.
    panel->close_input();
    if (c.open) panel->open_input();
    if (c.history) panel->add_line(QStringLiteral("Ann"), QStringLiteral("x"), QStringLiteral("public"));
    else panel->hide_history();
    panel->toggle();
    EXPECT_EQ(panel->is_input_open(), c.want_open) << c.open << c.history;
    EXPECT_EQ(panel->is_history_visible(), c.want_history) << c.open << c.history;
  }
  panel->close_input();
  host->blocks.clear();
  panel->open_input();
  EXPECT_TRUE(panel->field()->isVisible());
  EXPECT_TRUE(panel->send_button()->isVisible());
  EXPECT_TRUE(panel->tool_row()->isVisible());
  EXPECT_FALSE(panel->emoji_row()->isVisible());
  // The silent close hides the rows but does not tell the host to unblock, so the one recorded
  // block remains.
  panel->close_input_silent();
  EXPECT_FALSE(panel->field()->isVisible());
  EXPECT_FALSE(panel->tool_row()->isVisible());
  EXPECT_EQ(host->blocks, QList<bool>{true}) << "the block stays for whoever takes over";
  EXPECT_TRUE(panel->is_history_visible());
  panel->close_input();
  EXPECT_EQ(host->blocks, QList<bool>{true}) << "closing a closed input gives nothing back";
}

TEST_F(ChatPanelTest, SendingByEnterAndByTheButton) {
  // Offline the service answers with the player's own line at once.
  feed.on_send = [this](const QString& text) {
    Q_EMIT feed.line_added(QStringLiteral("Me"), text, QStringLiteral("public"), QString());
  };
  panel->open_input();
  panel->field()->setText(QStringLiteral("by enter"));
  // Enter is taken on the early path, and the message is sent before the input closes, so the
  // echoed line finds it open.
  EXPECT_TRUE(early_key(key(Qt::Key_Return, QStringLiteral("\r"))));
  EXPECT_EQ(feed.sent, QStringList{QStringLiteral("by enter")});
  EXPECT_FALSE(panel->is_input_open());
  EXPECT_TRUE(panel->field()->text().isEmpty());
  EXPECT_EQ(panel->unread(), 0) << "the own line came while the input was still open";
  EXPECT_FALSE(early_key(key(Qt::Key_Return, QStringLiteral("\r")))) << "closed: Enter is not taken early";

  panel->open_input(QStringLiteral("by button"));
  panel->send_button()->click();
  EXPECT_EQ(feed.sent.last(), QStringLiteral("by button"));
  EXPECT_FALSE(panel->is_input_open());
  // The button works in the other order from Enter: it closes first and sends afterwards, so the
  // echo counts as one unread line.
  EXPECT_EQ(panel->unread(), 1) << "the own line came after the input closed";
  EXPECT_EQ(host->blocks.last(), false);
}

TEST_F(ChatPanelTest, FormattingAndEmojiEditTheField) {
  panel->open_input();
  QLineEdit* f = panel->field();
  panel->tool_button(QStringLiteral("B"))->click();
  // With nothing to wrap, the word "text" is put between the markers and left selected, so the
  // next typing replaces it. The selection starts at 2, just past the opening "**".
  EXPECT_EQ(f->text(), QStringLiteral("**text**"));
  EXPECT_EQ(f->selectedText(), QStringLiteral("text"));
  EXPECT_EQ(f->selectionStart(), 2);

  struct Case {
    const char* button;
    const char* want;
  };
  for (const Case& c : {Case{"B", "hi **there** you"}, Case{"I", "hi *there* you"}, Case{"U", "hi __there__ you"},
                        Case{"Code", "hi `there` you"}}) {
    f->setText(QStringLiteral("hi there you"));
    // Start 3 and length 5 select "there". The markers go round it and the selection stays on the
    // word without them, whatever the marker's length.
    f->setSelection(3, 5);
    panel->tool_button(QString::fromLatin1(c.button))->click();
    EXPECT_EQ(f->text(), QString::fromLatin1(c.want)) << c.button;
    EXPECT_EQ(f->selectedText(), QStringLiteral("there")) << c.button;
  }
  // With the caret in the middle and nothing selected.
  f->setText(QStringLiteral("ab"));
  f->setCursorPosition(1);
  panel->tool_button(QStringLiteral("I"))->click();
  EXPECT_EQ(f->text(), QStringLiteral("a*text*b"));

  panel->emoji_button()->click();
  EXPECT_TRUE(panel->is_emoji_shown());
  EXPECT_TRUE(panel->emoji_row()->isVisible());
  f->setText(QStringLiteral("I am sad"));
  // Selects "sad", which the emoji must replace; with the caret at 0 and no selection, the next
  // one is inserted in front instead.
  f->setSelection(5, 3);
  panel->emoji_buttons()[7]->click();
  EXPECT_EQ(f->text(), QStringLiteral("I am ") + QString::fromUcs4(U"\U0001F44D"));
  f->setCursorPosition(0);
  panel->emoji_buttons()[15]->click();
  EXPECT_TRUE(f->text().startsWith(QStringLiteral("\u2764\uFE0F")));
  panel->emoji_button()->click();
  EXPECT_FALSE(panel->emoji_row()->isVisible());

  // No button takes the keyboard away from the field.
  QList<QPushButton*> buttons = panel->emoji_buttons();
  buttons << panel->send_button() << panel->emoji_button() << panel->resize_button();
  for (const char* t : {"B", "I", "U", "Code"}) buttons << panel->tool_button(QString::fromLatin1(t));
  // A button that accepted focus on a click would take it from the field, and further typing would
  // miss the message.
  for (QPushButton* b : buttons) EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->objectName().toStdString();
  EXPECT_EQ(panel->field()->maxLength(), 240);
  EXPECT_EQ(panel->field()->placeholderText(), QStringLiteral("Click here or press /"));
}

TEST_F(ChatPanelTest, ResizeButtonClicksAndDrags) {
  panel->open_input();
  QPushButton* r = panel->resize_button();
  const QPoint at(100, 100);
  auto click = [&](QPoint release) {
    mouse(r, QEvent::MouseButtonPress, at);
    // A release at the press point sends no move at all, so both a still click and a slightly
    // shaky one can be played.
    if (release != at) mouse(r, QEvent::MouseMove, release);
    mouse(r, QEvent::MouseButtonRelease, release);
  };
  // The move is sent in two halves, so a height that added up every distance from the press would
  // come out wrong: 62 and then 124 must give 124, not 186.
  auto drag = [&](int dy) {
    mouse(r, QEvent::MouseButtonPress, at);
    mouse(r, QEvent::MouseMove, at + QPoint(0, dy / 2));
    mouse(r, QEvent::MouseMove, at + QPoint(0, dy));
    mouse(r, QEvent::MouseButtonRelease, at + QPoint(0, dy));
  };
  EXPECT_EQ(panel->chosen_height(), 176);
  click(at);
  EXPECT_EQ(panel->chosen_height(), 280);
  click(at + QPoint(2, -2));
  EXPECT_EQ(panel->chosen_height(), 400) << "2 px of wobble is still a click";
  click(at);
  EXPECT_EQ(panel->chosen_height(), 176);
  // From 176, 124 px down gives 300. The click after it goes to the next step above, which is 400.
  drag(124);
  EXPECT_EQ(panel->chosen_height(), 300) << "down makes it taller; the release of a drag adds no step";
  EXPECT_EQ(panel->history()->height(), 300);
  click(at);
  EXPECT_EQ(panel->chosen_height(), 400);
  drag(-2);  // 2 px: a click after all
  EXPECT_EQ(panel->chosen_height(), 176);
  // 176 less 500 is far below the range and stops at 72; from there 1000 px down stops at 560.
  drag(-500);
  EXPECT_EQ(panel->chosen_height(), 72);
  drag(1000);
  EXPECT_EQ(panel->chosen_height(), 560);
  // The window leaves room for the rows below: 720 - 64 - 72 - 12.
  EXPECT_EQ(panel->history()->height(), 560);
  // Only the drawn height shrinks to what the window leaves, 300 - 64 - 72 - 12 = 152.
  view.resize(800, 300);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(panel->history()->height(), 152);
}

TEST_F(ChatPanelTest, LayoutOfTheRows) {
  panel->add_line(QStringLiteral("Ann"), QStringLiteral("x"), QStringLiteral("public"));
  panel->open_input();
  const QRect h = panel->history()->geometry();
  EXPECT_EQ(h, QRect(10, 64, 470, 176));
  // The field shares its row with the 46 px send button and a 4 px gap, which leaves 420 of the
  // 470; the rows below also stand 4 px apart.
  EXPECT_EQ(panel->field()->geometry(), QRect(10, 64 + 176 + 4, 470 - 46 - 4, 34));
  EXPECT_EQ(panel->send_button()->geometry(), QRect(10 + 420 + 4, 244, 46, 34));
  EXPECT_EQ(panel->tool_row()->geometry(), QRect(10, 244 + 34 + 4, 470, 30));
  panel->toggle_emoji();
  // The emoji row opens between the history and the field, taking the field's old place at 244 and
  // pushing it down by its own 38 px and a gap of 4.
  EXPECT_EQ(panel->emoji_row()->geometry(), QRect(10, 244, 470, 38));
  EXPECT_EQ(panel->field()->y(), 244 + 38 + 4);
  view.resize(300, 720);
  QCoreApplication::sendPostedEvents();
  // A window of 300 less 20 gives 280, and the history and the tool row follow it alike.
  EXPECT_EQ(panel->history()->width(), 280);
  EXPECT_EQ(panel->tool_row()->width(), 280);
  // The lines let the pointer through to the game.
  EXPECT_TRUE(panel->history()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

}  // namespace
