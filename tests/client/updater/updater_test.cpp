// The updaters' run against a loopback server: which starts ask at all, how a
// check ends, the download with its overlay, the platforms' paths, skipping,
// and the restart through the apply script.

#include "shell/crash_guard.h"
#include "updater_fixture.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QPushButton>

using namespace updtest;
using State = SelfUpdater::State;
using Reply = zvtest::HttpStandin::Reply;

namespace {

// Both versions are newer than the local builds that the expected log lines name, 0.7 client-b202
// and 0.3 editor-b181, so a manifest carrying one of them offers an update.
const QString NEW_CLIENT = QStringLiteral("0.9 client-b203");
const QString NEW_EDITOR = QStringLiteral("0.4 editor-b190");
// Compared whole with the path the server recorded, so the query with the platform is part of what
// the tests hold fixed.
const QByteArray CLIENT_CHECK = "/api/client/latest?platform=linux";
const QByteArray EDITOR_CHECK = "/api/editor/latest?platform=linux";

// Fields not set here keep the defaults of Reply; a test that needs a stalled or unannounced body
// sets those flags on the result afterwards.
Reply reply(int status, const QByteArray& body) {
  Reply r;
  r.status = status;
  r.body = body;
  return r;
}

// Reads back what recorder_script wrote. "a\nb\n" splits into "a", "b" and "", and the empty tail
// is dropped, which leaves one entry per argument. Empty arguments in the middle stay; an argument
// holding a line break would count as two.
QStringList lines_of(const QByteArray& text) {
  QStringList out = QString::fromUtf8(text).split(QLatin1Char('\n'));
  if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
  return out;
}

// Version requests get `versions` in turn (the last one again and again),
// every other request gets `package`.
class Updater : public UpdaterTest {
protected:
  // The base class sets up folders and keys first. The exit reason is static and outlives a single
  // test, so it is cleared here. The handler reads `versions` and `package` anew at each request,
  // which lets a test change them between runs without installing another handler.
  void SetUp() override {
    UpdaterTest::SetUp();
    CrashGuard::expected_exit_reason.clear();
    server.set_handler([this](const zvtest::HttpStandin::Request& r) {
      if (r.path.startsWith("/api/")) {
        // With no versions set, the check finds nothing to offer, which is enough for tests that
        // look just at whether a request was made.
        if (versions.isEmpty()) return reply(404, "{}");
        // The index is held at the last entry while the counter runs on. Two replies are given as
        // 0, 1, 1 and so on; a single one answers both version addresses. A test that swaps in a
        // list of several replies must set the counter back to 0, or it starts past the first.
        return versions.value(std::min<int>(versions_answered++, int(versions.size()) - 1));
      }
      return package;
    });
  }

  // A signed package holding `entries`, padded so that it is never "empty".
  QByteArray package_bytes(QList<ZipEntry> entries, const QString& version,
                           const QByteArray& private_pem = test_keys().private_pem) {
    // The updater treats a download below 1,024 bytes as empty. Entries are stored uncompressed,
    // so these 2,048 bytes alone lift even a package with a one-byte program over that limit.
    entries.append({QStringLiteral("padding.dat"), QByteArray(2048, 'p')});
    const QString zip = path(QStringLiteral("made.zip"));
    // An ASSERT cannot be used in a function that returns a value, so a failed signing is noted
    // and the run goes on. The same made.zip is written anew at each call, hence its bytes are
    // read at once.
    EXPECT_TRUE(signed_zip(zip, entries, version, private_pem));
    return read_all(zip);
  }

