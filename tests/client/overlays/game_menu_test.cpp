/*
 * Drives a GameMenu against fakes and checks both what it shows and what it asks of the game. The
 * first test calls static rules with no window; the rest hang a menu under a fake host in a
 * visible widget and mostly step its clock by hand through process(). Results are read from
 * counters in the fake root and host, from the ClientSession, from Settings, or from the page body
 * and status line. A page takes its values when it is built, so tests set the state first and show
 * the page afterwards.
 */
#include "client/client_api.h"
#include "client/client_session.h"
#include "client/game_menu.h"
#include "client/menu_root.h"
#include "engine/platform/os.h"
#include "engine/ui/backdrop.h"
#include "overlay_fakes.h"
#include "shell/settings.h"
#include "support/test_util.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The game side of the menu. Actions are recorded in lists and counters instead of being carried
// out, and the plain fields are set by a test to decide what the menu is told.
struct FakeMenuRoot : MenuRoot {
  ClientSession* session = nullptr;
  Roster players;
  QList<int> hosted;
  QStringList joined;  // "address:port"
  int leaves = 0;
  // Has three states: empty stands for no player to lock. set_camera_lock() fills it, so a value
  // turning up where there was none would show that the menu called it without a player.
  std::optional<bool> lock;
  int presence_applied = 0;

  bool is_client_mode() const override { return true; }
  void host_game(int port) override { hosted << port; }
  // Address and port share one string, so an address with colons stays readable only from the
  // right: "::1" with 4242 is stored as "::1:4242".
  void join_game(const QString& address, int port) override { joined << QStringLiteral("%1:%2").arg(address).arg(port); }
  void leave_to_menu(bool) override { ++leaves; }
  Roster roster() const override { return players; }
  std::optional<bool> camera_lock() const override { return lock; }
  void set_camera_lock(bool on) override { lock = on; }
  ClientSession* client_session() const override { return session; }
  void apply_presence_settings() override { ++presence_applied; }
  bool hosting = false, online = false;
  int world_dialogs = 0, offline = 0;
  bool offers_world_load() const override { return hosting; }
  void open_world_dialog() override { ++world_dialogs; }
  bool offers_offline() const override { return online; }
  void disconnect_to_offline() override { ++offline; }
};

// FakeHost ignores respawns; this one counts them, so a test can tell one request from none or
// two.
class MenuHost : public FakeHost {
public:
  int respawns = 0;
  void respawn_player() override { ++respawns; }
};

QKeyEvent key(int code, bool repeat = false) { return QKeyEvent(QEvent::KeyPress, code, Qt::NoModifier, QString(), repeat); }

class GameMenuTest : public ::testing::Test {
protected:
  // The view is shown before a menu exists because a Qt widget reports isVisible() only when its
  // ancestors are visible too. The host gets its view, and root its session, before make() hands
  // both to the menu.
  void SetUp() override {
    view.resize(1280, 720);
    view.show();
    session = new ClientSession();
    // Requests, if any start, go nowhere outside this machine.
    session->site_url = QStringLiteral("http://127.0.0.1:9");
    root.session = session;
    host = new MenuHost();
    host->view = &view;
    zvtest::tree().root()->add_child(host);
  }
  // The host goes before the session, since the menu under it works with that session. Resetting
  // the command line keeps the touch switch set in RAndLWhileOpen from reaching later tests.
  void TearDown() override {
    delete host;
    delete session;
    engine::Os::reset_command_line();
  }
  // Each call builds a new menu and overwrites the pointer, so a test that wants a second one
  // disposes of the first beforehand. Screen size and command line must be set before the call
  // when the test depends on them.
  GameMenu* make() {
    menu = new GameMenu();
    host->add_child(menu);
    menu->setup(host, &root);
    return menu;
  }
  // Opens and lets the slide end.
  void open_settled() {
    menu->open();
    settle();
  }
  // Feeds the menu at most 60 steps of 1/60 s, one second of its own time. The limit makes a slide
  // that never ends fail the checks after it rather than hang the run. A menu at rest gets no step
  // at all.
  void settle() {
    for (int i = 0; i < 60 && menu->is_sliding(); ++i) menu->process(1.0 / 60.0);
  }
  // Hands the key straight to input(), past Qt's own delivery, and returns whether the menu took
  // it. False means that the key is left for others.
  bool press(int code, bool repeat = false) {
    QKeyEvent k = key(code, repeat);
    engine::InputEvent ev{&k, false};
    menu->input(ev);
    return ev.handled;
  }
  // Searches the current page body by object name and gives null when there is no body or no
  // match. Showing a page builds a new body, so look widgets up again afterwards instead of
  // keeping old pointers.
  template <typename T>
  T* find(const QString& name) const {
    return menu->page_body() ? menu->page_body()->findChild<T*>(name) : nullptr;
  }
  // The text is matched against the object name, not the caption: the switch found as "Mute all
  // sound" reads ON or OFF.
  QPushButton* button(const QString& text) const { return find<QPushButton>(text); }
  QString status() const { return menu->status_line()->text(); }
  // The colour is looked for as text inside the style sheet, so its spelling, "rgb(r, g, b)" with
  // a space after each comma, has to match what the menu writes.
  bool status_is(const engine::Color& c) const {
    return menu->status_line()->styleSheet().contains(
        QStringLiteral("rgb(%1, %2, %3)").arg(engine::Color::to_byte(c.r)).arg(engine::Color::to_byte(c.g)).arg(engine::Color::to_byte(c.b)));
  }

