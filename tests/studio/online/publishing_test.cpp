// The publishing side of the account window against a scripted site: New
// Game names, screenshot rules, the Publish Game and Game Settings windows,
// the server copy after a save and its draft links, edits and their answers,
// opening a game's world from the site.

#include "editor_model/project_manager.h"
#include "window_fixture.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace {

// The value of one part of a multipart body; a null text when there is none.
QString part(const QByteArray& body, const QByteArray& name) {
  // The closing quote is part of the search text, so looking for "name" does not stop at a longer
  // part name that begins the same way.
  const QByteArray head = "name=\"" + name + "\"";
  const qsizetype at = body.indexOf(head);
  if (at < 0) return QString();
  // The value lies between the blank line after the part's headers and the line break before the
  // next boundary. With the blank line at 20 and that break at 30, it is the six bytes from 24, as
  // in "Castle".
  const qsizetype start = body.indexOf("\r\n\r\n", at);
  const qsizetype end = body.indexOf("\r\n--", start);
  if (start < 0 || end < 0) return QString();
  return QString::fromUtf8(body.mid(start + 4, end - start - 4));
}

// Ids run from b0 to b(n-1). Tests use different counts to tell which world was sent or opened.
QVariantMap world_with_blocks(int n) {
  QVariantList blocks;
  for (int i = 0; i < n; ++i) blocks << QVariantMap{{"Id", QStringLiteral("b%1").arg(i)}, {"Type", "Cube"}};
  return {{"meta", QVariantMap{{"name", "Castle"}}}, {"blocks", blocks}};
}

// Gives the window a real ProjectManager, a world held in memory and a guest flag, all reached
// through the editor hooks. The hooks read these members at call time, so a test can change world
// or guest halfway and the next action sees it.
class PublishTest : public StudioWindowTest {
protected:
  void SetUp() override {
    pm = std::make_unique<ProjectManager>();
    // The hooks are filled in before the base SetUp() runs. Tests that change a hook later do it
    // through ui->editor.
    ops.project_manager = [this] { return pm.get(); };
    ops.collect_project_data = [this] { return world; };
    ops.is_team_guest = [this] { return guest; };
    StudioWindowTest::SetUp();
    // Both folders outlast a single test. Old projects would shift the numbering of new names, and
    // old upload files could pass for fresh ones.
    QDir(ProjectManager::projects_folder()).removeRecursively();
    QDir(QFileInfo(StudioUI::upload_path("x")).absolutePath()).removeRecursively();
  }
  void TearDown() override {
    // The base goes first because the hook hands out a bare pointer to pm, which must stay valid
    // while the window can still ask for it.
    StudioWindowTest::TearDown();
    pm.reset();
  }
  void sign_in_publisher() {
    sign_in_ui();
    // Publishing is refused for a barred account, so the flag is set directly and no profile has
    // to be loaded.
    ui_api()->blacklisted = false;
  }
  // The last request to a path ("" when none).
  QByteArray body_of(const QByteArray& path) const {
    // Searches from the newest request back, so after several saves to one path the latest body is
    // returned.
    for (qsizetype i = server.requests().size() - 1; i >= 0; --i)
      if (server.requests()[i].path == path) return server.requests()[i].body;
    return {};
  }
  QString file_of(qint64 bytes, const QString& name) {
    const QString path = dir.filePath(name);
    write_all(path, QByteArray(bytes, 'x'));
    return path;
  }
  void open_publish_window() {
    ui->_open_publish();
    // The window appears only after the cover step, so it has to be waited for. A failed ASSERT
    // leaves this helper but not the test that called it.
    ASSERT_TRUE(zvtest::wait_until([&] { return ui->_publish_window && ui->_publish_window->isVisible(); }));
  }

  std::unique_ptr<ProjectManager> pm;
  QVariantMap world = world_with_blocks(3);
  bool guest = false;
  QTemporaryDir dir;
};

