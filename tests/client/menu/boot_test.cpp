// The menu's boot and sign-in: no account, the panel sign-in, the saved
// account's check (refused or unreachable), a game link's one-time code, and
// leaving while a request is out.

#include "menu_fixture.h"

#include <QTcpServer>
#include <QUrl>
#include <cmath>

namespace {

TEST_F(MenuTest, WithoutAnAccountTheSignInShowsAndTheLogSaysSo) {
  start_session();
  // Set up before the menu opens, because the lines checked below are printed while it boots.
  ConsoleLines console;
  Client* m = open_menu();
  ASSERT_TRUE(settle([&] { return !m->is_busy(); }));
  EXPECT_EQ(text("Status"), "Sign in to play");
  EXPECT_EQ(text("Detail"), "Use your Zolvar account, or open zolvar.example to sign in there.");
  // The colour is read from the label's text_color property, where the menu keeps it.
  EXPECT_EQ(w<QLabel>("Detail")->property("text_color").value<QColor>(), Client::CALM_GREEN.to_qcolor());
  EXPECT_TRUE(shown("SignInPanel"));
  EXPECT_TRUE(shown("ButtonRow"));
  EXPECT_TRUE(shown("RetryButton"));
  EXPECT_FALSE(shown("HomePanel"));
  EXPECT_FALSE(shown("ProgressBar"));
  EXPECT_TRUE(log_has("Play: no saved account — sign-in required"));
  EXPECT_TRUE(console.has("🎮 Client: no account session — sign-in required"));
  EXPECT_TRUE(console.has("🎮 Client build: 0.7 client-b202"));
  EXPECT_TRUE(s()->client_mode);
}

TEST_F(MenuTest, WithoutTheSessionServiceTheMenuStaysAtStarting) {
  ConsoleLines console;
  // Built by hand with no session at all. The boot has to stop there: no request goes out, the
  // build reads "?" and the button row stays hidden, so there is nothing to retry with.
  auto* m = new Client(nullptr);
  zvtest::tree().change_scene_to_node(m);
  // Gives the scene change a few frames to take effect before the labels are read.
  zvtest::pump_frames(3);
  EXPECT_EQ(text("Status"), "Starting…");
  EXPECT_TRUE(console.has("🎮 Client build: ?"));
  EXPECT_TRUE(console.has("client session service is missing"));
  EXPECT_FALSE(m->is_busy());
  EXPECT_FALSE(shown("ButtonRow"));
}

TEST_F(MenuTest, TheSiteButtonsOpenTheSessionsSite) {
  start_session();
  QStringList opened;
  // Stands in for the system browser and records the address; returning true reports it as opened.
  engine::Os::set_url_opener([&](const QUrl& url) {
    opened << url.toString();
    return true;
  });
  open_menu();
  ASSERT_TRUE(settle([&] { return shown("SignInPanel"); }));
  w<QPushButton>("SiteButton")->click();
  w<QPushButton>("SignInOnSite")->click();
  // The opener holds a reference to the local list, so it is taken away before that list goes out
  // of scope.
  engine::Os::set_url_opener({});
  EXPECT_EQ(opened, (QStringList{site(), site()}));
  EXPECT_EQ(w<QPushButton>("SiteButton")->text(), "Open zolvar.example");
}

TEST_F(MenuTest, TheProgressBarFillsOverThreeSecondsEasingOut) {
  start_session(QStringLiteral("ann"));
  // The account check stays open, which keeps the menu in its boot and the bar on screen for the
  // whole test.
  replies["/api/auth/me"].never_answer = true;
  open_menu();
  auto* fill = w("ProgressFill");
  ASSERT_TRUE(fill);
  EXPECT_TRUE(shown("ProgressBar"));
  EXPECT_EQ(w("ProgressBar")->size(), QSize(Client::BAR_WIDTH, Client::BAR_HEIGHT));
  // 88 frames at 60 a second are 1.47 s, about half of the three seconds. Easing out along a sine
  // puts the fill at sin(45°), 0.71 of the width, where a steady fill would be near 0.49. The 6
  // pixels allow for the frames not falling exactly on the half.
  zvtest::pump_frames(88);  // about 1.5 s after the boot
  EXPECT_NEAR(fill->width(), Client::BAR_WIDTH * std::sin(M_PI / 4), 6);
  // 208 frames in total, about 3.5 s, so the fill has reached its end and must stop exactly at the
  // full width.
  zvtest::pump_frames(120);
  EXPECT_EQ(fill->width(), Client::BAR_WIDTH);
}

TEST_F(MenuTest, AnEmptyNameOrPasswordSendsNothing) {
  start_session();
  open_menu();
  ASSERT_TRUE(settle([&] { return shown("SignInPanel"); }));
  // A name of blanks counts as empty because the name is trimmed before the check.
  for (const auto& [name, password] : std::vector<std::pair<QString, QString>>{{"", "pw"}, {"   ", "pw"}, {"ann", ""}}) {
    w<QLineEdit>("UsernameField")->setText(name);
    w<QLineEdit>("PasswordField")->setText(password);
    menu()->_try_login();
    EXPECT_EQ(text("SignInStatus"), "Enter your username and password.");
    EXPECT_FALSE(menu()->is_busy());
  }
  // Leaves time for a request to arrive, as a count taken at once would be 0 even if one had been
  // sent.
  zvtest::wait_until([] { return false; }, 100);
  EXPECT_EQ(count("/api/client/login"), 0);
}

TEST_F(MenuTest, APanelSignInSendsThePasswordAsTypedAndNeverKeepsIt) {
  start_session();
  reply_json("/api/client/login", login_reply("ann", "tok-ann"));
  reply_json("/api/client/home", QVariantMap{});
  open_menu();
  ASSERT_TRUE(settle([&] { return shown("SignInPanel"); }));
  // The name goes out trimmed, while the password keeps its outer spaces, which may be part of it.
  w<QLineEdit>("UsernameField")->setText("  ann ");
  w<QLineEdit>("PasswordField")->setText(" p w ");
  menu()->_try_login();
  // Read straight after the call, before any event is handled, so these two see the state with the
  // request still out.
  EXPECT_TRUE(menu()->is_busy());
  EXPECT_EQ(text("Status"), "Signing in…");
  ASSERT_TRUE(settle([&] { return text("Status") == "Ready to play"; }));
  // The home lists are loaded after the sign-in; waiting for that request keeps the list of
  // requests still while the loop reads it.
  ASSERT_TRUE(settle([&] { return count("/api/client/home") == 1; }));
  bool found = false;
  for (const auto& r : server.requests()) {
    if (r.path != "/api/client/login") continue;
    found = true;
    EXPECT_EQ(r.body, R"({"password":" p w ","username":"ann"})");
  }
  // Without this the loop would pass even if no login request had been made.
  EXPECT_TRUE(found);
  EXPECT_EQ(s()->token, "tok-ann");
  EXPECT_EQ(s()->username, "ann");
  EXPECT_EQ(text("PasswordField"), "");
  // Searches for the inner part "p w", so a trimmed copy of the password would be found as well.
  // The token must not be in the settings file either.
  EXPECT_FALSE(read_all(data_file("client.cfg")).contains("p w"));
  EXPECT_FALSE(read_all(data_file("client.cfg")).contains("tok-ann"));
  for (const QString& line : log_lines()) EXPECT_FALSE(line.contains("p w")) << line.toStdString();
  EXPECT_EQ(text("Detail"), "Signed in as ann. Search for a place below or press Play! on the site.");
  EXPECT_TRUE(shown("HomePanel"));
  EXPECT_FALSE(shown("RetryButton"));
  // The periodic reload of the home lists starts once the player is signed in.
  EXPECT_TRUE(menu()->is_refresh_running());
}

TEST_F(MenuTest, AFailedSignInShowsTheTextTwiceAndKeepsThePanel) {
  start_session();
  reply_json("/api/client/login", QVariantMap{{"message", "Wrong username or password."}}, 401);
  open_menu();
  ASSERT_TRUE(settle([&] { return shown("SignInPanel"); }));
  w<QLineEdit>("UsernameField")->setText("ann");
  w<QLineEdit>("PasswordField")->setText("bad");
  menu()->_try_login();
  ASSERT_TRUE(settle([&] { return !menu()->is_busy(); }));
  EXPECT_EQ(text("Status"), "Could not sign in.");
  EXPECT_EQ(text("Detail"), "Wrong username or password.");
  EXPECT_EQ(text("SignInStatus"), "Wrong username or password.");
  // Usable again, so the player can correct the password and try once more.
  EXPECT_TRUE(w<QPushButton>("LogInButton")->isEnabled());
  EXPECT_TRUE(shown("SignInPanel"));
}

TEST_F(MenuTest, ARefusedSavedSessionIsForgottenAnUnreachableOneIsKept) {
  struct Case {
    int status;  // 0: the site is down
    bool forgotten;
    QString status_line, detail, sign_in_status;
  };
  // 401 and 403 mean that the site refuses the token, so the account is dropped and the player
  // must sign in again. A 500 or a dead site says nothing about the token, so it is kept and
  // "Retry" can check it later. The sign-in panel gets its own text just in the refused cases.
  const std::vector<Case> cases = {
      {401, true, "Sign in to play", "Use your Zolvar account, or open zolvar.example to sign in there.",
       "Session expired. Please sign in again."},
      {403, true, "Sign in to play", "Use your Zolvar account, or open zolvar.example to sign in there.",
       "Session expired. Please sign in again."},
      {500, false, "Could not sign in.", "HTTP 500", ""},
      {0, false, "Could not sign in.", "Cannot connect: is the site running?", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    start_session(QStringLiteral("ann"));
    if (c.status == 0) {
      QTcpServer closed;
      closed.listen(QHostAddress::LocalHost, 0);
      // Set before the menu opens, since the boot sends its check to whatever address the session
      // holds then. The port was free a moment ago and closes with the block.
      s()->site_url = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    } else {
      reply_json("/api/auth/me", QVariantMap{}, c.status);
    }
    open_menu();
    // Waits for the menu and its api both, so that neither is still at work when the texts are
    // read.
    ASSERT_TRUE(settle([&] { return !menu()->is_busy() && !menu()->api()->is_busy(); }));
    EXPECT_EQ(text("Status"), c.status_line);
    EXPECT_EQ(text("Detail"), c.detail);
    EXPECT_EQ(text("SignInStatus"), c.sign_in_status);
    EXPECT_EQ(s()->token.isEmpty(), c.forgotten);
    EXPECT_EQ(s()->username.isEmpty(), c.forgotten);
    EXPECT_TRUE(shown("RetryButton"));
    // The menu works on the session it was given, so it has to leave the tree before the session
    // is destroyed.
    zvtest::tree().change_scene(QString::fromLatin1(BLANK_SCENE));
    zvtest::pump_frames(2);
    session.reset();
    replies.clear();
  }
}

TEST_F(MenuTest, TheBootWaitsForTheSavedTokenBeforeItDecides) {
  bool saved = false;
  // Saving is asynchronous, so the test waits for the callback; otherwise the session could read
  // the store before the token is in it.
  engine::CredentialStore::instance()->save(QString::fromLatin1(ClientSession::CREDENTIAL_SERVICE),
                                            QString::fromLatin1(ClientSession::CREDENTIAL_ACCOUNT),
                                            QStringLiteral("tok-stored"), [&](bool) { saved = true; });
  ASSERT_TRUE(zvtest::wait_until([&] { return saved; }));
  // Holds the name alone; the token has to come from the credential store.
  write_all(data_file("client.cfg"), "[client]\nusername=\"ann\"\n");
  reply_json("/api/auth/me", QVariantMap{{"username", "ann"}});
  session = std::make_unique<SessionUnderTest>(QStringList{QStringLiteral("--site=") + site()}, false);
  // The menu boots in the same frame as the session starts reading the store.
  auto* m = new Client(s());
  zvtest::tree().root()->add_child(s());
  zvtest::tree().change_scene_to_node(m);
  ASSERT_TRUE(settle([&] { return !m->is_busy() && !m->api()->is_busy(); }));
  // A boot that decided too early would find no token, show the sign-in and never send this check.
  EXPECT_EQ(count("/api/auth/me"), 1);
  EXPECT_EQ(text("Status"), "Ready to play");
}

TEST_F(MenuTest, AOneTimeCodeWinsOverTheSavedAccountOnceOnly) {
  start_session(QStringLiteral("ann"), QStringLiteral("tok-old"));
  s()->pending_code = QStringLiteral("c0de");
  reply_json("/api/client/handshake", QVariantMap{}, 400);
  Client* m = open_menu();
  ASSERT_TRUE(settle([&] { return !m->is_busy(); }));
  EXPECT_EQ(text("Status"), "Could not sign in.");
  EXPECT_TRUE(log_has("Play: handshake"));
  // Cleared although the handshake failed, so the next boot cannot send it again.
  EXPECT_TRUE(s()->pending_code.isEmpty());
  // "Retry" checks the saved account; the code is not sent twice.
  reply_json("/api/auth/me", QVariantMap{{"username", "ann"}});
  m->_boot();
  ASSERT_TRUE(settle([&] { return text("Status") == "Ready to play"; }));
  EXPECT_EQ(count("/api/client/handshake"), 1);
  // One check after two boots: the first went to the handshake alone and left the saved account
  // for the second.
  EXPECT_EQ(count("/api/auth/me"), 1);
}

TEST_F(MenuTest, ALinkForAnotherAccountWaitsForThePlayersChoice) {
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept);
    // The scripted site keeps its requests over both rounds, so the counts are compared with their
    // values at the start of the round.
    const int homes = count("/api/client/home");
    const int profiles = count("/api/auth/me");
    start_session(QStringLiteral("ann"), QStringLiteral("tok-ann"));
    s()->pending_code = QStringLiteral("c0de");
    reply_json("/api/client/handshake", login_reply("mallory", "tok-mallory"));
    reply_json("/api/auth/me", QVariantMap{{"username", "ann"}});
    Client* m = open_menu();
    ASSERT_TRUE(settle([&] { return shown("AccountSwitch"); }));
    EXPECT_TRUE(text("AccountSwitchText").contains("mallory"));
    EXPECT_TRUE(text("AccountSwitchText").contains("ann"));
    EXPECT_EQ(s()->token, "tok-ann");  // nothing applied yet
    // Time for a home load to arrive, had one been started while the question is still open.
    zvtest::wait_until([] { return false; }, 100);
    EXPECT_EQ(count("/api/client/home"), homes);
    w<QPushButton>(accept ? "AccountSwitchUse" : "AccountSwitchKeep")->click();
    ASSERT_TRUE(settle([&] { return text("Status") == "Ready to play"; }));
    EXPECT_EQ(s()->username, accept ? "mallory" : "ann");
    EXPECT_EQ(s()->token, accept ? "tok-mallory" : "tok-ann");
    // Accepting applies the handshake's own answer, so no profile check is needed. Keeping the
    // account goes back to the saved token, which is then checked once.
    EXPECT_EQ(count("/api/auth/me") - profiles, accept ? 0 : 1);
    EXPECT_FALSE(m->is_busy());
    zvtest::tree().change_scene(QString::fromLatin1(BLANK_SCENE));
    zvtest::pump_frames(2);
    session.reset();
    reset_user_state();
  }
}

TEST_F(MenuTest, LeavingTheMenuDropsItsRequest) {
  start_session(QStringLiteral("ann"));
  // An answer can never end this request, so if the api falls idle below, it is because the menu
  // left.
  replies["/api/auth/me"].never_answer = true;
  Client* m = open_menu();
  ASSERT_TRUE(settle([&] { return count("/api/auth/me") == 1; }));
  EXPECT_TRUE(m->api()->is_busy());
  // What the tree calls as the scene goes.
  m->exit_tree();
  // No events run in between: the request is dropped inside exit_tree() itself.
  EXPECT_FALSE(m->api()->is_busy());
}

}  // namespace