  // A member rather than a pointer, so it is still there while TearDown deletes the host that
  // refers to it.
  QWidget view;
  ClientSession* session = nullptr;
  FakeMenuRoot root;
  MenuHost* host = nullptr;
  GameMenu* menu = nullptr;
};

TEST(GameMenuRules, PortsCodesPlacesAndSteps) {
  struct Port {
    const char* text;
    int want;
  };
  // Ports from 1 to 65535 are taken once outer spaces are dropped; the rest of the cases, from
  // empty text to 65536, one past the end, fall back to 4242.
  for (const Port& p : {Port{"", 4242}, Port{"0", 4242}, Port{"65536", 4242}, Port{"abc", 4242}, Port{"-1", 4242},
                        Port{"65535", 65535}, Port{" 5000 ", 5000}, Port{"1", 1}}) {
    EXPECT_EQ(GameMenu::port_from(QString::fromLatin1(p.text)), p.want) << p.text;
  }
  struct Code {
    const char* address;
    bool code;
  };
  // In these cases six characters with no dot or colon make a code, even if it can't be a valid
  // one. "ab-12c" counts, so that HostingAndJoining sees it refused with a message instead of
  // joined as a host name.
  for (const Code& c : {Code{"abc123", true}, Code{"ab-12c", true}, Code{"myhost", true}, Code{"1234567", false},
                        Code{"a.b", false}, Code{"::1", false}, Code{"a.bcde", false}, Code{"ab:cde", false}}) {
    EXPECT_EQ(GameMenu::is_session_code(QString::fromLatin1(c.address)), c.code) << c.address;
  }
  // 760 is the first width that is not compact, and the second argument forces compact at any of
  // these widths.
  EXPECT_TRUE(GameMenu::is_compact_width(759, false));
  EXPECT_FALSE(GameMenu::is_compact_width(760, false));
  EXPECT_TRUE(GameMenu::is_compact_width(1600, true));
  struct Place {
    int w, h;
    bool mobile;
    QRect want;
  };
  // At 1280x720 the full 820x560 panel is centred: (1280 - 820) / 2 = 230 and (720 - 560) / 2 =
  // 80. At 800x500 a margin of 16, or 8 on mobile, shrinks it. At 300x200 the minimum of 280x240
  // wins, and the top, which centring would put at -20, is held at 0, so the panel runs off the
  // bottom.
  for (const Place& p : {Place{300, 200, false, QRect(10, 0, 280, 240)}, Place{1280, 720, false, QRect(230, 80, 820, 560)},
                         Place{800, 500, false, QRect(16, 16, 768, 468)}, Place{800, 500, true, QRect(8, 8, 784, 484)}}) {
    EXPECT_EQ(GameMenu::panel_rect(p.w, p.h, p.mobile), p.want) << p.w << "x" << p.h;
  }
  struct Step {
    const char* from;
    int direction;
    const char* to;
  };
  // The pages form a ring: main (the empty name), sound, display, camera, report, then main again.
  // "join" and "host" hang off main, so back leads to main and next to sound. An unknown name
  // steps as main does.
  for (const Step& s : {Step{"", -1, "report"}, Step{"report", 1, ""}, Step{"", 1, "sound"}, Step{"camera", -1, "display"},
                        Step{"join", 1, "sound"}, Step{"join", -1, ""}, Step{"host", -1, ""}, Step{"host", 1, "sound"},
                        Step{"elsewhere", -1, "report"}}) {
    EXPECT_EQ(GameMenu::step_page(QString::fromLatin1(s.from), s.direction), QString::fromLatin1(s.to))
        << s.from << " " << s.direction;
  }
  struct Stored {
    double value;
    int volume, sensitivity;
  };
  // Both sliders move in steps of 5, but volume is held to 0..100 and sensitivity to 10..300. So
  // 0.026 becomes 2.6, which rounds to 5 for volume and is lifted to 10 for sensitivity.
  for (const Stored& s : {Stored{0.33, 35, 35}, Stored{0.0, 0, 10}, Stored{1.0, 100, 100}, Stored{0.024, 0, 10},
                          Stored{0.026, 5, 10}, Stored{5.0, 100, 300}, Stored{1.42, 100, 140}}) {
    EXPECT_EQ(GameMenu::volume_position(s.value), s.volume) << s.value;
    EXPECT_EQ(GameMenu::sensitivity_position(s.value), s.sensitivity) << s.value;
  }
  struct Scale {
    double stored;
    const char* name;
  };
  // The nearest choice wins: 1.4 is 0.1 from 150% and 0.15 from 125%. The tie at 1.125 goes to the
  // lower one, values outside the list take its nearest end, and -1 selects the automatic entry.
  for (const Scale& s : {Scale{1.4, "150%"}, Scale{1.125, "100%"}, Scale{2.5, "200%"}, Scale{-1.0, "Auto (system)"},
                         Scale{1.0, "100%"}, Scale{0.5, "100%"}, Scale{1.3, "125%"}}) {
    EXPECT_EQ(GameMenu::UI_SCALE_NAMES[GameMenu::scale_index_for(s.stored)], QString::fromLatin1(s.name)) << s.stored;
  }
}