TEST_F(PublishTest, NewGameCleansTheNameAndNumbersItPastTakenFiles) {
  struct Case {
    QString typed;
    QStringList taken;
    QString file;
  };
  // A taken name counts upwards, so with "My Game" and "My Game 2" present the third is free.
  // Characters outside the allowed set are dropped and a trailing number goes too: "Level 2!"
  // becomes "Level". "123!!" leaves nothing and falls back to "My Game". In "../../etc" the dots
  // and slashes go, so the file cannot land outside the folder.
  const std::vector<Case> cases = {
      {"My Game", {"My Game", "My Game 2"}, "My Game 3"},
      {"Level 2!", {}, "Level"},
      {"123!!", {}, "My Game"},
      {"  é_x-y z  ", {}, "_x-y z"},
      {"../../etc", {}, "etc"},
  };
  for (const Case& c : cases) {
    // Emptied for every case, so only the names in taken are in the way.
    QDir(ProjectManager::projects_folder()).removeRecursively();
    QDir().mkpath(ProjectManager::projects_folder());
    for (const QString& t : c.taken) write_all(ProjectManager::projects_folder() + t + ".zvproj", "{}");
    ui->open();
    ui->_new_game_btn->click();
    // The field starts from the default each time, even though the previous round typed something
    // else.
    EXPECT_EQ(ui->_new_game_name->text(), "My Game");
    ui->_new_game_name->setText(c.typed);
    button_in(ui->_new_game_window, "Create Game")->click();
    EXPECT_TRUE(QFile::exists(ProjectManager::projects_folder() + c.file + ".zvproj")) << c.typed.toStdString();
    EXPECT_EQ(pm->get_project_path(), ProjectManager::projects_folder() + c.file + ".zvproj");
    EXPECT_FALSE(ui->_new_game_window->isVisible());
    EXPECT_FALSE(ui->window->isVisible());
  }

  // Without the project store nothing is made and both windows stay.
  ui->editor.project_manager = nullptr;
  ui->open();
  ui->_open_new_game();
  button_in(ui->_new_game_window, "Create Game")->click();
  EXPECT_EQ(ui->_games_status->text(), "Project manager is not ready.");
  EXPECT_TRUE(ui->_new_game_window->isVisible());
}

TEST_F(PublishTest, OpeningPublishGameTakesTheCoverWithTheStudioWindowOutOfTheWay) {
  sign_in_publisher();
  QStringList steps;
  ui->editor.capture_studio_cover = [&](const QString& path, std::function<void()> done) {
    // Notes whether the window is visible at the moment of capture; if it were shown, it would be
    // in the picture.
    steps << QStringLiteral("capture, window %1").arg(ui->window->isVisible() ? "shown" : "hidden");
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::blue);
    img.save(path, "PNG");
    done();
  };
  ui->open();
  ui->_publish_btn->click();
  // Still hidden after the click although the stub calls done() at once, so the window is brought
  // back later, from the event loop.
  EXPECT_FALSE(ui->window->isVisible());
  ASSERT_TRUE(zvtest::wait_until([&] { return ui->_publish_window && ui->_publish_window->isVisible(); }));
  EXPECT_EQ(steps, QStringList{"capture, window hidden"});
  EXPECT_TRUE(ui->window->isVisible());
  EXPECT_EQ(ui->_publish_window->size(), QSize(StudioUI::PUBLISH_W, StudioUI::PUBLISH_H));
  EXPECT_EQ(ui->_publish_cover_path, StudioUI::upload_path("cover.png"));
  EXPECT_EQ(ui->_publish_cover_preview->image().size(), QSize(40, 20));

  // While Game Settings is shown, a capture or a chosen picture is its cover too.
  ui->_open_edit({{"_id", "g1"}, {"name", "Castle"}});
  // Game Settings starts without a cover even though Publish Game already has one; its cover is
  // set only by a capture or a choice made while it is open.
  EXPECT_TRUE(ui->_edit_cover_path.isEmpty());
  ui->_capture_cover();
  EXPECT_EQ(ui->_edit_cover_path, StudioUI::upload_path("cover.png"));
  const QString chosen = dir.filePath("chosen.png");
  QImage(8, 8, QImage::Format_RGB32).save(chosen, "PNG");
  ui->_on_cover_chosen(chosen);
  EXPECT_EQ(ui->_publish_cover_path, chosen);
  EXPECT_EQ(ui->_edit_cover_path, chosen);
  // With Game Settings hidden, the next choice belongs to Publish Game alone, and _edit_cover_path
  // keeps the earlier picture.
  ui->_edit_window->hide();
  ui->_on_cover_chosen(dir.filePath("unreadable.png"));  // the path counts, the preview stays
  EXPECT_EQ(ui->_publish_cover_path, dir.filePath("unreadable.png"));
  EXPECT_EQ(ui->_edit_cover_path, chosen);
  // The 8 by 8 preview is still that of chosen.png, because unreadable.png was never created and
  // could not be loaded.
  EXPECT_EQ(ui->_publish_cover_preview->image().size(), QSize(8, 8));

  // A capture that saves nothing leaves no cover of an earlier one behind.
  ui->editor.capture_studio_cover = [](const QString&, std::function<void()> done) { done(); };
  ui->_publish_cover_path.clear();
  ui->_capture_cover();
  EXPECT_TRUE(ui->_publish_cover_path.isEmpty());
}

