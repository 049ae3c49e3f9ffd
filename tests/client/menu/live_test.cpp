// The menu against the local web service's program: a game link's one-time
// code for "Castle" goes all the way into the game; a panel sign-in finds a
// place and opens it.

#include "menu_fixture.h"
#include "support/web_service_process.h"

#include <QTemporaryDir>

namespace {

class LiveTest : public MenuTest {
protected:
  void SetUp() override {
    // The base set-up comes first: it clears the saved account, log and worlds folder and
    // registers the game scene that in_game() later looks for.
    MenuTest::SetUp();
    data = dir.filePath("web.sqlite");
    world = dir.filePath("castle.zvproj");
    write_all(world, R"({"blocks": [{"Id": "a", "Name": "Floor"}]})");
    // The account has to exist before a game can be published under it, and its password is the
    // one the panel test types in later.
    ASSERT_EQ(zvtest::web_admin(program, data, {"add-user", "ann"}, "pw-ann"), "user ann added");
    game_id = zvtest::web_admin(program, data, {"publish-game", "ann", "Castle", world});
    ASSERT_EQ(game_id.size(), 24) << game_id.toStdString();
    service = std::make_unique<zvtest::WebServiceProcess>(program, data);
    // The port is read only after the service has printed a full line; live_site() builds its
    // address from that port.
    ASSERT_TRUE(service->wait_for("\n"));
    ASSERT_GT(service->port(), 0);
  }
  QString live_site() const { return QStringLiteral("http://127.0.0.1:%1").arg(service->port()); }

  const QString program = QStringLiteral(ZV_WEB_STANDIN);
  QTemporaryDir dir;
  QString data, world, game_id;
  std::unique_ptr<zvtest::WebServiceProcess> service;
};

TEST_F(LiveTest, APlayLinkCodeSignsInDownloadsTheWorldAndHostsIt) {
  const QString code = zvtest::web_admin(program, data, {"play-code", "ann", game_id});
  ASSERT_GE(code.size(), 32) << code.toStdString();
  start_session();
  s()->site_url = live_site();
  s()->pending_code = code;
  s()->pending_game_id = game_id;
  ConsoleLines console;
  open_menu();
  ASSERT_TRUE(settle([&] { return in_game(); }, 15000)) << text("Status").toStdString() << " / "
                                                        << text("Detail").toStdString();
  const QString path = data_file("worlds/" + game_id + ".zvproj");
  EXPECT_EQ(read_all(path), read_all(world));
  const QStringList log = log_lines();
  // indexOf matches a whole log line and gives -1 when there is none. With the handshake known to
  // be at 0 or later, the "world ready" check below fails both for a missing line and for one
  // logged too early.
  const int handshake = log.indexOf("Play: handshake");
  ASSERT_GE(handshake, 0);
  bool loaded = false;
  // Only the start of the line is compared, since the name under /uploads/ is not known to the
  // test.
  for (const QString& line : log) loaded |= line.startsWith("Play: game loaded \"Castle\" file=/uploads/");
  EXPECT_TRUE(loaded) << log.join('\n').toStdString();
  EXPECT_GT(log.indexOf("Play: world ready " + path), handshake);
  for (const QString& line : log) EXPECT_FALSE(line.contains(code)) << "the one-time code is logged";
  EXPECT_TRUE(console.has("🎮 Client: entering the game (world: " + path + ")"));
  EXPECT_EQ(s()->username, "ann");
  EXPECT_EQ(s()->mode, "host");
  EXPECT_EQ(s()->world_path, path);
}

TEST_F(LiveTest, APanelSignInFindsThePlaceAndOpensIt) {
  start_session();
  s()->site_url = live_site();
  Client* m = open_menu();
  ASSERT_TRUE(settle([&] { return shown("SignInPanel"); }));
  w<QLineEdit>("UsernameField")->setText("ann");
  w<QLineEdit>("PasswordField")->setText("pw-ann");
  m->_try_login();
  ASSERT_TRUE(settle([&] { return text("Status") == "Ready to play"; }, 10000)) << text("Detail").toStdString();
  // A lower-case fragment has to be enough to find "Castle".
  w<QLineEdit>("SearchField")->setText("cast");
  m->_run_search();
  ASSERT_TRUE(settle([&] { return text("SearchStatus") == "1 place"; }, 10000)) << text("SearchStatus").toStdString();
  auto* result = w("Results")->findChild<QPushButton*>("Result");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->text(), "Castle — by ann");
  result->click();
  ASSERT_TRUE(settle([&] { return in_game(); }, 15000)) << text("Detail").toStdString();
  EXPECT_EQ(s()->pending_game_id, game_id);
  EXPECT_TRUE(QFile::exists(data_file("worlds/" + game_id + ".zvproj")));
}

}  // namespace