TEST_F(GameMenuTest, FrameAndSlides) {
  make();
  EXPECT_FALSE(menu->is_open());
  EXPECT_FALSE(menu->is_shown());
  EXPECT_EQ(menu->api()->objectName(), QStringLiteral("MenuApi"));
  for (const char* key : {"main", "sound", "display", "camera", "report"}) {
    ASSERT_NE(menu->sidebar_button(QString::fromLatin1(key)), nullptr) << key;
    // Without a focus policy, neither a click nor Tab moves the keyboard focus onto these buttons.
    EXPECT_EQ(menu->sidebar_button(QString::fromLatin1(key))->focusPolicy(), Qt::NoFocus);
  }
  EXPECT_TRUE(menu->sidebar_button(QStringLiteral("report"))->styleSheet().contains(QStringLiteral("rgb(255, 133, 128)")));
  for (const char* text : {"Respawn", "Leave", "Resume"}) ASSERT_NE(menu->bottom_button(QString::fromLatin1(text)), nullptr);
  EXPECT_EQ(menu->arrow(-1)->toolTip(), QStringLiteral("Back"));
  EXPECT_EQ(menu->arrow(1)->toolTip(), QStringLiteral("Next"));

  menu->open();
  EXPECT_TRUE(menu->is_open());
  EXPECT_TRUE(menu->overlay()->isVisible());
  // The host appends each call, so this checks the number of calls as well as the last value.
  EXPECT_EQ(host->blocks, QList<bool>{true});
  // The start is the panel's height plus 30 above the screen's top edge, which hides it fully. The
  // resting place is 80, so the slide covers 670.
  EXPECT_EQ(menu->panel_top(), -560 - 30);
  EXPECT_EQ(menu->opacity(), 0.0);
  menu->process(1.0 / 60.0);  // the frame's wait
  EXPECT_EQ(menu->panel_top(), -590);
  // These figures put the fade at 0.196 s and the slide at 0.28 s. The slide eases out by a cube:
  // 1 - 0.65^3 is about 0.725, and -590 + 670 * 0.725 is about -104. The tolerance of 1 leaves
  // room for rounding to whole pixels.
  menu->process(0.098);  // half the fade, 0.35 of the slide
  EXPECT_NEAR(menu->opacity(), 0.5, 0.01);
  EXPECT_NEAR(menu->panel_top(), -590 + 670 * (1.0 - std::pow(1.0 - 0.35, 3.0)), 1.0);
  settle();
  EXPECT_EQ(menu->panel_top(), 80);
  EXPECT_EQ(menu->opacity(), 1.0);
  EXPECT_EQ(menu->panel()->geometry(), QRect(230, 80, 820, 560));
  menu->open();
  EXPECT_EQ(host->blocks, QList<bool>{true}) << "opening an open menu changes nothing";

  // The size follows the screen while no slide runs.
  view.resize(300, 200);
  // No process() call comes in between, so the panel has to follow the resize itself.
  EXPECT_EQ(menu->panel()->geometry(), QRect(10, 0, 280, 240));
  view.resize(1280, 720);

  // Leaving the menu on another page gives the later check for Main something to prove.
  menu->show_page(QStringLiteral("camera"));
  menu->close();
  EXPECT_FALSE(menu->is_open());
  EXPECT_EQ(host->blocks, (QList<bool>{true, false}));
  EXPECT_TRUE(menu->overlay()->isVisible()) << "the sheet still takes clicks during the slide-out";
  // Closing has no waiting step: the first process() already counts, and 0.07 s is half of a 0.14
  // s fade.
  menu->process(0.07);  // half the fade
  EXPECT_NEAR(menu->opacity(), 0.5, 0.01);
  settle();
  EXPECT_FALSE(menu->overlay()->isVisible());
  EXPECT_FALSE(menu->panel()->isVisible());
  EXPECT_EQ(menu->panel_top(), -590);
  menu->close();
  EXPECT_EQ(host->blocks, (QList<bool>{true, false}));

  // Every opening is on Main; closing in the frame's wait gives up the slide-in;
  // opening during the slide-out starts afresh and keeps the sheet.
  menu->open();
  EXPECT_EQ(menu->current_page(), QString());
  EXPECT_EQ(menu->page_body()->objectName(), QStringLiteral("MenuPage_main"));
  menu->close();
  menu->process(1.0 / 60.0);
  settle();
  EXPECT_FALSE(menu->overlay()->isVisible());
  open_settled();
  menu->close();
  // Stops partway through the slide-out, so the reopening has to jump back to -590 instead of
  // going on from where the panel was.
  menu->process(0.1);
  menu->open();
  EXPECT_EQ(menu->panel_top(), -590);
  menu->process(0.2);  // the end of the old slide-out would have come here
  settle();
  EXPECT_TRUE(menu->overlay()->isVisible());
  EXPECT_EQ(menu->panel_top(), 80);
}