TEST_F(PublishTest, ScreenshotsStopAtSixSkipRepeatsAndRefuseOverThreeMegabytes) {
  sign_in_publisher();
  open_publish_window();
  QStringList eight;
  for (int i = 0; i < 8; ++i) eight << file_of(10, QStringLiteral("s%1.png").arg(i));
  ui->_add_screenshots(false);
  ui->_on_screenshots_chosen(eight);
  // Choosing eight at once keeps the first six without a message; the limit is reported when
  // another one is added to a full list.
  EXPECT_EQ(ui->_publish_screenshots, eight.mid(0, 6));
  EXPECT_TRUE(ui->_publish_status->text().isEmpty());
  EXPECT_EQ(ui->_publish_window->findChildren<CoverPicture*>("ScreenshotCell").size(), 6);
  ui->_on_screenshots_chosen({eight[7]});
  EXPECT_EQ(ui->_publish_status->text(), "At most 6 screenshots are allowed.");
  EXPECT_EQ(ui->_publish_status->property("zv_color").toString(), css_of(StudioUI::ERROR_COLOR));

  // "×" takes one out again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QList<CoverPicture*> cells = ui->_publish_window->findChildren<CoverPicture*>("ScreenshotCell");
  button_in(cells[0], "×")->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Removing s0 leaves s1 to s5 in their order.
  EXPECT_EQ(ui->_publish_screenshots, eight.mid(1, 5));
  EXPECT_EQ(ui->_publish_window->findChildren<CoverPicture*>("ScreenshotCell").size(), 5);

  ui->_publish_screenshots.clear();
  // The two sizes sit on either side of the limit: exactly the maximum is accepted, one byte more
  // is refused.
  const QString exact = file_of(StudioUI::MAX_SCREENSHOT_BYTES, "exact.png");
  const QString over = file_of(StudioUI::MAX_SCREENSHOT_BYTES + 1, "over.png");
  // Four entries leave one: the repeated path counts once, the missing file is skipped without a
  // message, and the large one is named in the status.
  ui->_on_screenshots_chosen({exact, exact, dir.filePath("missing.png"), over});
  EXPECT_EQ(ui->_publish_screenshots, QStringList{exact});
  EXPECT_EQ(ui->_publish_status->text(), "over.png is larger than 3 MB.");
}