  // The client's folder; the Studio works under update_editor instead.
  QString stage() const { return data_file(QStringLiteral("update/stage")); }
  // Lists files at any depth, hidden ones too, but no directories. A missing stage folder gives an
  // empty list just as a folder without files does.
  QStringList staged_files() const {
    QStringList out;
    QDirIterator it(stage(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    return out;
  }
  // The record of the last update tried, as version and Windows package size joined by a bar, for
  // example "0.9 client-b203|1234".
  QString attempt() const { return QString::fromUtf8(read_all(data_file(QStringLiteral("update/attempt.txt")))); }

  // Waits for content, not for existence: the shell creates the file when it opens the
  // redirection, before printf has written to it. A new QFileInfo is made at each look because one
  // object may keep an old size.
  bool waits_for_file(const QString& file, int ms = 10000) {
    return zvtest::wait_until([&] { return QFileInfo(file).size() > 0; }, ms);
  }

  // Fixture members rather than handler captures by value, so that assigning to them in a test
  // takes effect from the next request on.
  QList<Reply> versions;
  int versions_answered = 0;
  // Unless a test sets a package, a download that does begin ends in a 404 and so in
  // State::FAILED.
  Reply package = reply(404, "{}");
};

}  // namespace

// Each row starts one updater with its own arguments, variables and session, then looks at whether
// the server was asked. The rows share the server, so requests are counted from where the row
// began.
TEST_F(Updater, StartTestsDecideWhetherTheVersionIsAsked) {
  enum Face { CLIENT, EDITOR };
  struct Case {
    const char* what;
    Face face;
    QStringList args;
    QHash<QString, QString> env;
    bool with_session;
    QByteArray first_request;  // empty: nothing is asked
  };
  const QHash<QString, QString> none;
  // Reaches the updater through the lookup function in its environment; the real process variable
  // is unset in SetUp. The row with the value 0 still expects a request, so the variable being
  // present is not enough to stop the check.
  const QHash<QString, QString> no_update{{QStringLiteral("ZOLVAR_NO_UPDATE"), QStringLiteral("1")}};
  const Case cases[] = {
      {"client in client mode", CLIENT, {"--client"}, none, true, CLIENT_CHECK},
      {"client with --no-update", CLIENT, {"--client", "--no-update"}, none, true, {}},
      {"client with ZOLVAR_NO_UPDATE=1", CLIENT, {"--client"}, no_update, true, {}},
      {"client with ZOLVAR_NO_UPDATE=0", CLIENT, {"--client"}, {{"ZOLVAR_NO_UPDATE", "0"}}, true, CLIENT_CHECK},
      {"client outside client mode", CLIENT, {}, none, true, {}},
      {"client without a session", CLIENT, {"--client"}, none, false, {}},
      {"studio outside client mode", EDITOR, {}, none, true, EDITOR_CHECK},
      {"studio in client mode", EDITOR, {"--client"}, none, true, {}},
      {"studio with --no-update", EDITOR, {"--no-update"}, none, true, {}},
      {"studio with ZOLVAR_NO_UPDATE=1", EDITOR, {}, no_update, true, {}},
      {"studio without a session asks its built-in address", EDITOR, {}, none, false, EDITOR_CHECK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The updater goes before the session because it holds a pointer to it. start_session would
    // otherwise replace the session under a living updater.
    updater.reset();
    session.reset();
    const qsizetype before = server.requests().size();
    // Must be in place before the updater starts, as the lookup function reads this member at the
    // time it is called.
    env = c.env;
    // Created ahead of the updater so that it is listening when the check line is printed.
    ConsoleLines console;
    if (c.with_session) start_session(c.args);
    if (c.face == CLIENT) {
      start_updater<ClientUpdater>(environment(c.args), c.with_session);
    } else {
      start_updater<EditorUpdater>(environment(c.args), c.with_session);
    }
    if (c.first_request.isEmpty()) {
      // There is no event to wait for when nothing should happen, so a fixed number of frames
      // gives a scheduled check its chance to run. The state alone would not do: NOT_ACTING is
      // also where an updater stands before its check.
      zvtest::pump_frames(20);
      EXPECT_EQ(server.requests().size(), before);
      EXPECT_EQ(updater->state(), State::NOT_ACTING);
      continue;
    }
    ASSERT_TRUE(checked());
    ASSERT_GT(server.requests().size(), before);
    // `before` is the count when the row began, and so the index of the row's first request.
    const auto& asked = server.requests()[before];
    EXPECT_EQ(asked.path, c.first_request);
    EXPECT_EQ(asked.headers.value("accept"), QByteArray("application/json"));
    if (c.face == EDITOR) {
      // The Studio's lines also go to the console.
      EXPECT_TRUE(console.has(QStringLiteral("[editor-update] check ") + site() + QString::fromUtf8(EDITOR_CHECK) +
                              QStringLiteral(" current=0.3 editor-b181")));
    }
  }
}

// Whatever ends the check, the user sees no overlay and the state becomes NO_UPDATE; the reason is
// told in the log alone. The rows also show when the second address is asked: after an error
// status such as 404 or 500, but not after a 200 with a body that cannot be used.
TEST_F(Updater, EveryEndOfTheCheckIsSilent) {
  // This and the next two name a newer build but give no usable package for Linux: the files are a
  // list, the platform is absent, or the address is blank.
  const QByteArray newer_no_files = R"({"version": "0.9 client-b203", "files": []})";
  const QByteArray newer_other_platform =
      R"({"version": "0.9 client-b203", "files": {"windows": {"url": "/w.zip", "size": 1}}})";
  const QByteArray newer_blank_url =
      R"({"version": "0.9 client-b203", "files": {"linux": {"url": "  ", "size": 1}}})";
  struct Case {
    const char* what;
    QList<Reply> versions;
    QStringList expected_paths;
    QString log_line;
    // True where a remote version was read and found not newer, since the recorded attempt is then
    // settled. A failed request, a blank version or a newer build without a package leaves the
    // record alone.
    bool attempt_deleted = false;
  };
  const QString latest = QString::fromUtf8(CLIENT_CHECK);
  const QString second = QStringLiteral("/api/client/version?platform=linux");
  const Case cases[] = {
      {"404 then an older build",
       {reply(404, "{}"), reply(200, manifest(QStringLiteral("0.8 client-b150"), QStringLiteral("/p.zip")))},
       {latest, second},
       QStringLiteral("[update] remote=0.8 client-b150 local=0.7 client-b202"),
       true},
      {"a build without a number", {reply(200, manifest(QStringLiteral("beta"), QStringLiteral("/p.zip")))}, {latest},
       QStringLiteral("[update] remote=beta local=0.7 client-b202"), true},
      {"both addresses fail", {reply(500, "{}")}, {latest, second},
       QStringLiteral("[update] version response result=0 code=500"), false},
      {"not JSON", {reply(200, "<html>")}, {latest}, QStringLiteral("version response result=0 code=200"), false},
      {"a blank version", {reply(200, manifest(QStringLiteral("  "), QStringLiteral("/p.zip")))}, {latest},
       QStringLiteral("[update] remote= local="), false},
      {"files not an object", {reply(200, newer_no_files)}, {latest}, QStringLiteral("remote=0.9 client-b203"), false},
      {"no entry for this platform", {reply(200, newer_other_platform)}, {latest}, QStringLiteral("remote=0.9"), false},
      {"a blank package address", {reply(200, newer_blank_url)}, {latest}, QStringLiteral("remote=0.9"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    updater.reset();
    session.reset();
    // Empties the log along with the rest, so that the line looked for below must come from this
    // row.
    QDir(engine::Paths::user_data()).removeRecursively();
    versions = c.versions;
    versions_answered = 0;
    QDir().mkpath(data_file(QStringLiteral("update")));
    // Planted in every row, so that deleting the record can be told from there having been none.
    write_all(data_file(QStringLiteral("update/attempt.txt")), "0.9 client-b203|1234");
    const qsizetype before = server.requests().size();
    start_client();
    ASSERT_TRUE(checked());
    // A few frames past the end of the check, in which a late overlay or another request would
    // show itself.
    zvtest::pump_frames(5);
    EXPECT_EQ(updater->state(), State::NO_UPDATE);
    EXPECT_EQ(updater->overlay(), nullptr);
    QStringList paths = request_paths().mid(before);
    EXPECT_EQ(paths, c.expected_paths);
    EXPECT_TRUE(client_log().contains(c.log_line)) << client_log().toStdString();
    EXPECT_EQ(QFile::exists(data_file(QStringLiteral("update/attempt.txt"))), !c.attempt_deleted);
  }
}

// A request refused before it is sent differs from one answered with an error: it ends the check
// at once and the second address is not tried. The single "check" line in the log is the proof, as
// the server sees nothing in either case.
TEST_F(Updater, ARequestThatCannotStartGetsNoSecondTry) {
  for (const QString& bad_site : {QStringLiteral("ftp://127.0.0.1"), QString()}) {
    SCOPED_TRACE(bad_site.toStdString());
    updater.reset();
    session.reset();
    QFile::remove(data_file(QStringLiteral("client.log")));
    start_client();
    // The check waits for a frame, and none has run since start_client, so the address can still
    // be changed here. The frames run by checked() then use the bad one.
    session->session->site_url = bad_site;
    ASSERT_TRUE(checked());
    EXPECT_EQ(updater->state(), State::NO_UPDATE);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(client_log().contains(QStringLiteral("[update] request error 2\n"))) << client_log().toStdString();
    EXPECT_EQ(client_log().count(QStringLiteral("[update] check ")), 1);
  }

  // The Studio's check ends before any request when it has no address at all.
  ConsoleLines console;
  updater.reset();
  // Built by hand because start_updater would pass the server's address. As there, the environment
  // is set before the node joins the tree, since joining starts it.
  auto* studio = new EditorUpdater(nullptr, QStringLiteral("  "));
  studio->set_environment(environment({}));
  updater.reset(studio);
  zvtest::tree().root()->add_child(studio);
  ASSERT_TRUE(checked());
  EXPECT_EQ(updater->state(), State::NO_UPDATE);
  EXPECT_FALSE(console.has(QStringLiteral("[editor-update]")));
}

// The guard compares the offered version and size with the recorded attempt and stops before the
// download when both match and the local build has not moved on.
TEST_F(Updater, TheAttemptGuardHoldsUntilVersionOrWindowsSizeChanges) {
  QDir().mkpath(data_file(QStringLiteral("update")));
  // The space in front and the line break at the end must not matter: the record is trimmed before
  // it is compared.
  write_all(data_file(QStringLiteral("update/attempt.txt")), " 0.9 client-b203|1234\n");
  versions = {reply(200, manifest(NEW_CLIENT, QStringLiteral("/downloads/p.zip"), QStringLiteral("1234")))};
  start_client();
  ASSERT_TRUE(checked());
  zvtest::pump_frames(5);
  EXPECT_EQ(updater->state(), State::NO_UPDATE);
  EXPECT_EQ(updater->overlay(), nullptr);
  EXPECT_EQ(request_paths(), QStringList{QString::fromUtf8(CLIENT_CHECK)});
  EXPECT_TRUE(client_log().contains(QStringLiteral(
      "[update] update to 0.9 client-b203 already attempted, local build is still 0.7 client-b202; skipping to avoid a loop\n")));

  // Another Windows size is another update.
  updater.reset();
  session.reset();
  // One byte more, 1235 against the recorded 1234, makes the record differ though the version is
  // the same. The size is the Windows one even on Linux, where the manifest's own size stays at
  // 99.
  versions = {reply(200, manifest(NEW_CLIENT, QStringLiteral("/downloads/p.zip"), QStringLiteral("1235")))};
  versions_answered = 0;
  start_client();
  // No package was set, so the download gets the default 404. Failing here means the guard let the
  // update through.
  ASSERT_TRUE(reaches(State::FAILED));
  EXPECT_TRUE(request_paths().contains(QStringLiteral("/downloads/p.zip")));
}

// Once a download has begun, failures are shown to the user. Whatever the cause, nothing may be
// left staged, no script written, no attempt recorded and the program not told to quit.
TEST_F(Updater, FailuresAfterTheDownloadBeganShowOnTheOverlay) {
  struct Case {
    const char* what;
    // A function, so that the signed packages are made when their row runs and not while the table
    // is being built.
    std::function<Reply()> package;
    QString message;
  };
  // Returns a maker of replies, not a reply. The two rows using it sit on either side of the
  // limit: 1,023 bytes count as empty, 1,024 are tried as an archive and fail there.
  const auto bytes = [](int n) { return [n] { return reply(200, QByteArray(n, 'z')); }; };
  const Case cases[] = {
      {"not found", [] { return reply(404, "gone"); }, QStringLiteral("The update download failed (HTTP 404).")},
      {"1,023 bytes", bytes(1023), QStringLiteral("The downloaded update archive is empty.")},
      {"1,024 bytes go on to the archive", bytes(1024), QStringLiteral("Could not open the update archive.")},
      {"another publisher's signature",
       [this] { return reply(200, package_bytes({{"ZolvarClient.x86_64", "x"}}, NEW_CLIENT, other_keys().private_pem)); },
       QStringLiteral("The update failed verification.")},
      {"signed for another version",
       [this] { return reply(200, package_bytes({{"ZolvarClient.x86_64", "x"}}, QStringLiteral("0.9 client-b204"))); },
       QStringLiteral("The update failed verification.")},
      {"not signed",
       [this] {
         // A valid archive, padded past the size limit, so that the missing signature is the one
         // thing left to refuse.
         write_zip(path(QStringLiteral("plain.zip")), {{"ZolvarClient.x86_64", "x"}, {"pad", QByteArray(2048, 'p')}});
         return reply(200, read_all(path(QStringLiteral("plain.zip"))));
       },
       QStringLiteral("The update failed verification.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    updater.reset();
    session.reset();
    // The answer counter is not reset here and need not be: with one reply in the list the index
    // is held at 0.
    versions = {reply(200, manifest(NEW_CLIENT, QStringLiteral("/downloads/p.zip")))};
    package = c.package();
    start_client();
    ASSERT_TRUE(reaches(State::FAILED));
    UpdateOverlay* o = updater->overlay();
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->is_shown());
    EXPECT_EQ(o->title(), QStringLiteral("Zolvar Client update"));
    EXPECT_EQ(o->status(), c.message);
    EXPECT_EQ(o->progress(), 0);
    EXPECT_EQ(o->button_text(), QStringLiteral("Continue without updating"));
    EXPECT_TRUE(client_log().contains(QStringLiteral("[update] failed: ") + c.message));
    EXPECT_TRUE(staged_files().isEmpty());
    EXPECT_FALSE(QFile::exists(data_file(QStringLiteral("update/apply_update.sh"))));
    // With no record the guard has nothing to match, so the next start may try the same update
    // again.
    EXPECT_FALSE(QFile::exists(data_file(QStringLiteral("update/attempt.txt"))));
    EXPECT_EQ(quits, 0);

    // From now on the button only closes the overlay.
    o->button()->click();
    EXPECT_FALSE(o->is_shown());
    EXPECT_EQ(updater->state(), State::CLOSED);
  }
}

// Follows a good package all the way: check, download, verification, unpacking, the script, and
// the new program started by it. The "program" is a recorder script, so its arguments can be read
// back after the restart.
TEST_F(Updater, ASignedPackageIsAppliedAndTheProgramRestarts) {
  enum Face { CLIENT, EDITOR };
  struct Case {
    const char* what;
    Face face;
    QString version;
    QString program;  // the new build's executable, which the script starts
    QStringList args;
    // The repeated --client is passed on once. The world argument holds a space and a single
    // quote, which must come through the shell script unchanged and as one argument.
    QStringList forwarded;
    QString update_dir;
    QString exit_reason;
    // An address with a host is used as it is; one that is just a path gets the site in front, as
    // the expected download line shows.
    bool absolute_url;
  };
  const Case cases[] = {
      {"client", CLIENT, NEW_CLIENT, QStringLiteral("ZolvarClient.x86_64"),
       {"--client", "--world=it's here.zvproj", "--client"}, {"--client", "--world=it's here.zvproj"},
       QStringLiteral("update"),
       QStringLiteral("client ZIP update"), false},
      {"studio", EDITOR, NEW_EDITOR, QStringLiteral("Zolvar.x86_64"), {"--world=a.zvproj"}, {"--world=a.zvproj"},
       QStringLiteral("update_editor"), QStringLiteral("editor ZIP update"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    updater.reset();
    session.reset();
    quits = 0;
    const qsizetype before = server.requests().size();
    // Numbered by the row's place in the table, args-0.txt and args-1.txt, so that the second row
    // cannot be satisfied by the file of the first.
    const QString args_file = path(QStringLiteral("args-%1.txt").arg(int(&c - cases)));
    const QString package_path = c.absolute_url ? site() + QStringLiteral("/files/p.zip") : QStringLiteral("/downloads/p.zip");
    versions = {reply(200, manifest(c.version, package_path))};
    versions_answered = 0;
    package = reply(200, package_bytes({{c.program, recorder_script(args_file)}, {"resources/new.txt", "new"}}, c.version));
    start_session(c.args);
    // Gives the session a token to send; without one, the later look for a missing authorization
    // header would prove nothing.
    session->session->token = QStringLiteral("secret-token");
    if (c.face == CLIENT) {
      start_updater<ClientUpdater>(environment(c.args));
    } else {
      start_updater<EditorUpdater>(environment(c.args));
    }
    ASSERT_TRUE(reaches(State::QUITTING));
    // The environment's quit is a counter, so the test lives on, and exactly one call is expected.
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(CrashGuard::expected_exit_reason, c.exit_reason);
    EXPECT_EQ(updater->overlay()->status(), QStringLiteral("Restarting with the new version…"));
    EXPECT_EQ(updater->overlay()->progress(), 100);
    const QString url = c.absolute_url ? package_path : site() + package_path;
    const QString prefix = c.face == CLIENT ? QStringLiteral("[update] ") : QStringLiteral("[editor-update] ");
    EXPECT_TRUE(client_log().contains(prefix + QStringLiteral("download ") + url + QStringLiteral(" -> ") + c.version));
    if (c.face == CLIENT) {
      // The size comes from the default of manifest(), 1234, which is the Windows entry and not
      // the Linux size of 99.
      EXPECT_EQ(attempt(), NEW_CLIENT + QStringLiteral("|1234"));
    }

    // The package request: its own Accept header, and no sign-in token on any request.
    const auto requests = server.requests().mid(before);
    // One version request, then one for the package. ASSERT is needed because the next line
    // indexes the second.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].headers.value("accept"), QByteArray("application/zip"));
    for (const auto& r : requests) EXPECT_FALSE(r.headers.contains("authorization")) << r.path.constData();

    // The apply script puts the build in place and starts it with the forwarded arguments.
    ASSERT_TRUE(waits_for_file(args_file));
    EXPECT_EQ(lines_of(read_all(args_file)), c.forwarded);
    EXPECT_EQ(read_all(install + QStringLiteral("/resources/new.txt")), QByteArray("new"));
    // Hides the fixture's temporary folder of the same name for the rest of this pass.
    const QString dir = data_file(c.update_dir);
    // The script runs on its own after starting the program, so the stage may still be there for a
    // moment once the arguments have been written.
    EXPECT_TRUE(zvtest::wait_until([&] { return !QFileInfo::exists(dir + QStringLiteral("/stage")); }));
    EXPECT_FALSE(QFile::exists(install + QStringLiteral("/") + UpdateSignature::ENTRY_NAME));
  }
}

// The platform is a setting of the environment, so the Windows and macOS paths can be followed on
// Linux up to the point where the installer or helper would start. The failure message then tells
// which path was taken.
TEST_F(Updater, InstallerAndMacOSPaths) {
  enum Face { CLIENT, EDITOR };
  struct Case {
    const char* what;
    Face face;
    UpdateScripts::Platform platform;
    // Just a path for the updater to judge; no file is made there. The Studio row is in capitals
    // to show that the folder name is matched without regard to case.
    QString executable;  // below the test folder
    QByteArray manifest;
    QByteArray expected_package;  // empty: no download
    QString message;
  };
  // Offers a ZIP for Windows too, yet the client under Program Files must fetch the installer
  // instead.
  const QByteArray with_files = manifest(NEW_CLIENT, QStringLiteral("/downloads/p.zip"));
  // Without files the client offers nothing, while the Studio row with a like manifest still goes
  // to the installer.
  const QByteArray without_files = R"({"version": "0.9 client-b203"})";
  const QByteArray editor_without_files = R"({"version": "0.4 editor-b190"})";
  const QString msi_failure = QStringLiteral("Could not start the MSI installer. Install ZolvarSetup.msi manually.");
  const Case cases[] = {
      {"client under Program Files", CLIENT, UpdateScripts::Platform::WINDOWS,
       QStringLiteral("C/Program Files/Zolvar/ZolvarClient.exe"), with_files, "/downloads/ZolvarSetup.msi", msi_failure},
      {"client under Program Files, no files", CLIENT, UpdateScripts::Platform::WINDOWS,
       QStringLiteral("C/Program Files/Zolvar/ZolvarClient.exe"), without_files, {}, {}},
      {"studio under program files, no files", EDITOR, UpdateScripts::Platform::WINDOWS,
       QStringLiteral("C/PROGRAM FILES (x86)/Zolvar/Zolvar.exe"), editor_without_files, "/downloads/ZolvarSetup.msi",
       msi_failure},
      {"a macOS package without a bundle", CLIENT, UpdateScripts::Platform::MACOS,
       QStringLiteral("Zolvar.app/Contents/MacOS/Zolvar"),
       R"({"version": "0.9 client-b203", "files": {"macos": {"url": "/downloads/m.zip"}}})", "/downloads/m.zip",
       QStringLiteral("Could not start the update helper. Close the client and run it again.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    updater.reset();
    session.reset();
    const qsizetype before = server.requests().size();
    versions = {reply(200, c.manifest)};
    versions_answered = 0;
    package = c.platform == UpdateScripts::Platform::MACOS
                  ? reply(200, package_bytes({{"Zolvar", "not a bundle"}}, NEW_CLIENT))
                  : reply(200, QByteArray(4096, 'm'));
    UpdateEnvironment e = environment();
    e.platform = c.platform;
    e.executable_path = path(c.executable);
    if (c.face == CLIENT) {
      start_session({QStringLiteral("--client")});
      start_updater<ClientUpdater>(std::move(e));
    } else {
      start_session({});
      start_updater<EditorUpdater>(std::move(e));
    }
    if (c.expected_package.isEmpty()) {
      ASSERT_TRUE(checked());
      zvtest::pump_frames(5);
      EXPECT_EQ(updater->state(), State::NO_UPDATE);
      // The version request alone: the check ended and no installer was asked for.
      EXPECT_EQ(server.requests().size(), before + 1);
      continue;
    }
    ASSERT_TRUE(reaches(State::FAILED));
    ASSERT_EQ(server.requests().size(), before + 2);
    EXPECT_EQ(server.requests()[before + 1].path, c.expected_package);
    EXPECT_EQ(updater->overlay()->status(), c.message);
    EXPECT_EQ(quits, 0);
  }
}

TEST_F(Updater, SkipWhileDownloadingCancelsIt) {
  struct Case {
    const char* what;
    bool announced;
    // The body holds 2 MiB. With an announced total of 4 the overlay can show 2 / 4 MB and 50
    // percent; with no total it shows the received amount and the progress stays at 0.
    QString detail;
    int progress;
  };
  const Case cases[] = {
      {"announced length", true, QStringLiteral("2 / 4 MB"), 50},
      {"no announced length", false, QStringLiteral("2 MB"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    updater.reset();
    session.reset();
    versions = {reply(200, manifest(NEW_CLIENT, QStringLiteral("/downloads/p.zip")))};
    versions_answered = 0;
    // Two MiB arrive, then the server keeps the connection open and silent.
    package = reply(200, QByteArray(2 * 1048576, 'd'));
    package.truncated = true;
    package.unannounced = !c.announced;
    start_client();
    ASSERT_TRUE(reaches(State::DOWNLOADING));
    UpdateOverlay* o = updater->overlay();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->status(), QStringLiteral("Downloading update 0.9 client-b203…"));
    EXPECT_EQ(o->button_text(), QStringLiteral("Skip update"));
    // Without focus the button cannot be pressed by a key meant for something else, such as the
    // space bar.
    EXPECT_EQ(o->button()->focusPolicy(), Qt::NoFocus);
    // Both MiB must have arrived before the click, or the detail and progress checked around it
    // would depend on timing.
    ASSERT_TRUE(zvtest::wait_until([&] { return o->detail() == c.detail; })) << o->detail().toStdString();
    EXPECT_EQ(o->progress(), c.progress);

    o->button()->click();
    zvtest::pump_frames(10);
    EXPECT_EQ(updater->state(), State::FAILED);
    EXPECT_EQ(o->status(), QStringLiteral("Update skipped. The old client will be used."));
    // Skipping changes the status and the button but leaves the last byte count standing.
    EXPECT_EQ(o->detail(), c.detail);
    EXPECT_EQ(o->button_text(), QStringLiteral("Continue without updating"));
    // The part already received is removed along with the cancelled request.
    EXPECT_FALSE(QFile::exists(updater->package_path()));
    EXPECT_EQ(quits, 0);
  }
}

// The click falls between the end of the download and the frame that unpacks. The skip must hold
// when that frame comes.
TEST_F(Updater, SkipWhileUnpackingStartsNoScript) {
  versions = {reply(200, manifest(NEW_CLIENT, QStringLiteral("/downloads/p.zip")))};
  package = reply(200, package_bytes({{"ZolvarClient.x86_64", "x"}}, NEW_CLIENT));
  start_client();
  // Up to the download's end, without the frame that the unpacking waits for:
  // only the scheduled check needs one.
  QElapsedTimer t;
  t.start();
  // Drives the updater by hand instead of with reaches(), which runs a frame at each look and
  // could carry it past UNPACKING. Network events are enough while checking and downloading. After
  // five seconds the loop gives up and the ASSERT below reports the state.
  while (t.elapsed() < 5000) {
    const State s = updater->state();
    if (s == State::NOT_ACTING) {
      zvtest::pump_frames(1);
    } else if (s == State::CHECKING_FIRST || s == State::DOWNLOADING) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } else {
      break;
    }
  }
  ASSERT_EQ(updater->state(), State::UNPACKING);
  EXPECT_EQ(updater->overlay()->status(), QStringLiteral("Unpacking update…"));
  updater->overlay()->button()->click();
  // Gives the pending unpacking its frames; they must leave the stage empty and write no script.
  zvtest::pump_frames(10);
  EXPECT_EQ(updater->state(), State::FAILED);
  EXPECT_EQ(updater->overlay()->status(), QStringLiteral("Update skipped. The old client will be used."));
  EXPECT_TRUE(staged_files().isEmpty());
  EXPECT_FALSE(QFile::exists(data_file(QStringLiteral("update/apply_update.sh"))));
  EXPECT_EQ(quits, 0);
}

// A client started straight from its binary hands over to the wrapper beside it and quits. Either
// marker, the variable or the --zv-wrapper argument, stops this, as do a missing wrapper and a
// start outside client mode.
TEST_F(Updater, LinuxWrapperRelaunch) {
  struct Case {
    const char* what;
    QStringList args;
    QHash<QString, QString> env;
    bool wrapper_present;
    bool relaunched;
  };
  const Case cases[] = {
      {"no marker", {"--client", "--world=a.zvproj"}, {}, true, true},
      {"launched by the wrapper", {"--client"}, {{"ZOLVAR_B27_LAUNCHER", "1"}}, true, false},
      {"relaunched already", {"--client", "--zv-wrapper=1"}, {}, true, false},
      {"no wrapper beside it", {"--client"}, {}, false, false},
      {"outside client mode", {}, {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    updater.reset();
    session.reset();
    quits = 0;
    // Left set by the first row, which does relaunch, so it is cleared before each start.
    CrashGuard::expected_exit_reason.clear();
    const QString args_file = path(QStringLiteral("wrapper-args-%1.txt").arg(int(&c - cases)));
    const QString wrapper = install + QStringLiteral("/Zolvar.x86_64");
    // The install folder is shared by the rows; without this the row with no wrapper would find
    // the one written before it.
    QFile::remove(wrapper);
    // Not executable yet: the relaunch makes it so.
    if (c.wrapper_present) write_all(wrapper, recorder_script(args_file));
    env = c.env;
    const qsizetype before = server.requests().size();
    ConsoleLines console;
    start_session(c.args);
    UpdateEnvironment e = environment(c.args);
    // The name differs from the wrapper's, and both lie in the install folder, which is where the
    // wrapper is looked for.
    e.executable_path = install + QStringLiteral("/Zolvar.bin");
    start_updater<ClientUpdater>(std::move(e));
    zvtest::pump_frames(10);
    if (c.relaunched) {
      EXPECT_EQ(quits, 1);
      EXPECT_EQ(CrashGuard::expected_exit_reason, QStringLiteral("Linux wrapper relaunch"));
      EXPECT_TRUE(console.has(QStringLiteral("🎮 Relaunching through the Linux wrapper: ") + wrapper));
      // The relaunch takes the place of the update check, so this process asks the server nothing.
      EXPECT_EQ(server.requests().size(), before);
      ASSERT_TRUE(waits_for_file(args_file));
      // The arguments go on in their order with the marker added last. The relaunched program sees
      // it and does not relaunch again, as the third row shows.
      EXPECT_EQ(lines_of(read_all(args_file)), c.args + QStringList{QStringLiteral("--zv-wrapper=1")});
    } else {
      EXPECT_EQ(quits, 0);
      EXPECT_FALSE(console.has(QStringLiteral("Relaunching")));
      EXPECT_FALSE(QFile::exists(args_file));
    }
  }
}
