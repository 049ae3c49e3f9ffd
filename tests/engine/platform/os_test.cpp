/*
 * Runs real child processes, fills and reads process-wide platform settings, and calls the port
 * mapper before any discovery. Children are ordinary /bin programs, so results come from actual
 * exit codes, pipes and files under the temporary home. The Os tests change shared static state
 * (command line, URL opener, environment) and put it back at their end, because later tests run in
 * the same process.
 */
#include "engine/platform/os.h"
#include "engine/platform/process.h"
#include "support/test_util.h"

#include <QFile>
#include <gtest/gtest.h>

using engine::Os;
using engine::Process;

TEST(Process, RunCapturesExitCodeAndOutputAndPassesArgumentsVerbatim) {
  const QString marker = zvtest::temp_home() + "/injected";
  // A shell string here would run the second command; as one argument it is just text.
  auto r = Process::run("/bin/echo", {"a b", QString("; touch %1").arg(marker)});
  EXPECT_TRUE(r.ok());
  // echo joins its arguments with one space and adds a newline, so the semicolon must come back as
  // plain text.
  EXPECT_EQ(r.output, QByteArray("a b ; touch ") + marker.toUtf8() + "\n");
  EXPECT_FALSE(QFile::exists(marker));

  auto fail = Process::run("/bin/sh", {"-c", "echo oops >&2; exit 3"});
  // A nonzero exit still counts as started; only ok() also depends on the exit code.
  EXPECT_TRUE(fail.started);
  EXPECT_EQ(fail.exit_code, 3);
  EXPECT_EQ(fail.error_output, "oops\n");
  EXPECT_FALSE(fail.ok());

  auto merged = Process::run("/bin/sh", {"-c", "echo out; echo err >&2"}, 5000, true);
  EXPECT_TRUE(merged.output.contains("out") && merged.output.contains("err"));

  auto missing = Process::run("/nonexistent/program", {});
  EXPECT_FALSE(missing.started);
  EXPECT_FALSE(missing.error.isEmpty());

  // The child would sleep five seconds, far beyond the 200 ms limit.
  auto slow = Process::run("/bin/sleep", {"5"}, 200);
  EXPECT_TRUE(slow.timed_out);
  EXPECT_FALSE(slow.ok());
}

TEST(Process, StartDetachedGivesPid) {
  const QString out = zvtest::temp_home() + "/detached";
  // With sh -c the first argument after the script becomes $0, so the path reaches the redirection
  // without being pasted into the script.
  const qint64 pid = Process::start_detached("/bin/sh", {"-c", "echo $$ > \"$0\"", out});
  ASSERT_GT(pid, 0);
  // The redirection creates the file empty before echo writes, so the wait is for content, not
  // existence.
  ASSERT_TRUE(zvtest::wait_until([&] { return QFile(out).size() > 0; }));
  EXPECT_EQ(Process::start_detached("/nonexistent/program", {}), -1);
}

TEST(Os, CommandLineSplitsAtFirstSeparator) {
  // The first "--" is dropped as the separator; the second belongs to the user arguments and is
  // kept.
  Os::set_command_line({"--world=a.json", "-v", "--", "--fps-log", "--", "x"});
  EXPECT_EQ(Os::cmdline_args(), (QStringList{"--world=a.json", "-v"}));
  EXPECT_EQ(Os::cmdline_user_args(), (QStringList{"--fps-log", "--", "x"}));
  EXPECT_EQ(Os::all_args(), (QStringList{"--world=a.json", "-v", "--fps-log", "--", "x"}));
  Os::set_command_line({"--host"});
  EXPECT_TRUE(Os::cmdline_user_args().isEmpty());
  Os::reset_command_line();
  EXPECT_FALSE(Os::executable_path().isEmpty());
  EXPECT_GT(Os::process_id(), 0);
  EXPECT_EQ(Os::name(), "Linux");
}

TEST(Os, OpenUrlAllowsOnlyWebAndFileUrls) {
  QList<QUrl> opened;
  Os::set_url_opener([&](const QUrl& u) { opened << u; return true; });
  struct Case { const char* url; bool allowed; };
  const Case cases[] = {
      {"https://example.org/a?b=c", true}, {"http://127.0.0.1:8080/", true},
      {"file:///tmp", true},               {"javascript:alert(1)", false},
      {"zolvar://play?code=1", false},     {"ftp://example.org/", false},
      {"/tmp/plain/path", false},          {"https://", false},
  };
  for (const Case& c : cases) {
    opened.clear();
    EXPECT_EQ(Os::open_url(QString(c.url)), c.allowed) << c.url;
    // Counting calls proves that a refused URL never reaches the opener, beyond the false return.
    EXPECT_EQ(opened.size(), c.allowed ? 1 : 0) << c.url;
  }
  // The opener holds a reference to the local list, so it must be removed before the list dies.
  Os::set_url_opener({});
}

TEST(Os, EnvironmentAndLocalAddresses) {
  Os::set_environment("ZV_TEST_VAR", "1");
  EXPECT_TRUE(Os::has_environment("ZV_TEST_VAR"));
  EXPECT_EQ(Os::get_environment("ZV_TEST_VAR"), "1");
  Os::unset_environment("ZV_TEST_VAR");
  EXPECT_FALSE(Os::has_environment("ZV_TEST_VAR"));
  EXPECT_TRUE(Os::local_addresses().contains("127.0.0.1"));
}

#include "engine/platform/upnp.h"

TEST(Upnp, CallsBeforeDiscoveryReportNoGateway) {
  engine::Upnp u;
  EXPECT_FALSE(u.has_gateway());
  EXPECT_EQ(u.add_port_mapping(4242, "Zolvar"), engine::Upnp::Result::NoGateway);
  EXPECT_EQ(u.delete_port_mapping(4242), engine::Upnp::Result::NoGateway);
  EXPECT_TRUE(u.query_external_address().isEmpty());
  EXPECT_FALSE(engine::Upnp::result_text(engine::Upnp::Result::InvalidGateway).isEmpty());
}