TEST_F(GameMenuTest, CompactOnNarrowScreens) {
  // 759 and 760 lie on either side of the compact limit. Each menu is built at its width, so this
  // covers the layout as built, not a switch in a living menu.
  view.resize(759, 600);
  make();
  open_settled();
  EXPECT_TRUE(menu->is_compact());
  EXPECT_EQ(menu->arrow(1)->size(), QSize(32, 30));
  EXPECT_EQ(menu->bottom_button(QStringLiteral("Resume"))->height(), 46);
  EXPECT_EQ(button(QStringLiteral("Host a world"))->height(), 40);
  delete menu;
  view.resize(760, 600);
  make();
  open_settled();
  EXPECT_FALSE(menu->is_compact());
  EXPECT_EQ(menu->arrow(1)->size(), QSize(38, 36));
  EXPECT_EQ(menu->bottom_button(QStringLiteral("Resume"))->height(), 58);
  EXPECT_GE(button(QStringLiteral("Host a world"))->width(), 290);
}

TEST_F(GameMenuTest, NavigationAndTheBottomBar) {
  make();
  open_settled();
  struct Click {
    const char* what;
    const char* page;
    const char* lit;
  };
  // Each row starts where the one before ended, so the order matters. Lower-case "back" and "next"
  // are the arrows, "nav:" is a sidebar button, and other names, "Back" included, are buttons on
  // the page. Camera is clicked twice because a checkable button could otherwise switch itself
  // off.
  const Click clicks[] = {
      {"back", "report", "report"}, {"next", "", "main"},         {"Join a session", "join", "main"},
      {"next", "sound", "sound"},   {"Back", "", "main"},         {"Host a world", "host", "main"},
      {"back", "", "main"},         {"nav:camera", "camera", "camera"}, {"nav:camera", "camera", "camera"},
      {"nav:main", "", "main"},
  };
  for (const Click& c : clicks) {
    const QString what = QString::fromLatin1(c.what);
    if (what == QLatin1String("back")) menu->arrow(-1)->click();
    else if (what == QLatin1String("next")) menu->arrow(1)->click();
    else if (what.startsWith(QLatin1String("nav:"))) menu->sidebar_button(what.mid(4))->click();
    else button(what)->click();
    EXPECT_EQ(menu->current_page(), QString::fromLatin1(c.page)) << c.what;
    // Checks the unlit buttons too, so two lit at once would fail. The join and host pages have no
    // button of their own and light main.
    for (const char* key : {"main", "sound", "display", "camera", "report"}) {
      EXPECT_EQ(menu->sidebar_button(QString::fromLatin1(key))->isChecked(), QString::fromLatin1(key) == QString::fromLatin1(c.lit))
          << c.what << " " << key;
    }
  }
  menu->bottom_button(QStringLiteral("Respawn"))->click();
  EXPECT_EQ(host->respawns, 1);
  menu->bottom_button(QStringLiteral("Leave"))->click();
  EXPECT_EQ(root.leaves, 1);
  menu->bottom_button(QStringLiteral("Resume"))->click();
  EXPECT_FALSE(menu->is_open());
}

