/*
 * Drives the player list panel by hand: each test feeds it rosters with set_players() and moves
 * its slide with process(), so no real time passes. Whether the list is wanted open (is_open) and
 * whether it is still on screen (is_shown) are separate states, and the tests check both, since a
 * closing list stays shown until its slide ends. Heights are compared as differences between
 * rosters, while positions and opacities are worked out from a 0.22 second slide.
 */
#include "client/player_list_panel.h"
#include "overlay_fakes.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Guests made here share the id 2, even two in one roster. Where joining or leaving matters, the
// tests use roster_of(), which gives distinct ids.
RosterEntry guest(const char* nick, int rtt) { return RosterEntry{2, QString::fromUtf8(nick), false, rtt}; }
RosterEntry host_entry(const char* nick) { return RosterEntry{1, QString::fromUtf8(nick), true, 0}; }

// Builds the host plus n - 1 guests with ids from 2 up: roster_of(3) is Hal (1), G1 (2) and G2
// (3). With n below 1 the host is still there.
Roster roster_of(int n) {
  Roster r{host_entry("Hal")};
  for (int i = 1; i < n; ++i) r << RosterEntry{i + 1, QStringLiteral("G%1").arg(i), false, 40};
  return r;
}

class PlayerListTest : public ::testing::Test {
protected:
  // The view has its size and the host its pointer to the view before setup() runs, as the panel
  // is placed against the right edge of that window.
  void SetUp() override {
    view.resize(1280, 720);
    view.show();
    host = new FakeHost();
    host->view = &view;
    zvtest::tree().root()->add_child(host);
    list = new PlayerListPanel();
    host->add_child(list);
    list->setup();
  }
  // The view is a member of the fixture, so it outlives the host that points to it.
  void TearDown() override { delete host; }

  // Runs the slide to its end.
  void settle() {
    // Thirty steps of 1/60 s make half a second, more than twice the length of a slide. The cap
    // keeps a slide that does not end from hanging the test.
    for (int i = 0; i < 30 && list->is_sliding(); ++i) list->process(1.0 / 60.0);
  }

  QWidget view;
  FakeHost* host = nullptr;
  PlayerListPanel* list = nullptr;
};

TEST(PlayerListRules, TagsAndTitles) {
  struct Tag {
    RosterEntry entry;
    const char* text;
    engine::Color color;
  };
  // The pairs sit on the limits: 80 is the last green value and 81 the first yellow, 180 the last
  // yellow and 181 the first red. A negative time shows a dash. The host flag is decided before
  // the time, so 500 and -1 both give "host".
  const Tag tags[] = {
      {guest("a", 0), "0 ms", PlayerListPanel::GREEN},    {guest("a", 80), "80 ms", PlayerListPanel::GREEN},
      {guest("a", 81), "81 ms", PlayerListPanel::YELLOW}, {guest("a", 180), "180 ms", PlayerListPanel::YELLOW},
      {guest("a", 181), "181 ms", PlayerListPanel::RED},  {guest("a", -1), "\u2014", PlayerListPanel::MUTED},
      {guest("a", -7), "\u2014", PlayerListPanel::MUTED}, {RosterEntry{1, "h", true, 500}, "host", PlayerListPanel::GOLD},
      {RosterEntry{1, "h", true, -1}, "host", PlayerListPanel::GOLD},
  };
  for (const Tag& t : tags) {
    const PlayerListPanel::Tag got = PlayerListPanel::tag_for(t.entry);
    EXPECT_EQ(got.text, QString::fromUtf8(t.text)) << t.entry.rtt;
    EXPECT_EQ(got.color, t.color) << t.entry.rtt;
  }
  EXPECT_EQ(PlayerListPanel::GOLD, engine::Color(1.0f, 0.85f, 0.45f));
  EXPECT_EQ(PlayerListPanel::GREEN, engine::Color(0.48f, 0.88f, 0.56f));
  EXPECT_EQ(PlayerListPanel::YELLOW, engine::Color(0.95f, 0.85f, 0.45f));
  EXPECT_EQ(PlayerListPanel::RED, engine::Color(1.0f, 0.52f, 0.45f));
  EXPECT_EQ(PlayerListPanel::MUTED, engine::Color(0.55f, 0.63f, 0.57f));

  struct Title {
    int count, maximum;
    const char* want;
  };
  // A maximum of zero or less leaves out the " / maximum" part, while a count of zero is still
  // written.
  for (const Title& t : {Title{2, 16, "Players  2 / 16"}, Title{2, 0, "Players  2"}, Title{1, -3, "Players  1"},
                         Title{0, 8, "Players  0 / 8"}}) {
    EXPECT_EQ(PlayerListPanel::title_for(t.count, t.maximum), QString::fromLatin1(t.want));
  }
}

