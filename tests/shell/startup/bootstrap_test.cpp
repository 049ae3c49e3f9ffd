/*
 * Drives program start-up in a test scene tree and checks which scene opens, how a link is handed
 * to a running Client, and how a crash of the previous run is reported. The fixture registers the
 * real Bootstrap as the start scene and placeholders for the scenes it can choose, so a test reads
 * the outcome from the placeholder that became current. Tests that need a ClientSession add it
 * under the root before the start scene opens. The command line, the client-build flag, the
 * CrashGuard statics, the main window and the metrics variable are shared by the whole process, so
 * tests must put them back.
 */
#include "shell/bootstrap.h"

#include "client/client_session.h"
#include "client/face_choice.h"
#include "engine/core/clock.h"
#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "engine/platform/credential_store.h"
#include "engine/platform/os.h"
#include "engine/ui/windows.h"
#include "shell/crash_guard.h"
#include "shell/placeholder_scene.h"
#include "support/http_standin.h"
#include "support/test_util.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// The space in the folder name also tests that the value is not split at blanks.
const QString WORLD = QStringLiteral("/tmp/play test/world.zvproj");
const QString GAME_ID = QStringLiteral("abcdefabcdefabcdefabcdef");

class Startup : public ::testing::Test {
protected:
  void SetUp() override {
    engine::CredentialStore::instance()->set_memory_only(QStringLiteral("tests"));
    auto& t = zvtest::tree();
    t.register_scene(QString::fromLatin1(Bootstrap::START_SCENE), [] { return new Bootstrap(); });
    for (const char* name : {Bootstrap::STUDIO_SCENE, Bootstrap::CLIENT_MENU_SCENE, Bootstrap::GAME_SCENE}) {
      const QString scene = QString::fromLatin1(name);
      t.register_scene(scene, [scene] { return new PlaceholderScene(scene); });
    }
    // Both statics outlive a test. The hand-over test, for one, leaves a reason behind that would
    // otherwise leak into the next case.
    CrashGuard::expected_exit_reason.clear();
    CrashGuard::scene_switch_in_progress = false;
  }
  // Deletes whatever a test left under the root, sessions and guards included, which is why the
  // tests never delete the nodes they leave there.
  void TearDown() override {
    engine::Node* root = zvtest::tree().root();
    // Walks a copy of the list, because remove_child changes the root's own children during the
    // loop.
    for (engine::Node* n : QList<engine::Node*>(root->children().begin(), root->children().end())) {
      root->remove_child(n);
      delete n;
    }
    engine::Os::reset_command_line();
    ClientSession::set_client_build(false);
  }
  // Sets the command line and the port before add_child, since a session given a link is already
  // forwarding when this returns. The tree holds the session afterwards; a caller that wants it
  // gone sooner must remove it from the root before deleting it.
  ClientSession* add_session(const QStringList& args, int ipc_port = 0) {
    engine::Os::set_command_line(args);
    auto* s = new ClientSession();
    s->set_link_registration_enabled(false);
    s->set_ipc_port(ipc_port);
    zvtest::tree().root()->add_child(s);
    return s;
  }
  // Opens the start scene and runs frames until a face's scene is open.
  QString run_start() {
    auto& t = zvtest::tree();
    t.change_scene(QString::fromLatin1(Bootstrap::START_SCENE));
    zvtest::pump_until([&] { return qobject_cast<PlaceholderScene*>(t.current_scene()) != nullptr; }, 10);
    auto* p = qobject_cast<PlaceholderScene*>(t.current_scene());
    // An empty name means no placeholder opened within the limit, so the caller's comparison fails
    // instead of reading through a null pointer.
    return p ? p->scene_name() : QString();
  }
};

}  // namespace