TEST_F(GameMenuTest, RAndLWhileOpen) {
  make();
  EXPECT_FALSE(press(Qt::Key_R)) << "closed: the player's own keys";
  open_settled();
  // A held key sends repeats; they are refused so that holding R does not respawn again and again.
  // The count of 1 further down also covers this press and the one made while closed.
  EXPECT_FALSE(press(Qt::Key_R, true));
  EXPECT_FALSE(press(Qt::Key_T));
  EXPECT_TRUE(press(Qt::Key_R));
  EXPECT_EQ(host->respawns, 1);
  EXPECT_TRUE(press(Qt::Key_L));
  EXPECT_EQ(root.leaves, 1);
  // Typing into a field is typing.
  menu->show_page(QStringLiteral("join"));
  // Qt gives a widget the keyboard focus only in the active window, and a platform may refuse to
  // activate one. The condition below therefore skips the typing check where the focus did not
  // arrive.
  QApplication::setActiveWindow(&view);
  find<QLineEdit>(QStringLiteral("AddressField"))->setFocus();
  if (QApplication::focusWidget() == find<QLineEdit>(QStringLiteral("AddressField"))) {
    EXPECT_FALSE(press(Qt::Key_R));
    EXPECT_EQ(host->respawns, 1);
  }
  // On touch screens the keys never act.
  delete menu;
  // Must come before make(), so that the new menu finds the switch when it is set up.
  engine::Os::set_command_line({QStringLiteral("--touch-controls")});
  make();
  open_settled();
  EXPECT_TRUE(menu->is_mobile());
  EXPECT_FALSE(press(Qt::Key_L));
  EXPECT_EQ(root.leaves, 1);
}