TEST_F(PublishTest, BothWindowsRefuseShortNamesAndOnlyPublishGameCutsTheDescription) {
  sign_in_publisher();
  // The letter changes exactly at 2000, so a correct cut leaves only a's, while a cut in the wrong
  // place shows at once.
  const QString description = QString(2000, 'a') + QString(500, 'b');
  // Both addresses fail on purpose, so the windows stay open and the tests can see the buttons
  // return to their normal state.
  reply("/api/games/submit", 500, R"({"message":"Later."})");
  reply("/api/games/g1/edit", 500, R"({"message":"Later."})");
  open_publish_window();
  EXPECT_EQ(ui->_publish_name->text(), "My Game");  // no project open
  // Four characters as typed but two after trimming, so the minimum of three is applied to the
  // trimmed name.
  ui->_publish_name->setText(" ab ");
  button_in(ui->_publish_window, "Submit for moderation")->click();
  EXPECT_EQ(ui->_publish_status->text(), "Enter a game name (at least 3 characters).");
  ui->_publish_name->setText("Castle");
  ui->_publish_desc->setPlainText(description);
  button_in(ui->_publish_window, "Submit for moderation")->click();
  // Checked before the event loop runs again, so this is the state during the upload. The disabled
  // button keeps a second click from sending the game twice.
  EXPECT_EQ(ui->_publish_status->text(), "Uploading the world and cover…");
  EXPECT_EQ(ui->_publish_status->property("zv_color").toString(), css_of(StudioUI::PROGRESS_COLOR));
  EXPECT_FALSE(ui->_publish_submit->isEnabled());
  EXPECT_EQ(ui->_publish_submit->text(), "Uploading…");
  // The button is enabled again only when the answer has been handled, which makes it the sign
  // that the request is complete.
  ASSERT_TRUE(zvtest::wait_until([&] { return ui->_publish_submit->isEnabled(); }));
  EXPECT_EQ(part(body_of("/api/games/submit"), "description"), description.left(2000));
  EXPECT_EQ(part(body_of("/api/games/submit"), "name"), "Castle");
  // A failure gives the button back and shows the words everywhere.
  EXPECT_EQ(ui->_publish_submit->text(), "Submit for moderation");
  EXPECT_EQ(ui->_publish_status->text(), "Later.");
  EXPECT_EQ(ui->_publish_status->property("zv_color").toString(), css_of(StudioUI::ERROR_COLOR));
  EXPECT_EQ(ui->_games_status->text(), "Later.");

  ui->_open_edit({{"_id", "g1"}, {"name", "Castle"}, {"description", "old"}});
  EXPECT_EQ(ui->_edit_desc->toPlainText(), "old");
  ui->_edit_name->setText("ab");
  button_in(ui->_edit_window, "Save Changes")->click();
  EXPECT_EQ(ui->_edit_status->text(), "Enter a game name (at least 3 characters).");
  button_in(ui->_edit_window, "Publish Changes")->click();
  EXPECT_EQ(ui->_edit_status->text(), "Enter a game name (at least 3 characters).");
  ui->_edit_name->setText("Castle II");
  ui->_edit_desc->setPlainText(description);
  button_in(ui->_edit_window, "Save Changes")->click();
  EXPECT_EQ(ui->_edit_save_btn->text(), "Saving…");
  EXPECT_EQ(ui->_edit_status->text(), "Saving…");
  ASSERT_TRUE(zvtest::wait_until([&] { return ui->_edit_save_btn->isEnabled(); }));
  const QByteArray saved = body_of("/api/games/g1/edit");
  // All 2500 characters are sent from this window, unlike the 2000 above.
  EXPECT_EQ(part(saved, "description"), description);
  EXPECT_TRUE(part(saved, "gameFile").isNull());  // settings only
  EXPECT_EQ(ui->_edit_save_btn->text(), "Save Changes");

  button_in(ui->_edit_window, "Publish Changes")->click();
  // Publishing disables the save button as well, so two edits of the same game cannot overlap.
  EXPECT_FALSE(ui->_edit_save_btn->isEnabled());
  EXPECT_EQ(ui->_edit_publish_btn->text(), "Uploading…");
  EXPECT_EQ(ui->_edit_status->text(), "Uploading the world and settings…");
  ASSERT_TRUE(zvtest::wait_until([&] { return ui->_edit_publish_btn->isEnabled(); }));
  const QVariantMap sent = engine::Json::parse(part(body_of("/api/games/g1/edit"), "gameFile").toUtf8()).value.toMap();
  // The three blocks of the fixture's world show that the file comes from the editor's current
  // document.
  EXPECT_EQ(sent.value("blocks").toList().size(), 3);
  EXPECT_EQ(ui->_edit_publish_btn->text(), "Publish Changes");
}

