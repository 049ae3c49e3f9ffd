/*
 * Tests the loopback channel that carries a link from a second Client to the one already running.
 * On the receiving side a connection gets a banner, sends one line, and a well-formed link ends up
 * in the session's pending fields and is confirmed. On the sending side a Client that finds the
 * port busy forwards its link and quits only after the confirmation; otherwise it keeps the link
 * and starts normally. Both ends run in this process, so each wait must keep the event loop
 * turning for both.
 */
#include "client/client_test_util.h"

#include "engine/core/paths.h"
#include "shell/bootstrap.h"
#include "shell/crash_guard.h"

#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

const QString ID = QStringLiteral("abcdefabcdefabcdefabcdef");

class Channel : public ::testing::Test {
protected:
  void SetUp() override {
    auto& t = zvtest::tree();
    // An empty node stands in for the menu, so a link can switch scenes without loading the real
    // one.
    for (const char* name : {Bootstrap::CLIENT_MENU_SCENE}) {
      t.register_scene(QString::fromLatin1(name), [name] { return new engine::Node(QString::fromLatin1("Menu")); });
    }
    // Each test starts as a fresh start would: off the menu, no quit asked, no
    // log or config of an earlier test.
    t.change_scene_to_node(new engine::Node(QStringLiteral("Blank")));
    zvtest::pump_frames(1);
    t.clear_quit_request();
    // Several tests search the log for a line or for its absence, so lines left by an earlier test
    // would decide the result.
    QDir(engine::Paths::user_data()).removeRecursively();
    QDir().mkpath(engine::Paths::user_data());
  }
  // Connects like a second Client, reads the banner and sends raw bytes.
  QByteArray send_raw(int port, const QByteArray& bytes) {
    QTcpSocket sock;
    sock.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    EXPECT_TRUE(zvtest::wait_until([&] { return sock.state() == QAbstractSocket::ConnectedState; }, 2000));
    QByteArray banner;
    zvtest::wait_until([&] {
      banner += sock.readAll();
      return banner.size() >= 13;
    }, 2000);
    sock.write(bytes);
    sock.flush();
    // Everything must have left the socket before it is closed, so that the receiver gets the full
    // input.
    zvtest::wait_until([&] { return sock.bytesToWrite() == 0; }, 1000);
    sock.disconnectFromHost();
    zvtest::pump_frames(5);
    // The condition is never true, which makes this a plain 100 ms run of the event loop. In that
    // time the session reads the bytes and notices the close, so callers can check its state right
    // after the call.
    zvtest::wait_until([] { return false; }, 100);
    return banner;
  }
};

// A second Client's side of the channel, driven by hand.
struct Sender {
  QTcpSocket sock;
  QByteArray got;
  explicit Sender(int port) { sock.connectToHost(QStringLiteral("127.0.0.1"), quint16(port)); }
  void read() { got += sock.readAll(); }
  bool acknowledged() const { return got.contains("ZOLVAR_IPC OK\n"); }
};

}  // namespace

TEST_F(Channel, BannerThenOneJoinLinkOpensTheClientMenu) {
  SessionUnderTest a({QStringLiteral("--client")});
  ASSERT_TRUE(a->is_ipc_listening());
  a->pending_game_id = ID;  // cleared by the command
  // The carriage return must not become part of the code; the log line checked below ends directly
  // after ab12cd. The second link, for ZZ99YY, has to be ignored.
  const QByteArray banner = send_raw(a->ipc_listen_port(), "zolvar://join?code=ab12cd\r\nzolvar://join?code=zz99yy\n");
  EXPECT_EQ(banner, QByteArray("ZOLVAR_IPC 1\n"));
  zvtest::wait_until([&] { return !a->pending_join_code.isEmpty(); }, 1000);
  EXPECT_EQ(a->pending_join_code, QStringLiteral("AB12CD"));  // one line per connection
  EXPECT_TRUE(a->pending_game_id.isEmpty());
  zvtest::pump_frames(2);
  EXPECT_EQ(zvtest::tree().current_scene_name(), QString::fromLatin1(Bootstrap::CLIENT_MENU_SCENE));
  EXPECT_FALSE(CrashGuard::scene_switch_in_progress);
  const QByteArray log = read_all(a->log_path());
  EXPECT_TRUE(log.contains("IPC command: zolvar://join?code=ab12cd\n"));
  EXPECT_TRUE(log.contains("IPC: opening the linked game\n"));
}

TEST_F(Channel, SignInCodeAloneStaysPendingAndIsMaskedInTheLog) {
  SessionUnderTest a({QStringLiteral("--client")});
  // The same key, code, means a sign-in code under play and a session code under join. This one is
  // kept whole in pending_code, opens no menu by itself and must not be readable in the log.
  const QString code(48, QLatin1Char('d'));
  send_raw(a->ipc_listen_port(), ("zolvar://play?code=" + code + "\n").toUtf8());
  zvtest::wait_until([&] { return !a->pending_code.isEmpty(); }, 1000);
  EXPECT_EQ(a->pending_code, code);
  zvtest::pump_frames(2);
  EXPECT_NE(zvtest::tree().current_scene_name(), QString::fromLatin1(Bootstrap::CLIENT_MENU_SCENE));
  EXPECT_FALSE(read_all(a->log_path()).contains(code.toUtf8()));
}