TEST_F(PlayerListTest, RowsFollowEachRoster) {
  EXPECT_TRUE(list->is_open());
  EXPECT_TRUE(list->frame()->isVisible());
  EXPECT_EQ(list->title(), QStringLiteral("Players"));
  // QRect::right() is x + width - 1, so a margin of 10 in a window 1280 wide gives 1269, and with
  // a width of 240 the frame starts at x = 1030.
  EXPECT_EQ(list->frame()->geometry().right(), 1280 - 10 - 1);
  EXPECT_EQ(list->frame()->y(), 10);
  EXPECT_EQ(list->frame()->width(), 240);

  RosterEntry nameless = guest("", 12);
  RosterEntry odd;
  odd.record = false;
  const QString long_nick = QString(60, QLatin1Char('W'));
  // Four entries but three rows: the one with record set to false gets no row. The markup in the
  // first nick must come out as typed, and the empty nick is shown as "Player".
  list->set_players({host_entry("<b>Hal</b>"), nameless, odd, RosterEntry{3, long_nick, false, 200}}, 16);
  EXPECT_EQ(list->title(), QStringLiteral("Players  4 / 16")) << "what is not a record still counts";
  // Height with three rows, kept for the comparisons with one row and with another three further
  // down.
  const int tall = list->frame()->height();
  ASSERT_EQ(list->row_count(), 3);
  EXPECT_EQ(list->row_nick(0)->text(), QStringLiteral("<b>Hal</b>"));
  EXPECT_EQ(list->row_nick(0)->textFormat(), Qt::PlainText);
  EXPECT_EQ(list->row_tag(0)->text(), QStringLiteral("host"));
  EXPECT_EQ(list->row_nick(1)->text(), QStringLiteral("Player"));
  EXPECT_EQ(list->row_tag(1)->text(), QStringLiteral("12 ms"));
  EXPECT_EQ(list->row_tag(2)->text(), QStringLiteral("200 ms"));
  // Delivers what Qt has queued, such as layout requests, so that the geometry read next is
  // settled.
  QCoreApplication::sendPostedEvents();
  // A long nick is clipped at the ping column, not wrapped; every tag lines up.
  EXPECT_FALSE(list->row_nick(2)->wordWrap());
  EXPECT_LE(list->row_nick(2)->geometry().right(), list->row_tag(2)->geometry().left());
  EXPECT_EQ(list->row_tag(2)->width(), PlayerListPanel::PING_COLUMN);
  // A label's own x is relative to its parent, so both tags are mapped to the frame before they
  // are compared.
  EXPECT_EQ(list->row_tag(0)->mapTo(list->frame(), QPoint(0, 0)).x(),
            list->row_tag(2)->mapTo(list->frame(), QPoint(0, 0)).x());
  EXPECT_EQ(list->row_nick(2)->height(), PlayerListPanel::ROW_HEIGHT);

  list->set_players({host_entry("Hal")}, 0);
  EXPECT_EQ(list->title(), QStringLiteral("Players  1"));
  EXPECT_EQ(list->row_count(), 1);
  const int one = list->frame()->height();
  EXPECT_EQ(tall - one, 2 * (PlayerListPanel::ROW_HEIGHT + PlayerListPanel::ROW_GAP)) << "the panel fits its rows";
  // Also while closed and hidden, so that it opens at the right size.
  list->close();
  // A single step longer than the whole slide ends it at once.
  list->process(1.0);
  ASSERT_FALSE(list->frame()->isVisible());
  list->set_players({host_entry("Hal"), guest("a", 1), guest("b", 2)}, 16);
  EXPECT_EQ(list->frame()->height(), tall);
  list->open();
  list->process(1.0);

  // Only the close button takes the pointer.
  EXPECT_TRUE(list->frame()->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(list->close_button()->toolTip(), QStringLiteral("Hide player list (Tab)"));
  EXPECT_EQ(list->close_button()->focusPolicy(), Qt::NoFocus);
  list->close_button()->click();
  EXPECT_FALSE(list->is_open());
}

TEST_F(PlayerListTest, AClosedListReopensOnlyWhenPlayersJoin) {
  list->set_players(roster_of(2), 16);
  list->toggle();
  settle();
  EXPECT_FALSE(list->is_shown());
  // The host repeats the same roster every two seconds: the list stays closed.
  for (int i = 0; i < 3; ++i) list->set_players(roster_of(2), 16);
  EXPECT_FALSE(list->is_open());
  EXPECT_FALSE(list->is_shown());
  EXPECT_EQ(list->title(), QStringLiteral("Players  2 / 16")) << "rows stay current while closed";
  list->set_players(roster_of(3), 16);
  EXPECT_TRUE(list->is_open());
  settle();
  EXPECT_TRUE(list->is_shown());

  // One player alone never opens it, nor does someone leaving.
  list->close();
  settle();
  // The first call is a fall from three players to one, the second a repeat of one; neither counts
  // as growth.
  list->set_players(roster_of(1), 16);
  list->set_players(roster_of(1), 16);
  EXPECT_FALSE(list->is_open());
  list->set_players(roster_of(2), 16);
  EXPECT_TRUE(list->is_open()) << "grew from one to two";
  list->close();
  list->set_players(roster_of(1), 16);
  EXPECT_FALSE(list->is_open());
}

TEST_F(PlayerListTest, Slides) {
  // Fully shown: open() does nothing.
  list->open();
  EXPECT_FALSE(list->is_sliding());
  EXPECT_EQ(list->right_margin(), 10.0);

  list->close();
  EXPECT_TRUE(list->is_sliding());
  // Ease-in: slow at first; the opacity falls linearly.
  list->process(0.11);
  // Half of the 0.22 s has passed, and 0.5 cubed is 0.125. The way from margin 10 to -240 is 250
  // long, so the margin is 10 - 31.25 = -21.25.
  EXPECT_NEAR(list->right_margin(), 10.0 - 250.0 * 0.125, 0.01);
  EXPECT_NEAR(list->opacity(), 0.5, 0.01);
  EXPECT_TRUE(list->is_shown());
  list->process(0.11);
  EXPECT_FALSE(list->is_shown());
  // A margin of minus the panel's width puts it just outside the window.
  EXPECT_EQ(list->right_margin(), -240.0);
  EXPECT_FALSE(list->frame()->isVisible());
  EXPECT_FALSE(list->close_button()->isVisible());
  list->close();
  EXPECT_FALSE(list->is_sliding()) << "closing a closed list does nothing";

  // Slide in from beyond the right edge with a cubic ease-out.
  list->open();
  EXPECT_TRUE(list->is_shown());
  EXPECT_EQ(list->right_margin(), -240.0);
  EXPECT_EQ(list->opacity(), 0.0);
  list->process(0.11);
  // The ease-out at half time is 1 - 0.5 cubed = 0.875, so the margin is -240 + 218.75 = -21.25.
  EXPECT_NEAR(list->right_margin(), -240.0 + 250.0 * 0.875, 0.01);
  EXPECT_NEAR(list->opacity(), 0.5, 0.01);
  // The steps add up to 0.31 s, past the end; the exact comparisons need the slide to stop at its
  // final values and not overshoot.
  list->process(0.2);
  EXPECT_EQ(list->right_margin(), 10.0);
  EXPECT_EQ(list->opacity(), 1.0);
  EXPECT_EQ(list->frame()->geometry().right(), 1280 - 10 - 1);

  // open() during a slide-out starts again from beyond the edge, and the end
  // of the interrupted slide-out hides nothing.
  list->close();
  list->process(0.1);
  list->open();
  EXPECT_EQ(list->right_margin(), -240.0);
  EXPECT_EQ(list->opacity(), 0.0);
  // Together 0.35 s, which passes both the moment the interrupted slide-out would have ended and
  // the end of the new slide-in.
  list->process(0.05);
  list->process(0.3);
  EXPECT_TRUE(list->is_open());
  EXPECT_TRUE(list->is_shown());
  EXPECT_TRUE(list->frame()->isVisible());
  EXPECT_EQ(list->right_margin(), 10.0);
}

}  // namespace

namespace {

TEST(PlayerListSizing, FitsItsRowsBeforeTheWindowIsShown) {
  // The HUD builds the list before the game view is on screen.
  QWidget view;
  // Unlike in the fixture, show() is not called, so the height must be right without Qt having
  // laid out a visible window. The view is declared before the host and so is destroyed after it.
  view.resize(1280, 720);
  FakeHost host;
  host.view = &view;
  auto* list = new PlayerListPanel();
  host.add_child(list);
  list->setup();
  list->set_players({host_entry("Hal")}, 16);
  const int one = list->frame()->height();
  list->set_players({host_entry("Hal"), guest("a", 1), guest("b", 2)}, 16);
  EXPECT_EQ(list->frame()->height() - one, 2 * (PlayerListPanel::ROW_HEIGHT + PlayerListPanel::ROW_GAP));
  // The difference above would also hold if both heights were too small by the same amount, so one
  // height gets a lower bound of its own.
  EXPECT_GE(one, PlayerListPanel::ROW_HEIGHT + 22);
}

}  // namespace