TEST_F(PublishTest, RefusalsComeBeforeAnyRequestInTheErrorColour) {
  struct Case {
    const char* who;
    std::function<void()> act;
    QString text;
  };
  const QVariantMap game{{"_id", "g1"}, {"name", "Castle"}, {"fileUrl", "/uploads/g1.zvproj"}};
  // Every case sets up its own account state, because the loop resets guest and signs out first.
  // The guest cases sign in as a publisher, so that being a guest is the only reason left to
  // refuse.
  const std::vector<Case> cases = {
      {"guest publish", [&] { guest = true; sign_in_publisher(); ui->_open_publish(); },
       "Only the owner can publish this Raru Vivudi world."},
      {"guest changes", [&] { guest = true; sign_in_publisher(); ui->_open_publish_changes(game); },
       "Only the owner can publish this Raru Vivudi world."},
      {"guest open", [&] { guest = true; sign_in_publisher(); ui->_open_game_world(game); },
       "Leave the Raru Vivudi session before opening another world."},
      {"signed out publish", [&] { ui->_open_publish(); }, "Sign in before publishing."},
      {"signed out open", [&] { ui->_open_game_world(game); }, "Sign in to open a world from the site."},
      {"barred", [&] { sign_in_ui(); ui_api()->blacklisted = true; ui->_open_publish(); },
       "This account is not allowed to publish games."},
      {"no world file", [&] { sign_in_ui(); ui->_open_game_world({{"_id", "g1"}}); },
       "This game has no world file on the site."},
  };
  for (const Case& c : cases) {
    guest = false;
    ui_api()->logout();
    ui->open();
    // Counted again for each case, since the server keeps the requests of all earlier ones.
    const qsizetype server_requests_before = server.requests().size();
    c.act();
    EXPECT_EQ(ui->_games_status->text(), c.text) << c.who;
    EXPECT_EQ(ui->_games_status->property("zv_color").toString(), css_of(StudioUI::ERROR_COLOR)) << c.who;
    // Taken from the wording of the case: a new signed-out case has to begin with "signed out", or
    // it would be expected to send nothing.
    const bool signs_in = QString::fromUtf8(c.who).startsWith("signed out");
    // A sign-in's request may take a while to arrive on a loaded machine; a
    // refusal is given a short time to show that it sends nothing.
    if (signs_in) {
      zvtest::wait_until([&] { return server.requests().size() > server_requests_before; }, 5000);
    } else {
      zvtest::wait_until([] { return false; }, 20);
    }
    // A signed-out user gets the refusal and a sign-in is started, which is one request; all the
    // others must send none.
    ASSERT_EQ(server.requests().size() - server_requests_before, signs_in ? 1 : 0) << c.who;
    if (signs_in) {
      EXPECT_EQ(server.requests().last().path, "/api/studio/auth/start") << c.who;
    }
    EXPECT_FALSE(ui->_publish_window && ui->_publish_window->isVisible()) << c.who;
    // Ends the sign-in that some cases start, so the next one does not begin with it still
    // running.
    ui->_cancel_sign_in();
  }
}

TEST_F(PublishTest, AWorldThatCannotBeWrittenWholeIsNeverSent) {
  sign_in_publisher();
  // The packed file's place is taken by a folder: the rename over it fails.
  QDir().mkpath(StudioUI::upload_path("world.zvproj") + "/blocker");
  open_publish_window();
  ui->_publish_name->setText("Castle");
  // Taken after the sign-in and the opening of the window, so only requests caused by the failed
  // packing would count.
  const qsizetype before = server.requests().size();
  button_in(ui->_publish_window, "Submit for moderation")->click();
  EXPECT_EQ(ui->_publish_status->text(), "Could not pack the current world.");
  EXPECT_TRUE(ui->_publish_submit->isEnabled());
  QList<std::pair<QString, bool>> finished;
  QObject::connect(ui.get(), &StudioUI::server_save_finished, ui.get(),
                   [&](const QString& m, bool ok) { finished.append({m, ok}); });
  ui->save_project_to_server("Castle", "/p/castle.zvproj");
  // No wait is needed, as the failure is reported before the call returns.
  ASSERT_EQ(finished.size(), 1);
  EXPECT_EQ(finished[0], std::make_pair(QStringLiteral("Could not pack the current world."), false));
  zvtest::wait_until([] { return false; }, 30);
  EXPECT_EQ(server.requests().size(), before);

  // An empty document packs nothing either.
  QDir(StudioUI::upload_path("world.zvproj")).removeRecursively();
  world.clear();
  EXPECT_TRUE(ui->_write_current_world().isEmpty());
  world = world_with_blocks(2);
  const QString path = ui->_write_current_world();
  ASSERT_FALSE(path.isEmpty());
  const QByteArray text = read_all(path);
  // The world is written with line breaks and tabs, so blocks stands on its own line one level in.
  EXPECT_TRUE(text.contains("\n\t\"blocks\"")) << text.left(80).toStdString();
  EXPECT_EQ(engine::Json::parse(text).value.toMap().value("blocks").toList().size(), 2);
}

