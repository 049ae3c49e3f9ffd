// The home screen: search rows, the friends and sessions lists, opening a
// game, joining by code, the refresh, and the settings overlay with signing out.

#include "menu_fixture.h"
#include "shell/settings.h"

#include "shell/snap_check.h"

#include <QComboBox>
#include <QSlider>
#include <QVBoxLayout>

namespace {

class HomeTest : public MenuTest {
protected:
  // A signed-in menu on its home screen.
  Client* open_home(const QVariantMap& home = {}) {
    start_session(QStringLiteral("ann"));
    reply_json("/api/auth/me", QVariantMap{{"username", "ann"}});
    reply_json("/api/client/home", home);
    Client* m = open_menu();
    // EXPECT instead of ASSERT, because ASSERT leaves with a plain return and cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(settle([&] { return text("Status") == "Ready to play" && !m->api()->is_busy(); }));
    return m;
  }
  // Renders the visible rows as text. A plain label, such as the empty-list message, gives its own
  // text; a built row gives its RowText, followed by the code its join button carries, as in "bob
  // · Playing Castle [Join QQ1111]".
  QStringList row_texts(const char* list) const {
    QStringList out;
    // Direct children only: a full search would also return the labels inside the rows and list
    // their text twice.
    for (QWidget* row : w(list)->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      // isHidden() asks whether the row itself was hidden, so rows still count when the panel
      // around them is not on screen.
      if (row->isHidden()) continue;
      if (auto* label = qobject_cast<QLabel*>(row)) out << label->text();
      if (auto* text = row->findChild<QLabel*>("RowText")) {
        const bool join = row->findChild<QPushButton*>("JoinButton") != nullptr;
        out << text->text() + (join ? " [Join " + row->findChild<QPushButton*>("JoinButton")->property("session_code").toString() + "]" : "");
      }
    }
    return out;
  }
  QStringList result_buttons() const {
    QStringList out;
    for (auto* b : w("Results")->findChildren<QPushButton*>("Result"))
      if (!b->isHidden()) out << b->text();
    return out;
  }
  // The query goes into the scripted path as it is, so it must be a word that needs no
  // percent-encoding. The reply is set before the search starts, and "Searching…" is expected as
  // soon as the call returns.
  void search(const QVariantList& games, const QString& query = QStringLiteral("castle")) {
    reply_json("/api/search/places?q=" + query.toUtf8(), QVariantMap{{"games", games}});
    w<QLineEdit>("SearchField")->setText(query);
    menu()->_run_search();
    EXPECT_EQ(text("SearchStatus"), "Searching…");
    ASSERT_TRUE(settle([&] { return text("SearchStatus") != "Searching…"; }));
  }
};

// A default QVariant is invalid and leaves its key out altogether, which is how the tests get
// records without a name or author.
QVariantMap game(const QString& id, const QVariant& name = {}, const QVariant& author = {}) {
  QVariantMap g{{"_id", id}};
  if (name.isValid()) g["name"] = name;
  if (author.isValid()) g["author"] = author;
  return g;
}

TEST_F(HomeTest, SearchShowsAtMostEightUsableRows) {
  open_home();
  // Three entries that cannot be opened come first: an empty id, a number in place of a record,
  // and a record without an id. They must not use up the limit, so of the ten good ones after them
  // Place 0 to Place 7 are shown.
  QVariantList rows{game(""), QVariant(7), QVariantMap{{"name", "no id"}}};
  for (int i = 0; i < 10; ++i) rows << game(QStringLiteral("id%1").arg(i), QStringLiteral("Place %1").arg(i), "bob");
  search(rows);
  EXPECT_EQ(result_buttons().size(), 8);
  EXPECT_EQ(result_buttons().first(), "Place 0 — by bob");
  EXPECT_EQ(text("SearchStatus"), "8 places");

  search({game("x1")});
  EXPECT_EQ(result_buttons(), QStringList{"Untitled — by unknown"});
  EXPECT_EQ(text("SearchStatus"), "1 place");

  // The status counts usable rows and not received ones, so one entry without an id reads as no
  // places.
  search({game("")});
  EXPECT_TRUE(result_buttons().isEmpty());
  EXPECT_EQ(text("SearchStatus"), "No places found.");

  reply_json("/api/search/places?q=boom", QVariantMap{{"message", "Search is down."}}, 503);
  w<QLineEdit>("SearchField")->setText("boom");
  menu()->_run_search();
  ASSERT_TRUE(settle([&] { return text("SearchStatus") == "Search is down."; }));
  // An error is set apart from an ordinary status by its colour as well as its text.
  EXPECT_EQ(w<QLabel>("SearchStatus")->property("text_color").value<QColor>(), Client::ERROR_RED.to_qcolor());
}

TEST_F(HomeTest, SessionAndFriendRowsFillTheirDefaults) {
  open_home(QVariantMap{
      {"sessions", QVariantList{QVariantMap{{"code", " ab12cd "}, {"host", "ann"}},
                                QVariantMap{{"code", "ZZ9999"}, {"gameName", "  "}, {"projectName", " Tower "},
                                            {"players", 3}, {"maxPlayers", 8}},
                                QVariantMap{{"host", "nocode"}}, QVariant("junk")}},
      {"friends", QVariantList{QVariantMap{{"username", "bob"}, {"online", true}, {"playing", true},
                                           {"gameName", "Castle"}, {"sessionCode", "qq1111"}},
                               QVariantMap{{"username", "cy"}, {"online", false}, {"playing", true}},
                               QVariantMap{{"online", true}}, QVariantMap{{"username", "dee"}}}}});
  // Codes are trimmed and put in upper case, " ab12cd " to AB12CD. A blank gameName gives way to
  // the trimmed projectName, and with neither the text is "a world". Missing counts read 1/16 and
  // a missing host "Player". The entry without a code and the one that is not a record get no row,
  // as there would be nothing to join.
  EXPECT_EQ(row_texts("SessionsList"),
            (QStringList{"ann · a world  1/16 [Join AB12CD]", "Player · Tower  3/8 [Join ZZ9999]"}));
  // Friends are kept even without a username. "playing" is looked at before "online", so cy reads
  // as playing while offline, and the join button appears just where a session code is given.
  EXPECT_EQ(row_texts("FriendsList"), (QStringList{"bob · Playing Castle [Join QQ1111]", "cy · Playing a world",
                                                   "Player · Online", "dee · Offline"}));
  const auto labels = w("FriendsList")->findChildren<QLabel*>("RowText");
  ASSERT_EQ(labels.size(), 4);
  EXPECT_EQ(labels[0]->property("text_color").value<QColor>(), Client::FRIEND_ONLINE.to_qcolor());
  // The colour follows "online" alone, so cy has the offline colour beside a text that says
  // playing.
  EXPECT_EQ(labels[1]->property("text_color").value<QColor>(), Client::FRIEND_OFFLINE.to_qcolor());
}

TEST_F(HomeTest, EmptyListsSayOnlyWhenTheArrayIsEmpty) {
  // A value that is not a list is treated like an empty one and gets the same message.
  open_home(QVariantMap{{"sessions", QVariantList{}}, {"friends", "not a list"}});
  EXPECT_EQ(row_texts("SessionsList"), QStringList{"No live sessions right now."});
  EXPECT_EQ(row_texts("FriendsList"), QStringList{"No friends yet. Add them on the website profile."});
  // The array has an entry, but one without a code. That leaves no row and no message either,
  // because the message depends on the array and not on the rows shown.
  reply_json("/api/client/home", QVariantMap{{"sessions", QVariantList{QVariantMap{{"host", "x"}}}}});
  menu()->_load_home();
  ASSERT_TRUE(idle());
  EXPECT_TRUE(row_texts("SessionsList").isEmpty());
  // A failed load keeps the rows and says why.
  reply_json("/api/client/home", QVariantMap{{"message", "Busy."}}, 500);
  menu()->_load_home();
  ASSERT_TRUE(idle());
  EXPECT_EQ(text("HomeStatus"), "Busy.");
  EXPECT_EQ(row_texts("FriendsList"), QStringList{"No friends yet. Add them on the website profile."});
}

TEST_F(HomeTest, TheRefreshSkipsWhileASearchIsOut) {
  Client* m = open_home();
  const int loads = count("/api/client/home");
  replies["/api/search/places?q=slow"].never_answer = true;
  w<QLineEdit>("SearchField")->setText("slow");
  m->_run_search();
  ASSERT_TRUE(settle([&] { return count("/api/search/places") == 1; }));
  // One full refresh period at 60 frames a second, with 5 frames to spare, so a tick is sure to
  // have fallen due.
  zvtest::pump_frames(int(Client::REFRESH_SECONDS * 60) + 5);
  // Frames move the menu's timer but a request needs real time to arrive, so the count is taken
  // after a pause.
  zvtest::wait_until([] { return false; }, 200);
  EXPECT_EQ(count("/api/client/home"), loads);
  EXPECT_EQ(text("SearchStatus"), "Searching…");
  // With the search answered, the next tick loads the lists.
  reply_json("/api/search/places?q=fast", QVariantMap{{"games", QVariantList{}}});
  // The new search replaces the one left hanging, which frees the menu for the refresh.
  w<QLineEdit>("SearchField")->setText("fast");
  m->_run_search();
  ASSERT_TRUE(idle());
  zvtest::pump_frames(int(Client::REFRESH_SECONDS * 60) + 5);
  ASSERT_TRUE(idle());
  zvtest::wait_until([] { return false; }, 200);
  // Exactly one more: the tick that fell due during the slow search was skipped and not made up
  // for later.
  EXPECT_EQ(count("/api/client/home"), loads + 1);
}

TEST_F(HomeTest, OpeningAResultDownloadsItsWorldAndEntersTheGameAsHost) {
  Client* m = open_home();
  // An id that would climb out of its folder if used raw. In the address the slash is sent as %2F
  // and the space as %20; in the file name the dots, the slash and the space each become "_", so
  // "../x y" is saved as ___x_y.zvproj inside worlds.
  const QString id = QStringLiteral("../x y");
  reply_json("/api/games/..%2Fx%20y", QVariantMap{{"name", "Castle"}, {"fileUrl", "/uploads/c.zvproj"}});
  reply_json("/uploads/c.zvproj", QVariantMap{{"blocks", QVariantList{}}});
  ConsoleLines console;
  m->_launch_game(id, QStringLiteral("Castle"));
  EXPECT_EQ(text("Status"), "Opening \"Castle\"…");
  // Stopped as soon as the launch begins, so a refresh cannot replace the game request that is now
  // out.
  EXPECT_FALSE(m->is_refresh_running());
  EXPECT_FALSE(shown("HomePanel"));
  ASSERT_TRUE(settle([&] { return in_game(); }));
  const QString path = data_file("worlds/___x_y.zvproj");
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_EQ(s()->mode, "host");
  EXPECT_EQ(s()->world_path, path);
  EXPECT_EQ(s()->pending_game_id, id);
  EXPECT_TRUE(log_has("Play: game loaded \"Castle\" file=/uploads/c.zvproj"));
  EXPECT_TRUE(log_has("Play: world ready " + path));
  EXPECT_TRUE(console.has("🎮 Client: entering the game (world: " + path + ")"));
}

TEST_F(HomeTest, AGameThatCannotBeOpenedFailsWithRetryAndKeepsItsId) {
  struct Case {
    QVariantMap record;
    QString status, detail;
  };
  // The first record has no file address at all, so the menu stops before a download, and its
  // detail line shows the record's own name "Bare", not the "G" passed in. The second has an
  // address that the api refuses, and the api's text becomes the detail.
  const std::vector<Case> cases = {
      {{{"name", "Bare"}}, "This game has no world file.", "Bare"},
      {{{"name", "Odd"}, {"fileUrl", "/files/x"}}, "Could not download the game.", "The game has no downloadable world file."},
  };
  Client* m = open_home();
  for (const Case& c : cases) {
    reply_json("/api/games/g1", c.record);
    m->_launch_game("g1", "G");
    ASSERT_TRUE(settle([&] { return !m->is_busy(); }));
    EXPECT_EQ(text("Status"), c.status);
    EXPECT_EQ(text("Detail"), c.detail);
    EXPECT_TRUE(shown("RetryButton"));
    // Kept after the failure, so "Retry" still knows which game to open.
    EXPECT_EQ(s()->pending_game_id, "g1");
    EXPECT_FALSE(in_game());
  }
}

TEST_F(HomeTest, JoiningByCodeResolvesTheNormalisedCodeThenJoins) {
  Client* m = open_home();
  // One character short, a hyphen, a letter outside ASCII, and one character too many. Each is
  // refused inside the call, before the menu turns busy or asks the site.
  for (const QString bad : {"ab12c", "ab-12c", "ab12cé", "ab12cde"}) {
    m->_join_session_code(bad);
    EXPECT_EQ(text("HomeStatus"), "A session code is 6 letters or digits.") << bad.toStdString();
    EXPECT_FALSE(m->is_busy());
  }
  EXPECT_EQ(count("/api/sessions/"), 0);

  reply_json("/api/sessions/AB12CD", QVariantMap{}, 404);
  m->_join_session_code("  ab12cd ");
  EXPECT_EQ(text("Status"), "Finding the session…");
  EXPECT_EQ(text("Detail"), "Code AB12CD");
  ASSERT_TRUE(settle([&] { return !m->is_busy(); }));
  EXPECT_EQ(text("Status"), "Could not join the session.");
  // A failed lookup keeps the code in its normalised form, and the next boot picks it up from
  // here.
  EXPECT_EQ(s()->pending_join_code, "AB12CD");
  EXPECT_TRUE(log_has("Join: session resolve failed: HTTP 404"));

  // "Retry" resolves the same code again, after the account check.
  reply_json("/api/sessions/AB12CD",
             QVariantMap{{"hostIp", "203.0.113.7"}, {"port", 4300}, {"gameId", "g9"}, {"gameName", "Castle"}});
  m->_boot();
  ASSERT_TRUE(settle([&] { return in_game(); }));
  // The failed lookup and the repeated one.
  EXPECT_EQ(count("/api/sessions/AB12CD"), 2);
  EXPECT_TRUE(log_has("Join: resolving session AB12CD"));
  EXPECT_TRUE(log_has("Join: session resolved to 203.0.113.7:4300 (game \"Castle\")"));
  EXPECT_EQ(s()->mode, "join");
  EXPECT_EQ(s()->host_ip, "203.0.113.7");
  EXPECT_EQ(s()->port, 4300);
  // Used up by the successful join, so a later boot does not join the same session again.
  EXPECT_TRUE(s()->pending_join_code.isEmpty());
}

TEST_F(HomeTest, AResolvedJoinWithoutAGameNameShowsTheHost) {
  Client* m = open_home();
  // Entering the game must not depend on this address answering.
  replies["/api/play/log"].never_answer = true;
  reply_json("/api/sessions/QQ1111", QVariantMap{{"hostIp", "203.0.113.9"}, {"port", 4242}});
  QString joining;
  // The text is taken while the signal is being emitted, because the menu and its labels give way
  // to the game right after it.
  QObject::connect(m, &Client::entering_game, m, [&] { joining = text("Status"); });
  m->_join_session_code("qq1111");
  ASSERT_TRUE(settle([&] { return in_game(); }));
  EXPECT_EQ(joining, "Joining 203.0.113.9…");
}

TEST_F(HomeTest, ScaleEntriesFollowTheStoredScale) {
  // A stored value takes the nearest entry: 1.2 goes to 125% and 1.6 to 150%. 1.125 lies exactly
  // between 100% and 125% and goes to the lower one, 2.5 is beyond the list and takes 200%, and -1
  // stands for following the system.
  const std::vector<std::pair<double, QString>> cases = {
      {-1.0, "Auto (system)"}, {1.0, "100%"}, {1.125, "100%"}, {1.2, "125%"}, {1.6, "150%"}, {2.5, "200%"}};
  for (const auto& [stored, name] : cases)
    EXPECT_EQ(Client::UI_SCALE_NAMES[Client::scale_index_for(stored)], name) << stored;
}

TEST_F(HomeTest, SettingsApplyAtOnceAndOpenOnlyOnce) {
  Client* m = open_home();
  // Known values first, since the controls are filled from the stored settings when the overlay
  // opens.
  Settings::set_master_volume(0.5);
  Settings::set_camera_invert_x(false);
  m->_open_settings();
  m->_open_settings();
  // The second call must not stack another overlay over the first.
  EXPECT_EQ(m->screen()->findChildren<QWidget*>("SettingsOverlay").size(), 1);
  auto* volume = m->screen()->findChild<QSlider*>("VolumeSlider");
  ASSERT_TRUE(volume);
  EXPECT_EQ(volume->value(), 50);
  // The sliders count in whole percent and the settings in fractions: 80 is stored as 0.8, and 150
  // on the sensitivity slider as 1.5. Nothing has to be confirmed, as the value is stored while
  // the slider moves.
  volume->setValue(80);
  EXPECT_DOUBLE_EQ(Settings::get_master_volume(), 0.8);
  EXPECT_EQ(m->screen()->findChild<QLabel*>("VolumeLabel")->text(), "Master volume: 80%");
  auto* sens = m->screen()->findChild<QSlider*>("SensitivitySlider");
  sens->setValue(150);
  EXPECT_DOUBLE_EQ(Settings::get_camera_sensitivity(), 1.5);
  m->screen()->findChild<SnapCheck*>("InvertX")->toggle();
  EXPECT_TRUE(Settings::get_camera_invert_x());
  // Entry 0 is the automatic scale, stored as -1; entry 1 is 100%, stored as 1.0.
  m->screen()->findChild<QComboBox*>("ScaleChoice")->setCurrentIndex(0);
  EXPECT_DOUBLE_EQ(Settings::ui_scale, -1.0);
  m->screen()->findChild<QComboBox*>("ScaleChoice")->setCurrentIndex(1);
  EXPECT_DOUBLE_EQ(Settings::ui_scale, 1.0);
  m->screen()->findChild<QPushButton*>("CloseSettings")->click();
  EXPECT_FALSE(m->is_settings_open());
  // The settings are static and outlive the menu, so they are put back for the tests that run
  // after this one.
  Settings::set_camera_sensitivity(1.0);
  Settings::set_camera_invert_x(false);
  Settings::set_master_volume(1.0);
}

TEST_F(HomeTest, SigningOutDuringADownloadCancelsItAndForgetsOnlyTheAccount) {
  Client* m = open_home();
  // Belongs to the session and not to the account, so it has to survive the signing out.
  s()->role = QStringLiteral("member");
  reply_json("/api/games/g1", QVariantMap{{"name", "Castle"}, {"fileUrl", "/uploads/c"}});
  // Keeps the download open, so that the sign-out surely falls in the middle of it.
  replies["/uploads/c"].never_answer = true;
  m->_launch_game("g1", "Castle");
  ASSERT_TRUE(settle([&] { return count("/uploads/c") == 1; }));
  // Counts both possible outcomes, since a cancelled download must report neither success nor
  // failure.
  int answers = 0;
  QObject::connect(m->api(), &ClientApi::world_downloaded, m, [&] { ++answers; });
  QObject::connect(m->api(), &ClientApi::world_failed, m, [&] { ++answers; });
  m->_open_settings();
  auto* sign_out = m->screen()->findChild<QPushButton*>("SignOutButton");
  ASSERT_TRUE(sign_out);
  // Copied before the click, because signing out empties the session's token and the logout
  // request is compared with the old one.
  const QByteArray old_token = s()->token.toUtf8();
  ASSERT_FALSE(old_token.isEmpty());
  sign_out->click();
  // The site is told to end the token before it is forgotten here.
  ASSERT_TRUE(settle([&] { return count("/api/auth/logout") == 1; }));
  for (const auto& r : server.requests()) {
    if (r.path == "/api/auth/logout") EXPECT_EQ(r.headers.value("authorization"), "Bearer " + old_token);
  }
  EXPECT_FALSE(m->api()->is_busy());
  EXPECT_FALSE(m->is_settings_open());
  EXPECT_EQ(text("SignInStatus"), "Signed out. Enter your username and password.");
  EXPECT_EQ(text("Status"), "Sign in to play");
  EXPECT_TRUE(s()->token.isEmpty());
  EXPECT_TRUE(s()->username.isEmpty());
  EXPECT_EQ(s()->role, "member");
  // Time for a late download signal to arrive before the count is read.
  zvtest::wait_until([] { return false; }, 200);
  EXPECT_EQ(answers, 0);
  // Without an account the overlay has no "Sign out".
  m->_open_settings();
  EXPECT_EQ(m->screen()->findChild<QPushButton*>("SignOutButton"), nullptr);
}

}  // namespace