// None of the first five inputs may change the session or be logged as a command. They share one
// port, so each also tests that the one before did not disturb the listener.
TEST_F(Channel, AcceptsNothingButAWellFormedLink) {
  SessionUnderTest a({QStringLiteral("--client")});
  const int port = a->ipc_listen_port();
  send_raw(port, "--world=/etc/passwd\n");
  // The id is valid; it is the word open that is not accepted.
  send_raw(port, "zolvar://open?id=" + ID.toUtf8() + "\n");
  // Text after the id spoils the whole link: neither the id is taken nor the mode changed.
  send_raw(port, "zolvar://play?id=" + ID.toUtf8() + " --host\n");
  send_raw(port, QByteArray(ClientSession::IPC_MAX_LINE + 10, 'z'));  // no line end, too long
  // The same link is accepted further down, where its line end follows. A line cut off by the
  // close is not acted on.
  send_raw(port, "zolvar://play?id=" + ID.toUtf8());                  // left without a line end
  EXPECT_TRUE(a->pending_game_id.isEmpty());
  EXPECT_EQ(a->mode, QStringLiteral("offline"));
  EXPECT_FALSE(read_all(a->log_path()).contains("IPC command"));
  // Still listening afterwards.
  send_raw(port, "zolvar://play?id=" + ID.toUtf8() + "\n");
  EXPECT_EQ(a->pending_game_id, ID);
}

TEST_F(Channel, SecondClientHandsItsLinkOverAndQuits) {
  SessionUnderTest a({QStringLiteral("--client")});
  const int port = a->ipc_listen_port();
  ConsoleLines console;
  // The last argument points the second session at the first one's port, which it finds taken.
  SessionUnderTest b({QStringLiteral("--client"), QStringLiteral("zolvar://play?id=") + ID}, true, port);
  EXPECT_FALSE(b->is_ipc_listening());
  EXPECT_TRUE(b->is_forwarding());
  EXPECT_TRUE(console.has(QStringLiteral("🎮 IPC: another client is running, forwarding link")));
  ASSERT_TRUE(zvtest::wait_until([&] { return a->pending_game_id == ID; }, 3000));
  // It quits once the first Client has confirmed the link.
  ASSERT_TRUE(zvtest::wait_until([&] { return zvtest::tree().quit_requested(); }, 3000));
  EXPECT_TRUE(console.has(QStringLiteral("🎮 IPC: link forwarded, closing this instance")));
  EXPECT_EQ(CrashGuard::expected_exit_reason, QStringLiteral("IPC link forwarded"));
  EXPECT_TRUE(zvtest::tree().quit_requested());
  EXPECT_TRUE(read_all(b->log_path()).contains("IPC: forwarding zolvar://play?id=" + ID.toUtf8() + "\n"));
}

TEST_F(Channel, BusyPortWithoutLinkStartsNormally) {
  // Holds the port without ever speaking. With no link to hand over, the Client has no reason to
  // talk to it.
  QTcpServer other;
  ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
  SessionUnderTest b({QStringLiteral("--client")}, true, other.serverPort());
  EXPECT_FALSE(b->is_forwarding());
  EXPECT_FALSE(b->is_ipc_listening());
  EXPECT_TRUE(read_all(b->log_path()).contains("IPC: port busy, no link — starting normally\n"));
}

TEST_F(Channel, HandOverFailsWhenTheOtherSideHangsUp) {
  QTcpServer other;
  ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
  // Each connection is dropped as soon as it is accepted, before any banner, so the forwarding
  // ends with "disconnected" and not by running out of time.
  QObject::connect(&other, &QTcpServer::newConnection, &other, [&] {
    while (QTcpSocket* s = other.nextPendingConnection()) s->abort();
  });
  ConsoleLines console;
  SessionUnderTest b({QStringLiteral("--client"), QStringLiteral("zolvar://join?code=ab12cd")}, true, other.serverPort());
  bool failed = false;
  QObject::connect(b.session, &ClientSession::forward_failed, b.session, [&] { failed = true; });
  ASSERT_TRUE(zvtest::wait_until([&] { return failed; }, 3000));
  EXPECT_FALSE(b->is_forwarding());
  EXPECT_EQ(b->pending_join_code, QStringLiteral("AB12CD"));  // still pending for the normal start
  EXPECT_TRUE(console.has(QStringLiteral("🎮 IPC: forwarding failed (disconnected) — starting normally")));
  EXPECT_TRUE(read_all(b->log_path()).contains("IPC: forwarding failed (disconnected), starting normally\n"));
  EXPECT_FALSE(zvtest::tree().quit_requested());
}