TEST_F(PublishTest, ServerCopiesFollowTheirDraftAndSourceLinks) {
  QList<std::pair<QString, bool>> finished;
  QObject::connect(ui.get(), &StudioUI::server_save_finished, ui.get(),
                   [&](const QString& m, bool ok) { finished.append({m, ok}); });
  const QString path = QStringLiteral("/p/ab.zvproj");
  // Signed out, the save still reports through the signal, with false, because only the local copy
  // was made.
  ui->save_project_to_server("ab", path);
  ASSERT_EQ(finished.size(), 1);
  EXPECT_EQ(finished[0],
            std::make_pair(QStringLiteral("Project saved locally. Sign in to Studio to save it on the server."), false));

  // A guest's save never goes out.
  sign_in_publisher();
  guest = true;
  ui->save_project_to_server("ab", path);
  EXPECT_EQ(finished.last(), std::make_pair(QStringLiteral("Only the owner can publish this Raru Vivudi world."), false));
  zvtest::wait_until([] { return false; }, 20);
  EXPECT_TRUE(server.requests().isEmpty());
  guest = false;

  // First save of a project downloaded from a published game: a copy of it.
  ui_api()->remember_source_game(path, "pub1");
  reply("/api/games/draft", 200, R"({"game":{"_id":"dr1","status":"draft"}})");
  ui->save_project_to_server(" ab ", path);
  // The list is never cleared, so the expected size counts every save so far: signed out, guest,
  // and now this one.
  ASSERT_TRUE(zvtest::wait_until([&] { return finished.size() == 3; }));
  QByteArray body = body_of("/api/games/draft");
  // "ab" is two characters after trimming, below the minimum of three, so it is lengthened and the
  // save is not refused.
  EXPECT_EQ(part(body, "name"), "ab Project");
  EXPECT_EQ(part(body, "copyOf"), "pub1");
  // A null QString equals "", so this check holds whether the part is empty or absent.
  EXPECT_EQ(part(body, "gameId"), "");
  EXPECT_EQ(part(body, "description"), "");
  EXPECT_EQ(finished.last(), std::make_pair(QStringLiteral("Project saved to the server."), true));
  EXPECT_EQ(ui_api()->draft_id_for(path), "dr1");

  // Then the draft itself; a stale one is forgotten, and the next save asks
  // for a copy of the source again.
  reply("/api/games/draft", 409, R"({"message":"Draft gone."})");
  ui->save_project_to_server("Castle", path);
  ASSERT_TRUE(zvtest::wait_until([&] { return finished.size() == 4; }));
  body = body_of("/api/games/draft");
  // Once a draft is known it takes precedence: its id is sent and the source is left out, although
  // the source link still exists.
  EXPECT_EQ(part(body, "gameId"), "dr1");
  EXPECT_EQ(part(body, "copyOf"), "");
  EXPECT_EQ(finished.last(), std::make_pair(QStringLiteral("Draft gone."), false));
  EXPECT_EQ(ui->_games_status->text(), "Draft gone.");
  EXPECT_TRUE(ui_api()->draft_id_for(path).isEmpty());
  EXPECT_EQ(ui_api()->source_game_id_for(path), "pub1");
  // The site still answers 409, so this save fails as well; what counts is that the request asks
  // for a copy of pub1 again.
  ui->save_project_to_server("Castle", path);
  ASSERT_TRUE(zvtest::wait_until([&] { return finished.size() == 5; }));
  EXPECT_EQ(part(body_of("/api/games/draft"), "copyOf"), "pub1");

  // A failure that is not stale keeps the link.
  ui_api()->remember_draft(path, "dr2");
  reply("/api/games/draft", 500, "{}");
  ui->save_project_to_server("Castle", path);
  ASSERT_TRUE(zvtest::wait_until([&] { return finished.size() == 6; }));
  EXPECT_EQ(ui_api()->draft_id_for(path), "dr2");
}

TEST_F(PublishTest, AnEditAnswerForgetsTheDraftLinksItEnds) {
  struct Case {
    QByteArray reply;
    QStringList kept;  // of the links a (to g1) and b (to d9)
  };
  // A link to the edited game ends when the answer says it is no longer a draft, and a link to d9
  // ends when mergedDraftId names it. Approved drops a; draft with a merge drops b; pending with a
  // merge drops both.
  const std::vector<Case> cases = {
      {R"({"game":{"_id":"g1","status":"approved"}})", {"b"}},
      {R"({"game":{"_id":"g1"}})", {"a", "b"}},  // no status counts as a draft
      {R"({"game":{"_id":"g1","status":"draft","mergedDraftId":"d9"}})", {"a"}},
      {R"({"game":{"_id":"g1","status":"pending","mergedDraftId":"d9"}})", {}},
  };
  sign_in_publisher();
  for (const Case& c : cases) {
    // The list has been loaded in earlier rounds already, so the test looks for exactly one more
    // request, not for a total.
    const int lists = count("/api/games/mine");
    // Both links are set again every round, because the previous case may have removed them.
    ui_api()->remember_draft("/p/a.zvproj", "g1");
    ui_api()->remember_draft("/p/b.zvproj", "d9");
    reply("/api/games/g1/edit", 200, c.reply);
    ui->_open_edit({{"_id", "g1"}, {"name", "Castle"}});
    button_in(ui->_edit_window, "Save Changes")->click();
    // The window closes when the edit has succeeded, so by then the links have been dealt with.
    ASSERT_TRUE(zvtest::wait_until([&] { return !ui->_edit_window->isVisible(); })) << c.reply.toStdString();
    QStringList kept;
    if (!ui_api()->draft_id_for("/p/a.zvproj").isEmpty()) kept << "a";
    if (!ui_api()->draft_id_for("/p/b.zvproj").isEmpty()) kept << "b";
    EXPECT_EQ(kept, c.kept) << c.reply.toStdString();
    settle();
    EXPECT_EQ(count("/api/games/mine"), lists + 1);  // the list is loaded again
  }
}