TEST_F(GameMenuTest, SettingsPages) {
  Settings::set_master_volume(0.33);
  make();
  open_settled();
  menu->show_page(QStringLiteral("sound"));
  auto* volume = find<QSlider>(QStringLiteral("VolumeSlider"));
  auto* label = find<QLabel>(QStringLiteral("VolumeLabel"));
  EXPECT_EQ(volume->value(), 35);
  EXPECT_EQ(label->text(), QStringLiteral("Master volume: 35%"));
  // 62 is no multiple of 5, so the slider moves itself to 60 and the setting receives 60 / 100.
  volume->setValue(62);
  EXPECT_EQ(volume->value(), 60) << "settles on a step";
  EXPECT_DOUBLE_EQ(Settings::get_master_volume(), 0.6);
  auto* mute = find<QPushButton>(QStringLiteral("Mute all sound"));
  EXPECT_EQ(mute->text(), QStringLiteral("OFF"));
  // Muting is the volume going to 0, and unmuting sets full volume rather than the 60% from
  // before.
  mute->click();
  EXPECT_EQ(mute->text(), QStringLiteral("ON"));
  EXPECT_EQ(volume->value(), 0);
  EXPECT_EQ(label->text(), QStringLiteral("Master volume: 0%"));
  EXPECT_EQ(Settings::get_master_volume(), 0.0);
  mute->click();
  EXPECT_EQ(volume->value(), 100);
  EXPECT_EQ(Settings::get_master_volume(), 1.0);
  menu->show_page(QStringLiteral("sound"));
  // Showing the same page again rebuilds it from Settings. Since a stored volume of 0 is what mute
  // means, the switch comes up ON without having been clicked.
  Settings::set_master_volume(0.0);
  menu->show_page(QStringLiteral("sound"));
  EXPECT_EQ(find<QPushButton>(QStringLiteral("Mute all sound"))->text(), QStringLiteral("ON"));

  Settings::set_camera_sensitivity(0.33);
  menu->show_page(QStringLiteral("camera"));
  EXPECT_EQ(find<QSlider>(QStringLiteral("SensitivitySlider"))->value(), 35);
  EXPECT_EQ(find<QLabel>(QStringLiteral("SensitivityLabel"))->text(), QStringLiteral("Camera sensitivity: 35%"));
  find<QSlider>(QStringLiteral("SensitivitySlider"))->setValue(150);
  EXPECT_DOUBLE_EQ(Settings::get_camera_sensitivity(), 1.5);
  // Read first because the stored value may be either one; the check is that the click flips it.
  const bool invert = Settings::get_camera_invert_y();
  find<QPushButton>(QStringLiteral("Invert vertical axis"))->click();
  EXPECT_EQ(Settings::get_camera_invert_y(), !invert);

  // The scale is static and outlives this test, so it is put back as soon as the choice has been
  // read.
  const double scale = Settings::ui_scale;
  Settings::ui_scale = 1.4;
  menu->show_page(QStringLiteral("display"));
  EXPECT_EQ(find<QComboBox>(QStringLiteral("ScaleChoice"))->currentText(), QStringLiteral("150%"));
  Settings::ui_scale = scale;
  const bool presence = Settings::get_discord_presence();
  find<QPushButton>(QStringLiteral("Show activity in Discord"))->click();
  EXPECT_EQ(Settings::get_discord_presence(), !presence);
  // One click both stores the choice and has root apply it once. The restoring call below goes
  // directly to Settings, past the menu.
  EXPECT_EQ(root.presence_applied, 1);
  Settings::set_discord_presence(presence);

  // The lock switch shows the player's lock; without a player it stays off.
  menu->show_page(QString());
  auto* lock = find<QPushButton>(QStringLiteral("Lock camera toggle"));
  // With root.lock empty the click must change nothing, neither the caption nor the lock.
  lock->click();
  EXPECT_EQ(lock->text(), QStringLiteral("OFF"));
  EXPECT_FALSE(root.lock.has_value());
  root.lock = false;
  menu->show_page(QString());
  find<QPushButton>(QStringLiteral("Lock camera toggle"))->click();
  EXPECT_EQ(root.lock, std::optional<bool>(true));
}

