// The account window against a scripted site: the device-code sign-in and its
// poll pacing, the game and session cards, deletion, and the cover loader.

#include "window_fixture.h"

namespace {

// ---------------------------------------------------------------- sign-in

TEST_F(StudioWindowTest, ThePollPaceFollowsTheStartReplyButNeverUnderOneSecond) {
  // Each case pairs one start reply with the timer interval it must give. A missing interval and
  // one that is not a number both fall back to 2000 ms, 0.5 s is raised to 1000 ms, and 3 s
  // becomes 3000 ms.
  struct Case {
    QByteArray start;
    int interval_ms;
  };
  const std::vector<Case> cases = {
      {R"({"deviceCode":"d1","userCode":"AB-12"})", 2000},
      {R"({"deviceCode":"d1","userCode":"AB-12","interval":0.5})", 1000},
      {R"({"deviceCode":"d1","userCode":"AB-12","interval":3})", 3000},
      {R"({"deviceCode":"d1","userCode":"AB-12","interval":"soon"})", 2000},
  };
  ui->open();
  for (const Case& c : cases) {
    reply("/api/studio/auth/start", 200, c.start);
    ui->_login_btn->click();
    // No event loop runs between the click and these three checks, so they see what the click
    // itself sets, before the reply can be handled.
    EXPECT_EQ(ui->_code_label->text(), "Code: …");
    EXPECT_EQ(ui->_hint_label->text(), "Contacting the site…");
    EXPECT_FALSE(ui->_login_btn->isEnabled());
    ASSERT_TRUE(zvtest::wait_until([&] { return ui->_poll_timer->isActive(); })) << c.start.toStdString();
    EXPECT_EQ(ui->_poll_timer->interval(), c.interval_ms) << c.start.toStdString();
    EXPECT_EQ(ui->_code_label->text(), "Code: AB-12");
    EXPECT_EQ(ui->_hint_label->text(), "Waiting for approval on the website…");
    EXPECT_TRUE(shown(ui->_cancel_btn));
    EXPECT_TRUE(ui->_login_btn->isEnabled());
    // The first poll waits one interval.
    EXPECT_EQ(count("/api/studio/auth/poll"), 0);
    // Ends this sign-in before the next case starts. A timer left running would satisfy the next
    // wait_until at once, still with the old interval.
    ui->_cancel_btn->click();
  }
}

TEST_F(StudioWindowTest, OnePollAtATimeAndABusyServiceKeepsTheSignInWaiting) {
  // An interval of 60 s keeps the timer from firing during the test, so the polls counted below
  // come from the direct _on_poll_tick() calls.
  reply("/api/studio/auth/start", 200, R"({"deviceCode":"d1","userCode":"AB-12","interval":60})");
  reply("/api/studio/auth/poll", 429, R"({"message":"slow down"})");
  ui->open();
  ui->_login_btn->click();
  ASSERT_TRUE(zvtest::wait_until([&] { return ui->_poll_timer->isActive(); }));
  ui->_on_poll_tick();
  ui->_on_poll_tick();  // the first is still out
  settle();
  EXPECT_EQ(count("/api/studio/auth/poll"), 1);
  // A 429 does not end the sign-in: the in-flight flag is cleared, the timer runs on, and the
  // reply's "slow down" does not replace the hint.
  EXPECT_FALSE(ui->_poll_in_flight);
  EXPECT_TRUE(ui->_poll_timer->isActive());
  EXPECT_EQ(ui->_hint_label->text(), "Waiting for approval on the website…");
  // This tick gets through because the flag was cleared. Were it left set after a 429, each later
  // tick would be dropped and the sign-in could never finish.
  ui->_on_poll_tick();
  settle();
  EXPECT_EQ(count("/api/studio/auth/poll"), 2);

  // A new code in a pending answer replaces the shown one.
  reply("/api/studio/auth/poll", 200, R"({"status":"pending","userCode":"CD-34"})");
  ui->_on_poll_tick();
  settle();
  EXPECT_EQ(ui->_code_label->text(), "Code: CD-34");
}

TEST_F(StudioWindowTest, ApprovalSignsInAndAFailureStopsPolling) {
  reply("/api/studio/auth/start", 200, R"({"deviceCode":"d1","userCode":"AB-12","interval":60})");
  reply("/api/studio/auth/poll", 200, R"({"status":"ok","token":"t-new","user":{"username":"ann"}})");
  reply("/api/games/mine", 200, R"([{"_id":"g1","name":"Castle","status":"approved"}])");
  // Holds each account_changed signal in order, so last() is the state most recently announced to
  // the rest of the program.
  QList<std::pair<bool, QString>> changes;
  QObject::connect(ui.get(), &StudioUI::account_changed, ui.get(),
                   [&](bool logged, const QString& name) { changes.append({logged, name}); });
  ui->open();
  ui->_login_btn->click();
  ASSERT_TRUE(zvtest::wait_until([&] { return ui->_poll_timer->isActive(); }));
  ui->_on_poll_tick();
  // The card is the last link of the chain: the approved poll stores the account, which loads the
  // game list, which builds the card. Once it is there, the sign-in state below can be read
  // without further waiting.
  ASSERT_TRUE(zvtest::wait_until([&] { return cards("GameCard").size() == 1; }));
  EXPECT_FALSE(ui->_poll_timer->isActive());
  EXPECT_TRUE(ui->_device_code.isEmpty());
  EXPECT_EQ(ui->_account_label->text(), "Signed in as ann");
  EXPECT_FALSE(shown(ui->_signin_panel));
  EXPECT_FALSE(shown(ui->_login_btn));
  EXPECT_TRUE(shown(ui->_logout_btn));
  // Stops the test here if no signal came, because last() on an empty list is not allowed.
  ASSERT_FALSE(changes.isEmpty());
  EXPECT_EQ(changes.last(), std::make_pair(true, QStringLiteral("ann")));

  ui->_logout();
  // Read without waiting, so the signal must be emitted inside _logout(). The request to the site
  // is waited for separately and does not hold up the local sign-out.
  EXPECT_EQ(changes.last(), std::make_pair(false, QString()));
  EXPECT_TRUE(zvtest::wait_until([&] { return count("/api/auth/logout") == 1; }));  // the token ends on the site too
  reply("/api/studio/auth/poll", 410, R"({"message":"Code expired."})");
  // The same window starts a second sign-in after the logout, still with the first start reply.
  // This time the poll is answered with 410.
  ui->_login_btn->click();
  ASSERT_TRUE(zvtest::wait_until([&] { return ui->_poll_timer->isActive(); }));
  ui->_on_poll_tick();
  ASSERT_TRUE(zvtest::wait_until([&] { return ui->_hint_label->text() == "Code expired."; }));
  // Unlike the 429 above, a 410 is final: polling stops and the service's message becomes the
  // hint. Cancel stays visible and the sign-in button stays enabled, so the user can ask for a new
  // code.
  EXPECT_FALSE(ui->_poll_timer->isActive());
  EXPECT_TRUE(shown(ui->_cancel_btn));
  EXPECT_TRUE(ui->_login_btn->isEnabled());
}

TEST_F(StudioWindowTest, OnlyASecurePageOrOneOnThisMachineGoesToTheBrowser) {
  // browser_works is what the scripted opener returns, while opened says whether the window may
  // call it at all. The two differ in the last row, where the opener is called but reports
  // failure.
  struct Case {
    QString address;
    bool browser_works;
    bool opened;
    QString hint;
  };
  const QString waiting = QStringLiteral("Waiting for approval on the website…");
  const std::vector<Case> cases = {
      {"https://zolvar.example/device", true, true, waiting},
      {"http://127.0.0.1:8080/device", true, true, waiting},
      {"http://localhost:8080/device", true, true, waiting},
      {"http://zolvar.example/device", true, false, "Open this link in a browser: http://zolvar.example/device"},
      {"javascript:alert(1)", true, false, "Open this link in a browser: javascript:alert(1)"},
      {"file:///etc/passwd", true, false, "Open this link in a browser: file:///etc/passwd"},
      {"https://zolvar.example/device", false, true, "Open this link in a browser: https://zolvar.example/device"},
  };
  ui->open();
  for (const Case& c : cases) {
    // The fixture keeps the opened addresses between cases, so they are cleared here; otherwise a
    // refused address would look opened because of an earlier row.
    opened.clear();
    opener_result = c.browser_works;
    reply("/api/studio/auth/start", 200,
          engine::Json::write(QVariantMap{{"deviceCode", "d"}, {"userCode", "U"}, {"verificationUrl", c.address}}));
    ui->_login_btn->click();
    // Polling must start in each row, also when no browser was opened, because the user can still
    // open the link by hand and approve the code.
    ASSERT_TRUE(zvtest::wait_until([&] { return ui->_poll_timer->isActive(); })) << c.address.toStdString();
    EXPECT_EQ(!opened.isEmpty(), c.opened) << c.address.toStdString();
    EXPECT_EQ(ui->_hint_label->text(), c.hint) << c.address.toStdString();
    ui->_cancel_btn->click();
  }
}

TEST_F(StudioWindowTest, ClosingTheWindowCancelsTheSignIn) {
  // One second is the shortest interval the window accepts, which keeps the wait further down
  // short.
  reply("/api/studio/auth/start", 200, R"({"deviceCode":"d1","userCode":"AB-12","interval":1})");
  ui->open();
  ui->_login_btn->click();
  ASSERT_TRUE(zvtest::wait_until([&] { return ui->_poll_timer->isActive(); }));
  ui->window->close();
  EXPECT_FALSE(ui->window->isVisible());
  EXPECT_FALSE(ui->_poll_timer->isActive());
  EXPECT_TRUE(ui->_device_code.isEmpty());
  // Stands for a tick that arrives after the close. The device code is already cleared, so there
  // is nothing to ask about and no request may go out.
  ui->_on_poll_tick();
  // The condition never holds, so this simply runs the event loop for 1200 ms. That is longer than
  // the 1 s interval, so a timer that survived the close would have fired and been counted.
  zvtest::wait_until([] { return false; }, 1200);
  EXPECT_EQ(count("/api/studio/auth/poll"), 0);

  // Opening again must show the start state, with no trace of the cancelled attempt: the panel is
  // back, Cancel is hidden and the sign-in button can be used.
  ui->open();
  EXPECT_TRUE(ui->window->isVisible());
  EXPECT_TRUE(shown(ui->_signin_panel));
  EXPECT_FALSE(shown(ui->_cancel_btn));
  EXPECT_TRUE(ui->_login_btn->isEnabled());
  EXPECT_EQ(ui->window->size(), QSize(StudioUI::WINDOW_W, StudioUI::WINDOW_H));
}

// ---------------------------------------------------------------- lists

TEST_F(StudioWindowTest, SignedOutAndEmptyListsSayWhatToDo) {
  ui->open();
  EXPECT_EQ(ui->_account_label->text(), "Not signed in");
  EXPECT_EQ(ui->_games_empty->text(), "Sign in to see the games on your account.");
  EXPECT_EQ(ui->_team_empty->text(), "Sign in to see Raru Vivudi sessions.");
  // While signed out, opening the window fills in its texts locally and sends nothing to the site.
  EXPECT_TRUE(server.requests().isEmpty());

  sign_in_ui();
  reply("/api/games/mine", 200, "[]");
  reply("/api/auth/me", 200, R"({"username":"ann","emailVerified":true})");
  ui->refresh();
  // Checked before settle(), so refresh() has to set the loading text itself, not when the reply
  // comes.
  EXPECT_EQ(ui->_games_status->text(), "Loading your games…");
  settle();
  // An empty list of a signed-in account has its own text, different from the signed-out one
  // above, and the status line still gives the count of 0.
  EXPECT_EQ(ui->_games_empty->text(), "No games yet. Create a world and publish it from here.");
  EXPECT_TRUE(shown(ui->_games_empty));
  EXPECT_EQ(ui->_games_status->text(), "0 game(s) on your account.");

  // A refused token: the client signs out, the profile handler shows why.
  reply("/api/auth/me", 401, "{}");
  // The game list still succeeds, so the sign-out waited for below can come just from the
  // profile's 401.
  reply("/api/games/mine", 200, R"([{"name":"A"}])");
  ui->refresh();
  ASSERT_TRUE(zvtest::wait_until([&] { return !ui_api()->is_logged_in(); }));
  // Lets the remaining replies be handled too, so the labels are read in their final state and a
  // late game list cannot change them afterwards.
  settle();
  EXPECT_EQ(ui->_team_empty->text(), "Session expired. Sign in again.");
  EXPECT_TRUE(shown(ui->_signin_panel));
  EXPECT_EQ(ui->_account_label->text(), "Not signed in");
}

TEST_F(StudioWindowTest, EachGameCardShowsItsStatusAndItsSitePage) {
  struct Case {
    QVariantMap game;
    QString status;
    engine::Color colour;
    QString page;  // after the base address
  };
  // A game has its own page when it is approved and has an id; the other rows lead to
  // /velmora.html. The id is percent-encoded, so "a 2/x" becomes "a%202%2Fx" and its slash cannot
  // split the address. A draft with draftOf reads as an unpublished copy, and a missing status
  // reads like "pending".
  const std::vector<Case> cases = {
      {{{"_id", "a1"}, {"name", "Castle"}, {"status", "approved"}}, "Published", StudioUI::PUBLISHED_COLOR,
       "/game.html?id=a1"},
      {{{"_id", "a 2/x"}, {"name", "Odd id"}, {"status", "approved"}}, "Published", StudioUI::PUBLISHED_COLOR,
       "/game.html?id=a%202%2Fx"},
      {{{"name", "No id"}, {"status", "approved"}}, "Published", StudioUI::PUBLISHED_COLOR, "/velmora.html"},
      {{{"_id", "r1"}, {"status", "rejected"}}, "Rejected by moderation", StudioUI::ERROR_COLOR, "/velmora.html"},
      {{{"_id", "d1"}, {"status", "draft"}}, "Saved on server", StudioUI::DRAFT_COLOR, "/velmora.html"},
      {{{"_id", "d2"}, {"status", "draft"}, {"draftOf", "a1"}}, "Unpublished copy", StudioUI::DRAFT_COLOR,
       "/velmora.html"},
      {{{"_id", "p1"}}, "In review", StudioUI::REVIEW_COLOR, "/velmora.html"},
      {{{"_id", "p2"}, {"status", "pending"}}, "In review", StudioUI::REVIEW_COLOR, "/velmora.html"},
  };
  QVariantList games;
  for (const Case& c : cases) games.append(c.game);
  sign_in_ui();
  reply("/api/games/mine", 200, engine::Json::write(games));
  ui->open();
  ASSERT_TRUE(zvtest::wait_until([&] { return cards("GameCard").size() == int(cases.size()); }));
  settle();
  EXPECT_EQ(ui->_games_status->text(), QStringLiteral("%1 game(s) on your account.").arg(cases.size()));
  EXPECT_FALSE(shown(ui->_games_empty));
  const QList<QFrame*> shown_cards = cards("GameCard");
  // The cards keep the order of the reply, which is what lets case i be compared with card i.
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    QFrame* card = shown_cards[int(i)];
    auto* status = card->findChild<QLabel*>(QStringLiteral("GameStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), c.status) << i;
    // The colour is read from the zv_color property that the window sets on the label, so the
    // check does not depend on how the style is rendered.
    EXPECT_EQ(status->property("zv_color").toString(), css_of(c.colour)) << i;
    // The rows without a name, such as r1, must show "Untitled".
    EXPECT_NE(label_in(card, c.game.value("name", "Untitled").toString()), nullptr) << i;
    for (const char* b : {"Open", "Publish Changes", "Settings", "Site", "Delete"})
      EXPECT_NE(button_in(card, QString::fromLatin1(b)), nullptr) << i << b;
    // Starting from an empty list, the comparison with a one-element list also proves that a click
    // opens exactly one page.
    opened.clear();
    button_in(card, "Site")->click();
    EXPECT_EQ(opened, QStringList{site() + c.page}) << i;
  }
}

TEST_F(StudioWindowTest, DeletingAsksFirstThenReloadsTheList) {
  sign_in_ui();
  reply("/api/games/mine", 200, R"([{"_id":"g1","name":"Castle","status":"approved"},{"_id":"g2"}])");
  ui->open();
  ASSERT_TRUE(zvtest::wait_until([&] { return cards("GameCard").size() == 2; }));
  settle();

  // Without a name the question names "this game"; cancelling sends nothing.
  button_in(cards("GameCard")[1], "Delete")->click();
  ASSERT_TRUE(ui->_delete_dialog);
  EXPECT_EQ(ui->_delete_dialog->windowTitle(), "Delete game");
  EXPECT_NE(label_in(ui->_delete_dialog, "Delete «this game» from the site? This cannot be undone."), nullptr);
  button_in(ui->_delete_dialog, "Cancel")->click();
  // The dialog is removed by deferred deletion. Running those events by hand makes it happen now,
  // and after that _delete_dialog must read as null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(ui->_delete_dialog);

  button_in(cards("GameCard")[0], "Delete")->click();
  ASSERT_TRUE(ui->_delete_dialog);
  EXPECT_NE(label_in(ui->_delete_dialog, "Delete «Castle» from the site? This cannot be undone."), nullptr);
  // Remembers how many list requests were sent so far. The shorter reply has to be in place before
  // the click, because the reload follows the deletion without another prompt.
  const int lists = count("/api/games/mine");
  reply("/api/games/mine", 200, R"([{"_id":"g2"}])");
  button_in(ui->_delete_dialog, "Delete")->click();
  ASSERT_TRUE(zvtest::wait_until([&] { return count("/api/games/mine") > lists; }));
  settle();
  // Method and path are looked for together in the request log. The reload alone would not show
  // that a DELETE was sent, nor that it named g1.
  bool deleted = false;
  for (const auto& r : server.requests()) deleted |= r.method == "DELETE" && r.path == "/api/games/g1";
  EXPECT_TRUE(deleted);
  EXPECT_EQ(cards("GameCard").size(), 1);

  // A refused deletion shows the service's words in the error colour.
  reply("/api/games/g2", 403, R"({"message":"Not yours."})");
  // The reload left g2 as the single card, so index 0 now means g2 and the scripted 403 applies to
  // it.
  button_in(cards("GameCard")[0], "Delete")->click();
  button_in(ui->_delete_dialog, "Delete")->click();
  ASSERT_TRUE(zvtest::wait_until([&] { return ui->_games_status->text() == "Not yours."; }));
  EXPECT_EQ(ui->_games_status->property("zv_color").toString(), css_of(StudioUI::ERROR_COLOR));
}

TEST_F(StudioWindowTest, SessionCardsFillTheirDefaultsAndOfferJoinOrHost) {
  struct Case {
    QVariantMap row;
    QString players;
    engine::Color colour;
    QString button;
  };
  // A row with nothing but a code counts as 1 player of 16 with the role Viewer. "edit" reads as
  // Editor, and "owner" changes the button from joining to hosting. A role the window does not
  // know, such as "admin", is shown as Viewer.
  const std::vector<Case> cases = {
      {{{"code", "AAA111"}}, "1/16 players  ·  You: Viewer", StudioUI::VIEWER_COLOR, "Join"},
      {{{"code", "BBB222"}, {"players", 3}, {"maxPlayers", 8}, {"role", "edit"}}, "3/8 players  ·  You: Editor",
       StudioUI::PUBLISHED_COLOR, "Join"},
      {{{"code", "CCC333"}, {"role", "owner"}, {"projectName", "  Keep  "}}, "1/16 players  ·  You: Owner",
       StudioUI::REVIEW_COLOR, "Open Raru Vivudi"},
      {{{"code", "DDD444"}, {"role", "admin"}}, "1/16 players  ·  You: Viewer", StudioUI::VIEWER_COLOR, "Join"},
  };
  QVariantList rows;
  for (const Case& c : cases) rows.append(c.row);
  // It is added to the reply but not to cases. Five rows go out and four cards must come back, and
  // the status line counts four as well.
  rows.append(QVariantMap{{"host", "nobody"}});  // no code: nothing to join
  sign_in_ui();
  reply("/api/team/sessions", 200, engine::Json::write(QVariantMap{{"sessions", rows}}));
  ui->open();
  ui->_team_tab_btn->click();
  // Read right after the click, so switching the tab must itself start the load and swap the
  // toolbars.
  EXPECT_EQ(ui->_team_status->text(), "Loading Raru Vivudi games…");
  EXPECT_TRUE(shown(ui->_team_toolbar));
  EXPECT_FALSE(shown(ui->_games_toolbar));
  ASSERT_TRUE(zvtest::wait_until([&] { return cards("SessionCard").size() == int(cases.size()); }));
  EXPECT_EQ(ui->_team_status->text(), QStringLiteral("%1 Raru Vivudi session(s).").arg(cases.size()));
  const QList<QFrame*> shown_cards = cards("SessionCard");
  for (size_t i = 0; i < cases.size(); ++i) {
    QFrame* card = shown_cards[int(i)];
    auto* players = card->findChild<QLabel*>(QStringLiteral("SessionPlayers"));
    ASSERT_NE(players, nullptr);
    EXPECT_EQ(players->text(), cases[i].players) << i;
    EXPECT_EQ(players->property("zv_color").toString(), css_of(cases[i].colour)) << i;
    EXPECT_NE(button_in(card, cases[i].button), nullptr) << i;
    EXPECT_NE(label_in(card, "Code: " + cases[i].row.value("code").toString()), nullptr) << i;
  }
  EXPECT_NE(label_in(shown_cards[0], "Untitled project"), nullptr);
  EXPECT_NE(label_in(shown_cards[0], "Hosted by ?"), nullptr);
  EXPECT_NE(label_in(shown_cards[2], "Keep"), nullptr);

  // Without co-editing the window stays and says so.
  button_in(shown_cards[0], "Join")->click();
  EXPECT_EQ(ui->_team_status->text(), "Raru Vivudi is unavailable.");
  EXPECT_EQ(ui->_team_status->property("zv_color").toString(), css_of(StudioUI::ERROR_COLOR));
  EXPECT_TRUE(ui->window->isVisible());

  QStringList calls;
  // From here the editor has the co-editing hooks that were unset for the Join above. They record
  // their calls in order, which also shows that each button reaches the right hook.
  ui->editor.join_by_code = [&](const QString& code) { calls.append("join " + code); };
  ui->editor.open_host_for_current_project = [&] { calls.append("host"); };
  button_in(shown_cards[1], "Join")->click();
  EXPECT_FALSE(ui->window->isVisible());
  // Joining closed the window, so it is opened again for the next button. The click follows at
  // once, with no turn of the event loop between that could replace the cards shown_cards points
  // to.
  ui->open();
  button_in(shown_cards[2], "Open Raru Vivudi")->click();
  // Join passes on the code of its own card, while the owner's button hosts the current project
  // and passes no code.
  EXPECT_EQ(calls, (QStringList{"join BBB222", "host"}));
}

TEST_F(StudioWindowTest, LoggingOutLeavesTheSessionCardsUntilTheNextRefresh) {
  sign_in_ui();
  reply("/api/team/sessions", 200, R"({"sessions":[{"code":"AAA111"}]})");
  ui->open();
  ui->_team_tab_btn->click();
  ASSERT_TRUE(zvtest::wait_until([&] { return cards("SessionCard").size() == 1; }));
  ui->_logout();
  EXPECT_FALSE(ui_api()->is_logged_in());
  // _logout() ends the account and changes the text of the game list, but does not rebuild the
  // session list or bring back the sign-in panel. That is left to refresh(), as the second half
  // shows.
  EXPECT_EQ(cards("SessionCard").size(), 1);
  EXPECT_FALSE(shown(ui->_signin_panel));
  EXPECT_EQ(ui->_games_empty->text(), "Sign in to see the games on your account.");
  ui->refresh();
  // Runs the event loop for 30 ms, so that events posted by refresh() are handled before the cards
  // are counted.
  zvtest::wait_until([] { return false; }, 30);
  EXPECT_EQ(cards("SessionCard").size(), 0);
  EXPECT_TRUE(shown(ui->_signin_panel));
}

// ---------------------------------------------------------------- covers

class CoverTest : public StudioWindowTest {
protected:
  void SetUp() override {
    StudioWindowTest::SetUp();
    // Replies depend on the start of the path. "missing" gives a 404, "junk" a 200 whose body does
    // not decode, and other paths a small red picture. The tests tell that picture from a
    // placeholder by its size, 4 by 2 against 32 by 18.
    server.set_handler([this](const zvtest::HttpStandin::Request& r) {
      zvtest::HttpStandin::Reply out;
      if (r.path.startsWith("/img/missing")) out.status = 404;
      else if (r.path.startsWith("/img/junk")) out.body = "not a picture";
      else out.body = png_bytes(Qt::red);
      return out;
    });
  }
  QString img(const QString& name) const { return site() + "/img/" + name; }
};

TEST_F(CoverTest, OneRequestPerAddressAndEveryWaitingCardGetsThePicture) {
  CoverPicture a, b, c;
  const QImage placeholder = StudioUI::placeholder_picture("x");
  a.set_image(placeholder);
  b.set_image(placeholder);
  sign_in_ui();  // covers never carry the account's token
  ui->_load_thumbnail(img("one.png"), &a);
  ui->_load_thumbnail(img("one.png"), &b);
  // b asks twice for the same address while the first request is out. Like the call before it,
  // this must join the pending request and not start another.
  ui->_load_thumbnail(img("one.png"), &b);
  ASSERT_TRUE(zvtest::wait_until([&] { return ui->_thumb_cache.contains(img("one.png")); }));
  EXPECT_EQ(server.requests().size(), 1);
  EXPECT_FALSE(server.requests()[0].headers.contains("authorization"));
  EXPECT_EQ(a.image().size(), QSize(4, 2));
  EXPECT_EQ(b.image().size(), QSize(4, 2));
  // No wait stands between this call and the check, so the picture has to be set inside
  // _load_thumbnail().
  ui->_load_thumbnail(img("one.png"), &c);  // from the cache at once
  EXPECT_EQ(c.image().size(), QSize(4, 2));
  EXPECT_EQ(server.requests().size(), 1);
  EXPECT_TRUE(ui->_thumb_pending.isEmpty());
}

TEST_F(CoverTest, AFailedOrUndecodableCoverKeepsThePlaceholderAndIsTriedAgain) {
  for (const char* name : {"missing.png", "junk.png"}) {
    CoverPicture p;
    p.set_image(StudioUI::placeholder_picture("x"));
    ui->_load_thumbnail(img(name), &p);
    // A failure must clear the pending entry as well. If it stayed, later calls would keep joining
    // a request that had already ended and the cover could never load.
    ASSERT_TRUE(zvtest::wait_until([&] { return ui->_thumb_pending.isEmpty(); })) << name;
    EXPECT_EQ(p.image().size(), QSize(StudioUI::PLACEHOLDER_W, StudioUI::PLACEHOLDER_H)) << name;
    // Failures are not cached, which is why the second call below sends one more request.
    EXPECT_TRUE(ui->_thumb_cache.isEmpty()) << name;
    const qsizetype before = server.requests().size();
    ui->_load_thumbnail(img(name), &p);
    ASSERT_TRUE(zvtest::wait_until([&] { return ui->_thumb_pending.isEmpty(); }));
    EXPECT_EQ(server.requests().size(), before + 1) << name;
  }
  // A picture control freed while its cover is out is left alone.
  auto* gone = new CoverPicture();
  ui->_load_thumbnail(img("late.png"), gone);
  delete gone;
  // The reply is still decoded and cached although its control is gone, so a later card can use
  // the picture.
  ASSERT_TRUE(zvtest::wait_until([&] { return ui->_thumb_cache.contains(img("late.png")); }));
}

TEST_F(CoverTest, TheCacheIsEmptiedWhenItHoldsMoreThan120AndOneMoreArrives) {
  CoverPicture p;
  // 121 different addresses, c0 to c120, share one control, since the test looks at the cache and
  // not at what is shown.
  for (int i = 0; i < 121; ++i) ui->_load_thumbnail(img(QStringLiteral("c%1.png").arg(i)), &p);
  ASSERT_TRUE(zvtest::wait_until([&] { return ui->_thumb_pending.isEmpty(); }, 15000));
  // The limit is tested before a picture is added. With 120 held the 121st still goes in, giving
  // 121. The next arrival finds more than 120, empties the cache and is then stored alone.
  EXPECT_EQ(ui->_thumb_cache.size(), 121);
  ui->_load_thumbnail(img("last.png"), &p);
  ASSERT_TRUE(zvtest::wait_until([&] { return ui->_thumb_pending.isEmpty(); }));
  EXPECT_EQ(ui->_thumb_cache.keys(), QStringList{img("last.png")});
}

TEST_F(CoverTest, AddressesAreMadeAbsoluteAgainstTheSite) {
  // Nothing is fetched here, so the address need not answer. It has no slash at the end, and paths
  // with and without a leading slash must both be joined by exactly one. An empty address stays
  // empty and does not turn into the site's root.
  ui_api()->site_url = QStringLiteral("http://127.0.0.1:9");
  const std::vector<std::pair<QString, QString>> cases = {
      {"", ""},
      {"https://cdn.example/a.png", "https://cdn.example/a.png"},
      {"http://cdn.example/a.png", "http://cdn.example/a.png"},
      {"/uploads/a.png", "http://127.0.0.1:9/uploads/a.png"},
      {"uploads/a.png", "http://127.0.0.1:9/uploads/a.png"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ui->absolute_url(in), out) << in.toStdString();
}

TEST_F(CoverTest, ThePlaceholderIsStableAndLightensDownwards) {
  const QImage a = StudioUI::placeholder_picture("Castle");
  EXPECT_EQ(a.size(), QSize(32, 18));
  EXPECT_EQ(a, StudioUI::placeholder_picture("Castle"));
  // The base colour comes from the name, so different names give different pictures while the same
  // name repeats its own.
  EXPECT_NE(a.pixel(0, 0), StudioUI::placeholder_picture("Forest").pixel(0, 0));
  // Row 0 is the base colour times 0.88: saturation 0.42 kept, value 0.44.
  const QColor top = QColor(a.pixel(5, 0)).toHsv();
  // Channels have 8 bits, so the value cannot be met exactly: 0.44 * 255 is 112.2, stored as 112,
  // which reads back as about 0.439.
  EXPECT_NEAR(top.valueF(), 0.5 * 0.88, 0.01);
  EXPECT_NEAR(top.hsvSaturationF(), 0.42, 0.02);
  const QColor bottom = QColor(a.pixel(5, 17)).toHsv();
  // The last row is 17 of 18 steps down: 0.88 + 0.12 * 17 / 18 is about 0.993, which gives a value
  // near 0.497, just short of the base 0.5.
  EXPECT_NEAR(bottom.valueF(), 0.5 * (0.88 + 0.12 * 17 / 18.0), 0.01);
  // The shading runs downwards only, so all pixels of a row are equal.
  for (int x = 0; x < 32; ++x) EXPECT_EQ(a.pixel(x, 9), a.pixel(0, 9));
}

}  // namespace