TEST_F(PublishTest, PublishChangesOnACardSendsTheWorldWithTheCardsOwnDescription) {
  sign_in_publisher();
  reply("/api/games/g1/edit", 200, R"({"game":{"_id":"g1","status":"approved"}})");
  ui->open();
  // Set so that the check on the image part below means something: with no cover chosen it would
  // be missing anyway.
  ui->_publish_cover_path = file_of(5, "cover.png");  // another window's cover stays out
  const QVariantMap game{{"_id", "g1"}, {"name", " Castle "}, {"description", "Old words"}};
  ui->_open_publish_changes(game);
  ASSERT_TRUE(ui->_changes_dialog && ui->_changes_dialog->isVisible());
  EXPECT_EQ(ui->_changes_dialog->size(), QSize(StudioUI::CONFIRM_W, StudioUI::CONFIRM_H));
  // The question shows the name just as the card has it, blanks included, whereas the upload
  // message and the form use it trimmed.
  EXPECT_EQ(ui->_changes_text->text(), "Replace the published world of \" Castle \" with the world open in the editor?");
  button_in(ui->_changes_dialog, "Cancel")->click();
  zvtest::wait_until([] { return false; }, 20);
  // body_of() gives an empty text when no request went to that path, so this shows that Cancel
  // sent nothing.
  EXPECT_TRUE(body_of("/api/games/g1/edit").isEmpty());

  ui->_open_publish_changes(game);
  button_in(ui->_changes_dialog, "Publish Changes")->click();
  EXPECT_EQ(ui->_games_status->text(), "Uploading changes to \"Castle\"…");
  ASSERT_TRUE(zvtest::wait_until([&] { return !body_of("/api/games/g1/edit").isEmpty(); }));
  const QByteArray body = body_of("/api/games/g1/edit");
  EXPECT_EQ(part(body, "name"), "Castle");
  EXPECT_EQ(part(body, "description"), "Old words");
  EXPECT_TRUE(part(body, "image").isNull());
  EXPECT_TRUE(part(body, "screenshots").isNull());
  EXPECT_FALSE(part(body, "gameFile").isNull());

  ui->_open_publish_changes({{"_id", "g2"}, {"name", "ab"}});
  // The length is checked after the confirmation, so the dialog opens even for a name that will be
  // refused.
  button_in(ui->_changes_dialog, "Publish Changes")->click();
  EXPECT_EQ(ui->_games_status->text(), "The game name is too short.");
}