TEST_F(GameMenuTest, HostingAndJoining) {
  // Different from the default of 4242, so the placeholder can only have come from the session,
  // and the change to 4242 after the start shows that the menu writes the port back.
  session->port = 5000;
  session->session_code.clear();
  make();
  open_settled();
  button(QStringLiteral("Host a world"))->click();
  auto* port = find<QLineEdit>(QStringLiteral("PortField"));
  EXPECT_TRUE(port->text().isEmpty());
  EXPECT_EQ(port->placeholderText(), QStringLiteral("5000"));
  button(QStringLiteral("Start server"))->click();
  EXPECT_EQ(root.hosted, QList<int>{4242}) << "an empty field is the default, whatever the placeholder";
  EXPECT_EQ(session->port, 4242);
  EXPECT_FALSE(menu->is_open());

  struct Join {
    const char* address;
    const char* port;
    const char* joined;  // empty: looked up
    const char* status;
  };
  // An empty address means this machine, outer spaces are dropped, and port "0" becomes 4242. The
  // refused code has to stay last: it leaves the menu open on the join page, where the lookup
  // after the loop goes on.
  const Join joins[] = {
      {"1234567", "", "1234567:4242", ""},
      {" a.b ", "65535", "a.b:65535", ""},
      {"::1", "0", "::1:4242", ""},
      {"", "", "127.0.0.1:4242", ""},
      {"ab-12c", "", "", "A session code is 6 letters or digits."},
  };
  for (const Join& j : joins) {
    root.joined.clear();
    // A successful join closes the menu, so the slide-out of the previous row is finished before
    // the next opening.
    settle();
    open_settled();
    button(QStringLiteral("Join a session"))->click();
    find<QLineEdit>(QStringLiteral("AddressField"))->setText(QString::fromLatin1(j.address));
    find<QLineEdit>(QStringLiteral("PortField"))->setText(QString::fromLatin1(j.port));
    button(QStringLiteral("Connect"))->click();
    if (*j.joined) {
      EXPECT_EQ(root.joined, QStringList{QString::fromLatin1(j.joined)}) << j.address;
      EXPECT_FALSE(menu->is_open()) << j.address;
      // Cuts off what follows the last colon: "::1:4242" splits into "", "", "1" and "4242", and
      // all but the last field give "::1".
      EXPECT_EQ(session->host_ip, QString::fromLatin1(j.joined).section(QLatin1Char(':'), 0, -2)) << j.address;
    } else {
      EXPECT_TRUE(root.joined.isEmpty()) << j.address;
      EXPECT_TRUE(menu->is_open()) << j.address;
      EXPECT_EQ(status(), QString::fromLatin1(j.status)) << j.address;
      EXPECT_TRUE(status_is(GameMenu::ERROR_COLOR)) << j.address;
      EXPECT_EQ(find<QLineEdit>(QStringLiteral("AddressField"))->text(), QString::fromLatin1(j.address));
    }
  }
  // A code in small letters is looked up in capitals; the answer joins even after the menu closed.
  find<QLineEdit>(QStringLiteral("AddressField"))->setText(QStringLiteral("abc123"));
  button(QStringLiteral("Connect"))->click();
  EXPECT_EQ(status(), QStringLiteral("Looking up session ABC123\u2026"));
  EXPECT_TRUE(status_is(GameMenu::MUTED_COLOR));
  EXPECT_TRUE(menu->is_open());
  menu->close();
  root.joined.clear();
  // Emitted by hand in place of the lookup's answer. The address and port it carries, not what was
  // typed, go to both the root and the session.
  Q_EMIT session->join_resolved(QStringLiteral("10.0.0.5"), 4300, QStringLiteral("g1"), QString());
  EXPECT_EQ(root.joined, QStringList{QStringLiteral("10.0.0.5:4300")});
  EXPECT_EQ(session->host_ip, QStringLiteral("10.0.0.5"));
  EXPECT_EQ(session->port, 4300);
  open_settled();
  button(QStringLiteral("Join a session"))->click();
  // The field is filled from the session's host_ip, so the next visit offers the resolved address
  // instead of the code.
  EXPECT_EQ(find<QLineEdit>(QStringLiteral("AddressField"))->text(), QStringLiteral("10.0.0.5"));
}

// What the game offers now: another world while hosting, going on offline while online.
TEST_F(GameMenuTest, TheMainPageOffersAnotherWorldAndPlayingOffline) {
  const struct {
    bool hosting, online;
    bool load_shown, offline_shown;
  } cases[] = {{false, false, false, false}, {false, true, false, true}, {true, true, true, true}};
  for (const auto& c : cases) {
    // Packs both flags into the number shown on a failure: 0, 1 and 3 for the three cases.
    SCOPED_TRACE(c.hosting * 2 + c.online);
    root.hosting = c.hosting;
    root.online = c.online;
    root.world_dialogs = root.offline = 0;
    make();
    open_settled();
    // Both buttons are looked up before either is clicked, so the second click relies on the first
    // leaving the page in place.
    QPushButton* load = find<QPushButton>(QStringLiteral("LoadWorld"));
    QPushButton* offline = find<QPushButton>(QStringLiteral("PlayOffline"));
    EXPECT_EQ(load != nullptr, c.load_shown);
    EXPECT_EQ(offline != nullptr, c.offline_shown);
    if (load) load->click();
    if (offline) offline->click();
    EXPECT_EQ(root.world_dialogs, c.load_shown ? 1 : 0);
    EXPECT_EQ(root.offline, c.offline_shown ? 1 : 0);
    // Taken off the host before it is deleted, so the next pass adds its menu to a host without
    // one.
    host->remove_child(menu);
    delete menu;
  }
}