// Asks FaceChoice directly, without running Bootstrap, so a failure here points at the rules and
// not at the sequence around them.
TEST_F(Startup, FirstMatchingRuleChoosesTheScene) {
  const QString code(32, QLatin1Char('c'));
  struct Case {
    QStringList args;
    bool client_build;
    const char* scene;
  };
  // Several rows set two rules against each other. A play link beats --world and opens the menu,
  // and --world alone opens the studio unless --client is there too. --join opens the menu for
  // ABC123 but the game for an address such as 192.168.1.20. The last row shows that arguments
  // after a bare "--" still count.
  const Case cases[] = {
      {{}, false, Bootstrap::STUDIO_SCENE},
      {{}, true, Bootstrap::CLIENT_MENU_SCENE},
      {{"--client", "--offline", "--world=" + WORLD}, false, Bootstrap::GAME_SCENE},
      {{"--world=" + WORLD, "zolvar://play?id=" + GAME_ID}, false, Bootstrap::CLIENT_MENU_SCENE},
      {{"--world=" + WORLD, "zolvar://play?code=" + code}, false, Bootstrap::CLIENT_MENU_SCENE},
      {{"--join=ABC123"}, false, Bootstrap::CLIENT_MENU_SCENE},
      {{"--join=192.168.1.20"}, false, Bootstrap::GAME_SCENE},
      {{"--host"}, false, Bootstrap::GAME_SCENE},
      {{"--world=" + WORLD}, false, Bootstrap::STUDIO_SCENE},
      {{"--client", "--world="}, false, Bootstrap::CLIENT_MENU_SCENE},  // empty path
      {{"--register-play"}, false, Bootstrap::CLIENT_MENU_SCENE},
      {{"--play=" + GAME_ID}, false, Bootstrap::CLIENT_MENU_SCENE},
      {{"--client", "--", "--world=" + WORLD}, false, Bootstrap::GAME_SCENE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    ClientSession::set_client_build(c.client_build);
    ClientSession* s = add_session(c.args);
    EXPECT_EQ(FaceChoice::choose(s->client_mode, s, engine::Os::all_args()), QString::fromLatin1(c.scene));
    // Each round needs a fresh session that has seen only its own arguments, so the old one leaves
    // the root before the next is added.
    zvtest::tree().root()->remove_child(s);
    delete s;
  }
  ClientSession::set_client_build(false);
  // The session may be null; client mode alone then leads to the menu.
  EXPECT_EQ(FaceChoice::choose(true, nullptr, {}), QString::fromLatin1(Bootstrap::CLIENT_MENU_SCENE));
}

TEST_F(Startup, SavedWorldAloneOpensTheMenuButHostPlaysIt) {
  // Written before the session is added, so that the saved path is already there when the session
  // comes up.
  engine::write_file_atomic(engine::Paths::user_data_file("client.cfg"), "[client]\nworld_path=\"/w/saved.zvproj\"\n");
  ClientSession* s = add_session({QStringLiteral("--client")});
  EXPECT_EQ(FaceChoice::choose(true, s, engine::Os::all_args()), QString::fromLatin1(Bootstrap::CLIENT_MENU_SCENE));
  // Only the mode changes between the two calls, so the different scene comes from hosting and not
  // from the command line.
  s->mode = QStringLiteral("host");
  EXPECT_EQ(FaceChoice::choose(true, s, engine::Os::all_args()), QString::fromLatin1(Bootstrap::GAME_SCENE));
}

TEST_F(Startup, WholeSequenceOpensTheGameAndLeavesAGuardUnderTheRoot) {
  ClientSession* s = add_session({QStringLiteral("--client"), QStringLiteral("--offline"), "--world=" + WORLD});
  EXPECT_EQ(run_start(), QString::fromLatin1(Bootstrap::GAME_SCENE));
  // The flag has to be down again once the switch is over, or the guard's view of a later exit
  // would rest on a stale value.
  EXPECT_FALSE(CrashGuard::scene_switch_in_progress);
  // The false limits the search to direct children of the root, so the guard has to sit there and
  // not inside the start scene, which has been replaced by now.
  engine::Node* guard = zvtest::tree().root()->find_child(QStringLiteral("CrashGuard"), false);
  ASSERT_NE(qobject_cast<CrashGuard*>(guard), nullptr);
  EXPECT_TRUE(static_cast<CrashGuard*>(guard)->is_started());
  EXPECT_EQ(zvtest::tree().max_fps(), 180);
  const QByteArray log = *engine::read_file(s->log_path());
  EXPECT_TRUE(log.contains("Bootstrap: opening scenes/game\n"));
  EXPECT_TRUE(log.contains("Display: offscreen window="));
  EXPECT_TRUE(log.contains(" log=" + s->log_path().toUtf8() + "\n"));
  // While the process lives its session file says "running". The crash tests below plant a file
  // with the same state to make the previous run look crashed.
  EXPECT_TRUE(engine::Json::parse(*engine::read_file(CrashGuard::session_path())).value.toMap().value("state") == "running");
}

TEST_F(Startup, ExistingGuardIsUsed) {
  auto* guard = new CrashGuard();
  zvtest::tree().root()->add_child(guard);
  add_session({QStringLiteral("--client")});
  zvtest::tree().change_scene(QString::fromLatin1(Bootstrap::START_SCENE));
  // One frame is enough for Bootstrap to find the guard but leaves it as the current scene, so its
  // crash_guard() can still be asked.
  zvtest::pump_frames(1);
  auto* boot = qobject_cast<Bootstrap*>(zvtest::tree().current_scene());
  ASSERT_NE(boot, nullptr);
  EXPECT_EQ(boot->crash_guard(), guard);
  zvtest::pump_frames(2);
  // The wildcard also catches a second guard whose name merely begins with CrashGuard, which an
  // exact search could miss.
  EXPECT_EQ(zvtest::tree().root()->find_children(QStringLiteral("CrashGuard*"), false).size(), 1);
}

// The server accepts the connection but never says a word, which keeps the session in its
// forwarding state for as long as the test wants.
TEST_F(Startup, WaitsForTheHandOverAndStartsNormallyWhenItFails) {
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  // A QPointer turns null by itself if the socket is deleted, so the later check cannot see a
  // dangling address.
  QPointer<QTcpSocket> accepted;
  QObject::connect(&silent, &QTcpServer::newConnection, &silent, [&] { accepted = silent.nextPendingConnection(); });
  ClientSession* s = add_session({"zolvar://play?id=" + GAME_ID}, silent.serverPort());
  ASSERT_TRUE(s->is_forwarding());
  zvtest::tree().change_scene(QString::fromLatin1(Bootstrap::START_SCENE));
  ASSERT_TRUE(zvtest::wait_until([&] { return accepted != nullptr; }, 2000));
  // Several frames pass with the answer still open. Bootstrap must stay current and must not have
  // added a guard yet, because a successful hand-over would end this process.
  zvtest::pump_frames(5);
  EXPECT_NE(qobject_cast<Bootstrap*>(zvtest::tree().current_scene()), nullptr);
  EXPECT_EQ(zvtest::tree().root()->find_child(QStringLiteral("CrashGuard"), false), nullptr);

  accepted->abort();  // the other Client went away
  ASSERT_TRUE(zvtest::wait_until([&] { return qobject_cast<PlaceholderScene*>(zvtest::tree().current_scene()); }, 3000));
  EXPECT_EQ(qobject_cast<PlaceholderScene*>(zvtest::tree().current_scene())->scene_name(),
            QString::fromLatin1(Bootstrap::CLIENT_MENU_SCENE));
  // The failed hand-over must not lose the link: the menu opens with the game id still pending.
  EXPECT_EQ(s->pending_game_id, GAME_ID);
}

// Plays the other end of the exchange: greeting first, then one line holding the link, then the
// acknowledgement. Only after that does the process under test ask to quit.
TEST_F(Startup, SuccessfulHandOverOpensNoSceneAndQuits) {
  QTcpServer first;  // stands in for the running Client
  ASSERT_TRUE(first.listen(QHostAddress::LocalHost, 0));
  QByteArray received;
  QObject::connect(&first, &QTcpServer::newConnection, &first, [&] {
    QTcpSocket* c = first.nextPendingConnection();
    c->write("ZOLVAR_IPC 1\n");
    // The socket pointer is captured by value because the outer handler has returned by the time
    // data arrives.
    QObject::connect(c, &QTcpSocket::readyRead, c, [&, c] {
      // TCP may deliver the line in pieces, so the bytes are gathered until the newline ends it,
      // and the answer waits for that.
      received += c->readAll();
      if (received.endsWith('\n')) c->write(ClientSession::IPC_ACK);
    });
  });
  add_session({"zolvar://play?id=" + GAME_ID}, first.serverPort());
  zvtest::tree().change_scene(QString::fromLatin1(Bootstrap::START_SCENE));
  ASSERT_TRUE(zvtest::wait_until([&] { return received.endsWith('\n'); }, 3000));
  EXPECT_EQ(received, "zolvar://play?id=" + GAME_ID.toUtf8() + "\n");
  EXPECT_TRUE(zvtest::wait_until([] { return zvtest::tree().quit_requested(); }, 2000));
  // Bootstrap is still the current scene, which shows that no face was opened on the way out.
  EXPECT_NE(qobject_cast<Bootstrap*>(zvtest::tree().current_scene()), nullptr);
  EXPECT_EQ(CrashGuard::expected_exit_reason, QStringLiteral("IPC link forwarded"));
}

// Follows one crash report from the planted session file through the dialog, the metric and the
// clipboard, and then checks that closing the dialog releases what waited for it.
TEST_F(Startup, CrashReportWithAWindowSendsOneMetricAndShowsOneDialog) {
  qunsetenv("ZOLVAR_NO_METRICS");
  zvtest::HttpStandin server;
  // A file still in state "running" whose process no longer exists is what a crash leaves behind.
  // The pid lies far above the numbers Linux hands out, so no live process can match it.
  engine::write_file_atomic(CrashGuard::session_path(),
                            engine::Json::write(QVariantMap{{"state", "running"},
                                                            {"started", "2026-01-01T10:00:00"},
                                                            {"last_seen", engine::Clock::local_datetime_string()},
                                                            {"pid", 999999999}}));
  engine::write_file_atomic(engine::Paths::user_data_file("client.log"), QByteArray(3000, 'L') + "\n");
  QMainWindow window;
  window.resize(1000, 700);
  engine::ui::Windows::set_main_window(&window);
  window.show();
  // The dialog needs a window and a tree that is not headless; the next test covers the headless
  // side.
  zvtest::tree().set_headless(false);
  add_session({QStringLiteral("--client"), "--site=" + QString::fromUtf8(server.base())});
  EXPECT_EQ(run_start(), QString::fromLatin1(Bootstrap::CLIENT_MENU_SCENE));

  engine::Node* root = zvtest::tree().root();
  engine::Node* layer = root->find_child(QString::fromLatin1(Bootstrap::CRASH_DIALOG_LAYER), false);
  ASSERT_NE(layer, nullptr);
  auto* guard = qobject_cast<CrashGuard*>(root->find_child(QStringLiteral("CrashGuard"), false));
  ASSERT_NE(guard, nullptr);
  const QString report = guard->read_crash_report();
  // A later start-up question waits for the report instead of covering it.
  QObject waiter_context;
  int waited = 0;
  Bootstrap::after_crash_dialog(&waiter_context, [&] { ++waited; });
  EXPECT_EQ(waited, 0);
  Bootstrap::show_crash_dialog(root, report);  // a second request while shown does nothing
  EXPECT_EQ(root->find_children(QStringLiteral("CrashDialogLayer*"), false).size(), 1);

  // The metric travels asynchronously and other requests may reach the same server, so the wait
  // looks for the crash event by name instead of taking the first request.
  ASSERT_TRUE(zvtest::wait_until([&] {
    for (const auto& r : server.requests()) {
      if (engine::Json::parse(r.body).value.toMap().value("event") == "crash") return true;
    }
    return false;
  }, 3000));
  for (const auto& r : server.requests()) {
    const QVariantMap b = engine::Json::parse(r.body).value.toMap();
    if (b.value("event") != "crash") continue;
    // The metric carries the first 420 characters of the same report that the dialog offers for
    // copying.
    EXPECT_EQ(b.value("detail").toString(), report.left(420));
    EXPECT_TRUE(b.value("detail").toString().contains(QStringLiteral("Reason:   unknown")));
  }

  auto* copy = window.findChild<QPushButton*>(QStringLiteral("CopyLogButton"));
  auto* close = window.findChild<QPushButton*>(QStringLiteral("CloseButton"));
  ASSERT_TRUE(copy && close);
  // Without focus the button cannot be triggered by a key press meant for something else.
  EXPECT_EQ(copy->focusPolicy(), Qt::NoFocus);
  EXPECT_GE(copy->minimumWidth(), 130);
  copy->click();
  EXPECT_EQ(copy->text(), QStringLiteral("Copied!"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), report);
  // Saves a picture of the dialog only when the variable names a file; ordinary runs skip this.
  if (!qEnvironmentVariableIsEmpty("ZV_SAVE_SHOTS")) window.grab().save(qEnvironmentVariable("ZV_SAVE_SHOTS"));
  close->click();
  zvtest::pump_frames(2);
  EXPECT_EQ(root->find_child(QString::fromLatin1(Bootstrap::CRASH_DIALOG_LAYER), false), nullptr);
  // The queued callback ran exactly once, on closing. With no dialog left, the next call below
  // runs its callback before it returns, which makes the count 2.
  EXPECT_EQ(waited, 1);
  Bootstrap::after_crash_dialog(&waiter_context, [&] { ++waited; });  // none shown: at once
  EXPECT_EQ(waited, 2);
  EXPECT_EQ(window.findChild<QPushButton*>(QStringLiteral("CopyLogButton")), nullptr);

  zvtest::tree().set_headless(true);
  // The window is a local object, so the shared pointer has to be cleared before the test ends and
  // destroys it.
  engine::ui::Windows::set_main_window(nullptr);
  qputenv("ZOLVAR_NO_METRICS", "1");
}

// Plants the same kind of leftover session file, but the tree stays headless, so neither the
// dialog nor the crash metric may appear.
TEST_F(Startup, HeadlessCrashReportSendsNothingAndShowsNothing) {
  qunsetenv("ZOLVAR_NO_METRICS");
  zvtest::HttpStandin server;
  engine::write_file_atomic(CrashGuard::session_path(), "{\"state\":\"running\",\"pid\":999999999}");
  add_session({QStringLiteral("--client"), "--site=" + QString::fromUtf8(server.base())});
  run_start();
  // The condition is never true, so this simply waits the full 200 ms and gives a wrongly sent
  // request time to arrive.
  zvtest::wait_until([] { return false; }, 200);
  EXPECT_EQ(zvtest::tree().root()->find_child(QString::fromLatin1(Bootstrap::CRASH_DIALOG_LAYER), false), nullptr);
  // Other events may be sent; only a crash event counts as a failure.
  for (const auto& r : server.requests()) {
    EXPECT_NE(engine::Json::parse(r.body).value.toMap().value("event"), QVariant("crash"));
  }
  qputenv("ZOLVAR_NO_METRICS", "1");
}