TEST_F(PublishTest, OpeningOrMakingAWorldAsksAboutUnsavedWorkFirst) {
  write_all(dir.filePath("w.zvproj"), engine::Json::write(world_with_blocks(4)));
  // Any path under /uploads/ returns the four-block world; everything else, such as the game list,
  // gets the default reply.
  server.set_handler([this](const zvtest::HttpStandin::Request& r) {
    zvtest::HttpStandin::Reply out;
    if (r.path.startsWith("/uploads/")) out.body = read_all(dir.filePath("w.zvproj"));
    return out;
  });
  sign_in_publisher();
  ui->open();
  QStringList asked;
  std::function<void()> go;
  // Keeps the continuation without calling it, which puts the test in the time before the user has
  // answered. Calling go() later stands for a choice to go on.
  ui->editor.confirm_leave = [&](const QString& what, std::function<void()> then) {
    asked << what;
    go = std::move(then);
  };
  const QVariantMap game{{"_id", "aaaaaaaaaaaaaaaaaaaaaa01"}, {"name", "Castle"}, {"status", "approved"},
                         {"fileUrl", "/uploads/a.zvproj"}};
  struct Case {
    const char* what;
    std::function<void()> start;
    std::function<bool()> done;
  };
  // The order counts: "My Game.zvproj" must not exist while either case is unanswered, and only
  // the second one creates it.
  const Case cases[] = {
      {"opening a world from the site", [&] { ui->_open_game_world(game); },
       [&] { return ui->_games_status->text() == "Opened \"Castle\" from the site."; }},
      {"making a new project",
       [&] {
         ui->_open_new_game();
         button_in(ui->_new_game_window, "Create Game")->click();
       },
       [&] { return pm->get_project_path() == ProjectManager::projects_folder() + "My Game.zvproj"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    asked.clear();
    go = {};
    ui->_set_games_status("before");
    // Read anew for each case, because the first one opens a world and so changes the current
    // project path.
    const QString path = pm->get_project_path();
    const int downloads = count("/uploads/a.zvproj");
    c.start();
    // Unanswered (and so after Cancel) everything stays as it was.
    EXPECT_EQ(asked, QStringList{c.what});
    // Gives a download or project change that did not wait for the answer the chance to show
    // itself.
    zvtest::pump_frames(2);
    EXPECT_EQ(count("/uploads/a.zvproj"), downloads);
    EXPECT_EQ(pm->get_project_path(), path);
    EXPECT_EQ(ui->_games_status->text(), "before");
    EXPECT_FALSE(QFile::exists(ProjectManager::projects_folder() + "My Game.zvproj"));
    // Saved or given up: it goes on.
    ASSERT_TRUE(go);
    go();
    ASSERT_TRUE(zvtest::wait_until(c.done)) << ui->_games_status->text().toStdString();
  }
}

TEST_F(PublishTest, OpeningAGameFromTheSiteLoadsItAndLinksItsPath) {
  write_all(dir.filePath("w.zvproj"), engine::Json::write(world_with_blocks(4)));
  server.set_handler([this](const zvtest::HttpStandin::Request& r) {
    zvtest::HttpStandin::Reply out;
    if (r.path.startsWith("/uploads/")) out.body = read_all(dir.filePath("w.zvproj"));
    return out;
  });
  sign_in_publisher();
  ui->open();
  struct Case {
    QVariantMap game;
    bool draft_link, source_link;
  };
  // A published game is linked as the source, so the next server save makes a copy of it. A game
  // with draft status is linked as the draft itself, so the next save updates it.
  const std::vector<Case> cases = {
      {{{"_id", "aaaaaaaaaaaaaaaaaaaaaa01"}, {"name", "Castle"}, {"status", "approved"}, {"fileUrl", "/uploads/a.zvproj"}},
       false, true},
      {{{"_id", "aaaaaaaaaaaaaaaaaaaaaa02"}, {"name", "Draft"}, {"status", "draft"}, {"fileUrl", "/uploads/b.zvproj"}},
       true, false},
  };
  for (const Case& c : cases) {
    ui->_open_game_world(c.game);
    const QString name = c.game.value("name").toString();
    // Set as soon as the call is made. It also replaces the "Opened" text of the previous round,
    // which would otherwise satisfy the wait below at once.
    EXPECT_EQ(ui->_games_status->text(), "Downloading \"" + name + "\"…");
    ASSERT_TRUE(zvtest::wait_until([&] { return ui->_games_status->text().startsWith("Opened"); }))
        << ui->_games_status->text().toStdString();
    EXPECT_EQ(ui->_games_status->text(), "Opened \"" + name + "\" from the site.");
    const QString path = pm->get_project_path();
    EXPECT_TRUE(path.startsWith(ProjectManager::projects_folder())) << path.toStdString();
    EXPECT_EQ(pm->get_blocks().size(), 4);
    const QString id = c.game.value("_id").toString();
    // The comparison is with this game's id, so a link to some other game would not pass for the
    // expected one.
    EXPECT_EQ(ui_api()->draft_id_for(path) == id, c.draft_link) << name.toStdString();
    EXPECT_EQ(ui_api()->source_game_id_for(path) == id, c.source_link) << name.toStdString();
    EXPECT_TRUE(ui->window->isVisible());
  }
  // No project store: the world stays downloaded but unopened.
  ui->editor.project_manager = nullptr;
  ui->_open_game_world(cases[0].game);
  ASSERT_TRUE(zvtest::wait_until([&] { return ui->_games_status->text() == "Could not open the downloaded world."; }));
}

}  // namespace