TEST_F(GameMenuTest, Reporting) {
  session->token.clear();
  session->username.clear();
  make();
  open_settled();
  menu->show_page(QStringLiteral("report"));
  EXPECT_NE(find<QLabel>(QStringLiteral("NoPlayers")), nullptr);
  // There are no players either at this point, so the message shows that signing in is checked
  // before the player list.
  button(QStringLiteral("Send report"))->click();
  EXPECT_EQ(status(), QStringLiteral("Sign in on the site to send reports."));
  EXPECT_TRUE(status_is(GameMenu::ERROR_COLOR));

  session->token = QStringLiteral("t0ken");
  session->username = QStringLiteral("Me");
  menu->show_page(QStringLiteral("report"));
  button(QStringLiteral("Send report"))->click();
  EXPECT_EQ(status(), QStringLiteral("No other players to report."));

  RosterEntry odd;
  odd.record = false;
  // Two names survive: the player's own entry, the one with no name and the one with record off
  // are dropped. "me" stays beside the user name "Me", so a difference in case makes another
  // player.
  root.players = {RosterEntry{1, QStringLiteral("Me"), true, 0}, RosterEntry{2, QString(), false, 5}, odd,
                  RosterEntry{3, QStringLiteral("Bob"), false, 5}, RosterEntry{4, QStringLiteral("me"), false, 5}};
  menu->show_page(QStringLiteral("report"));
  auto* nicks = find<QComboBox>(QStringLiteral("ReportPlayer"));
  ASSERT_NE(nicks, nullptr);
  QStringList items;
  for (int i = 0; i < nicks->count(); ++i) items << nicks->itemText(i);
  EXPECT_EQ(items, (QStringList{QStringLiteral("Bob"), QStringLiteral("me")}));
  auto* reason = find<QPlainTextEdit>(QStringLiteral("ReportReason"));
  // Eight characters as typed but four once trimmed, one short of the limit, so the length is
  // counted after trimming.
  reason->setPlainText(QStringLiteral("  abcd \n"));
  button(QStringLiteral("Send report"))->click();
  EXPECT_EQ(status(), QStringLiteral("Pick a player and describe the problem (5+ characters)."));
  reason->setPlainText(QStringLiteral(" spam\nspam "));
  button(QStringLiteral("Send report"))->click();
  EXPECT_EQ(status(), QStringLiteral("Sending\u2026"));
  EXPECT_TRUE(status_is(GameMenu::MUTED_COLOR));
  // Drops the request just started, so its own outcome can't mix with the answers emitted by hand
  // below.
  menu->api()->cancel();

  Q_EMIT menu->api()->action_failed(QStringLiteral("Too many reports."));
  EXPECT_EQ(status(), QStringLiteral("Too many reports."));
  EXPECT_EQ(reason->toPlainText(), QStringLiteral(" spam\nspam ")) << "the fields keep what was typed";
  // An empty message from the service is shown as "Done."
  Q_EMIT menu->api()->action_done(QString());
  EXPECT_EQ(status(), QStringLiteral("Done."));
  EXPECT_TRUE(status_is(GameMenu::SUCCESS_COLOR));
  // For a moment the two disagree: current_page() already names main while the report body is
  // still up with the answer.
  EXPECT_EQ(menu->current_page(), QString());
  EXPECT_EQ(menu->page_body()->objectName(), QStringLiteral("MenuPage_report")) << "the answer stays a moment";
  // 36 frames, then 42 more, make 78 in all, so the change to main has to fall between 0.6 s and
  // 1.3 s.
  zvtest::pump_frames(int(0.6 * 60));
  EXPECT_EQ(menu->page_body()->objectName(), QStringLiteral("MenuPage_report"));
  zvtest::pump_frames(int(0.7 * 60));
  EXPECT_EQ(menu->page_body()->objectName(), QStringLiteral("MenuPage_main"));

  // Another page chosen in the moment stays.
  menu->show_page(QStringLiteral("report"));
  Q_EMIT menu->api()->action_done(QStringLiteral("Thanks"));
  menu->show_page(QStringLiteral("sound"));
  // 90 frames is 1.5 s, beyond the 1.3 s by which the change came above, so a delayed switch still
  // pending would have replaced the sound page.
  zvtest::pump_frames(90);
  EXPECT_EQ(menu->page_body()->objectName(), QStringLiteral("MenuPage_sound"));
}

}  // namespace
