/*
 * Checks how command line switches end up in the session's fields, and what they open or write on
 * the way. Switches handed to the constructor are already applied when it returns, so tests build
 * a session and read its fields at once. Some settings live outside the session, namely the client
 * build flag and an environment variable, and the tests that change them put them back at the end.
 */
#include "client/client_test_util.h"

#include <gtest/gtest.h>

namespace {

// One row of the table below. Rows fill the fields by position, so the order of the fields
// matters, and the two with usual values come last so that a row can leave them out.
struct Expect {
  QStringList args;
  bool client_mode;
  QString mode;
  QString host_ip;
  QString pending_join_code;
  int port = 4242;
  QString world_path;
};

}  // namespace

TEST(ClientSessionCommandLine, TableOfSwitchesInOrder) {
  // A plain word after --join is a session code: abc123 is upper-cased to ABC123 and host_ip keeps
  // 127.0.0.1. A dot or a colon makes it an address, so ab.c12 goes to host_ip unchanged and
  // leaves the code empty. Outer spaces and quotes are dropped. For a repeated choice the last one
  // wins, and a port that is no number gives 0 instead of keeping the earlier 77. A port or a
  // world alone does not turn on client mode.
  const Expect cases[] = {
      {{"--join=abc123"}, true, "join", "127.0.0.1", "ABC123"},
      {{"--join=10.0.0.5"}, true, "join", "10.0.0.5", ""},
      {{"--join=host:4242"}, true, "join", "host:4242", ""},
      {{"--join=ab.c12"}, true, "join", "ab.c12", ""},
      {{"--join= \"xy12zq\" "}, true, "join", "127.0.0.1", "XY12ZQ"},
      {{"--join-session=\"abc-12\""}, true, "join", "127.0.0.1", "ABC-12"},
      {{"--host", "--offline"}, true, "offline", "127.0.0.1", ""},
      {{"--offline", "--host"}, true, "host", "127.0.0.1", ""},
      // Arguments after "--" come last, so they win.
      {{"--offline", "--", "--host"}, true, "host", "127.0.0.1", ""},
      {{"--", "--host", "--port=5000"}, true, "host", "127.0.0.1", "", 5000},
      {{"--port=0", "--world=/tmp/a b/w.zvproj"}, false, "offline", "127.0.0.1", "", 0, "/tmp/a b/w.zvproj"},
      {{"--port=77", "--port=x"}, false, "offline", "127.0.0.1", "", 0},
      {{"--client"}, true, "offline", "127.0.0.1", ""},
      {{"--unknown", "plain"}, false, "offline", "127.0.0.1", ""},
  };
  for (const Expect& c : cases) {
    SessionUnderTest s(c.args);
    // Names the row in the message of a failed check, since all rows share the same lines.
    SCOPED_TRACE(c.args.join(' ').toStdString());
    EXPECT_EQ(s->client_mode, c.client_mode);
    EXPECT_EQ(s->mode, c.mode);
    EXPECT_EQ(s->host_ip, c.host_ip);
    EXPECT_EQ(s->pending_join_code, c.pending_join_code);
    EXPECT_EQ(s->port, c.port);
    EXPECT_EQ(s->world_path, c.world_path);
    EXPECT_FALSE(s->playtest);
  }
  // The Studio's Play Game marks its Client.
  SessionUnderTest play({}, false);
  // Calls the parser directly on a session that was not started.
  play->apply_command_line({"--client", "--offline", "--playtest", "--world=/tmp/p.json"});
  EXPECT_TRUE(play->playtest);
  EXPECT_EQ(play->mode, "offline");
}

TEST(ClientSessionCommandLine, PlayAndLinkArguments) {
  const QString id = QStringLiteral("0123456789abcdefABCDEF01");
  const QString code = QString(40, QLatin1Char('c'));
  // Must exist before the session, because the link argument is logged while the session is being
  // built.
  ConsoleLines console;
  SessionUnderTest s({QStringLiteral("--play-link=zolvar://play?id=%1&code=%2").arg(id, code)});
  EXPECT_TRUE(s->client_mode);
  EXPECT_EQ(s->pending_game_id, id);
  EXPECT_EQ(s->pending_code, code);
  // The code must not show up in any console line; the logged link is looked for with its id.
  for (const QString& l : console.lines) EXPECT_FALSE(l.contains(code)) << l.toStdString();
  EXPECT_TRUE(console.has(QStringLiteral("🎮 Link argument: zolvar://play?id=") + id));

  SessionUnderTest p({QStringLiteral("--play=  some-game  ")});
  EXPECT_TRUE(p->client_mode);
  EXPECT_EQ(p->pending_game_id, QStringLiteral("some-game"));
}

TEST(ClientSessionCommandLine, SiteMustBeAWebAddress) {
  struct Case {
    const char* arg;
    const char* site;
  };
  // Only http and https addresses are taken, without outer spaces but with their closing slash.
  // Anything else, even a bare host name, gives the default site.
  const Case cases[] = {
      {"--site= https://play.zolvar.test/ ", "https://play.zolvar.test/"},
      {"--site=http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"--site=javascript:alert(1)", ClientSession::DEFAULT_SITE},
      {"--site=file:///etc/passwd", ClientSession::DEFAULT_SITE},
      {"--site=", ClientSession::DEFAULT_SITE},
      {"--site=zolvar.test", ClientSession::DEFAULT_SITE},
  };
  for (const Case& c : cases) {
    SessionUnderTest s({QString::fromLatin1(c.arg)});
    EXPECT_EQ(s->site_url, QString::fromLatin1(c.site)) << c.arg;
  }
}

TEST(ClientSessionCommandLine, StudioFaceWritesNoHeaderAndOpensNoChannel) {
  SessionUnderTest s({QStringLiteral("--world=x.zvproj")});
  EXPECT_FALSE(s->client_mode);
  EXPECT_FALSE(s->is_ipc_listening());
  EXPECT_FALSE(QFile::exists(s->log_path()));
}

TEST(ClientSessionCommandLine, ClientBuildIsClientModeWithoutSwitch) {
  // The flag is static and so shared by later sessions. The inner block ends this session before
  // the flag is switched back, and leaving it on would put later tests in client mode.
  ClientSession::set_client_build(true);
  {
    SessionUnderTest s({});
    EXPECT_TRUE(s->client_mode);
    EXPECT_TRUE(s->is_ipc_listening());
  }
  ClientSession::set_client_build(false);
}

TEST(ClientSessionCommandLine, NoIpcFromSwitchOrEnvironment) {
  {
    SessionUnderTest s({QStringLiteral("--client"), QStringLiteral("--no-ipc")});
    EXPECT_FALSE(s->is_ipc_listening());
    EXPECT_TRUE(read_all(s->log_path()).contains("IPC: disabled by --no-ipc\n"));
  }
  // The variable belongs to the whole process, so it is removed at the end. Each value gets a new
  // session, as the channel is opened or left closed during start-up.
  qputenv("ZOLVAR_NO_IPC", "1");
  {
    SessionUnderTest s({QStringLiteral("--client")});
    EXPECT_FALSE(s->is_ipc_listening());
  }
  qputenv("ZOLVAR_NO_IPC", "yes");  // only "1" counts
  {
    SessionUnderTest s({QStringLiteral("--client")});
    EXPECT_TRUE(s->is_ipc_listening());
  }
  qunsetenv("ZOLVAR_NO_IPC");
}