TEST_F(Channel, HandOverGivesUpAfterFourSeconds) {
  QTcpServer silent;  // accepts, never sends the banner
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  ConsoleLines console;
  SessionUnderTest b({QStringLiteral("--client"), QStringLiteral("zolvar://join?code=ab12cd")}, true, silent.serverPort());
  bool failed = false;
  QObject::connect(b.session, &ClientSession::forward_failed, b.session, [&] { failed = true; });
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(zvtest::wait_until([&] { return failed; }, 6000));
  // The lower bound leaves half a second for timer inaccuracy and still shows that the Client
  // waited; the six seconds above are the upper bound.
  EXPECT_GE(t.elapsed(), 3500);
  EXPECT_TRUE(console.has(QStringLiteral("🎮 IPC: forwarding failed (timeout) — starting normally")));
}

// Senders that connect on top of each other, one that stalls mid-line and one
// that never sends: every link arrives and is confirmed; the silent one is closed.
TEST_F(Channel, EachConnectionIsReadOnItsOwnAndEveryLinkIsConfirmed) {
  SessionUnderTest a({QStringLiteral("--client")});
  // Two waits depend on this value: the 150 ms pause in the middle of a line must stay below 400
  // ms or that sender would be cut off, and the silent one must be closed well within the two
  // seconds allowed for it.
  a->set_ipc_idle_timeout_ms(400);
  ConsoleLines console;
  const int port = a->ipc_listen_port();
  std::vector<std::unique_ptr<Sender>> senders;
  for (int i = 0; i < 6; ++i) senders.push_back(std::make_unique<Sender>(port));
  Sender silent(port);
  // Every sender is read on each poll, even after one has failed the condition, because only the
  // call to pred is skipped then.
  auto all = [&](const std::function<bool(Sender&)>& pred) {
    return zvtest::wait_until([&] {
      bool ok = true;
      for (auto& s : senders) {
        s->read();
        ok = ok && pred(*s);
      }
      return ok;
    }, 3000);
  };
  // All six have their banner before any has sent a link, so no connection has to wait for another
  // to finish.
  ASSERT_TRUE(all([](Sender& s) { return s.got.startsWith("ZOLVAR_IPC 1\n"); }));
  const QStringList codes = {"AAAAA1", "AAAAA2", "AAAAA3", "AAAAA4", "AAAAA5", "AAAAA6"};
  senders[0]->sock.write("zolvar://join?co");  // the rest of its line comes last
  for (int i = 5; i >= 1; --i) senders[size_t(i)]->sock.write(("zolvar://join?code=" + codes[i] + "\n").toUtf8());
  zvtest::wait_until([] { return false; }, 150);
  senders[0]->sock.write(("de=" + codes[0] + "\n").toUtf8());
  ASSERT_TRUE(all([](Sender& s) { return s.acknowledged(); }));
  // The session holds a single pending join code, so the console is where all six can be seen.
  for (const QString& c : codes) {
    EXPECT_TRUE(console.has(QStringLiteral("🎮 IPC: command received: zolvar://join?code=") + c)) << c.toStdString();
  }
  EXPECT_TRUE(zvtest::wait_until([&] { return silent.sock.state() == QAbstractSocket::UnconnectedState; }, 2000));
  EXPECT_FALSE(silent.got.contains("OK"));
}

// The receiver hangs up after the link without confirming it: this Client starts itself.
TEST_F(Channel, HandOverWithoutConfirmationStartsNormally) {
  QTcpServer other;
  ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
  QList<QTcpSocket*> accepted;
  QByteArray link;
  QObject::connect(&other, &QTcpServer::newConnection, &other, [&] {
    while (QTcpSocket* s = other.nextPendingConnection()) {
      // The banner makes the Client go on and send its link; without it the test would end in the
      // timeout case instead.
      s->write(ClientSession::IPC_BANNER);
      accepted << s;
    }
  });
  SessionUnderTest b({QStringLiteral("--client"), QStringLiteral("zolvar://join?code=ab12cd")}, true, other.serverPort());
  bool failed = false;
  QObject::connect(b.session, &ClientSession::forward_failed, b.session, [&] { failed = true; });
  ASSERT_TRUE(zvtest::wait_until([&] {
    // The link may come in parts over several polls, so it is collected until its line end is
    // there.
    for (QTcpSocket* s : accepted) link += s->readAll();
    return link.endsWith('\n');
  }, 3000));
  EXPECT_EQ(link, "zolvar://join?code=ab12cd\n");
  // The Client has sent everything by now; a quit that did not wait for the confirmation would
  // show within these 200 ms.
  zvtest::wait_until([] { return false; }, 200);
  EXPECT_FALSE(zvtest::tree().quit_requested()) << "nothing confirmed yet";
  // Closing without the OK line is what turns the delivered link into a failed hand-over, and the
  // code must still be pending afterwards.
  for (QTcpSocket* s : accepted) s->disconnectFromHost();
  ASSERT_TRUE(zvtest::wait_until([&] { return failed; }, 3000));
  EXPECT_FALSE(zvtest::tree().quit_requested());
  EXPECT_EQ(b->pending_join_code, QStringLiteral("AB12CD"));
}
