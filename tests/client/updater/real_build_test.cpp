// A copy of the real Client, installed as zolvar-client, updates itself to a
// package signed with a throwaway key made by the signing tool and published
// on the local web service. The new build must run afterwards; one that does
// not start gives way to the old build again.

#include "support/web_service_process.h"
#include "updater_fixture.h"

#include <QDirIterator>
#include <QProcessEnvironment>

#include <sys/stat.h>

using namespace updtest;

namespace {

const QString VERSION = QStringLiteral("0.9 client-b203");

// The newest entry of the Client's log that says a start-up check ran into
// the update already made: written by whichever build started afterwards.
const QString AFTER_UPDATE = QStringLiteral("[update] update to 0.9 client-b203 already attempted");

int mode_of(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Entries with the Unix mode an archiver records, or none (made elsewhere).
bool write_moded_zip(const QString& path, const QList<ZipEntry>& entries, std::optional<int> mode) {
  if (!write_zip(path, entries)) return false;
  int code = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), 0, &code);
  if (!z) return false;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    const bool ok = mode ? zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, zip_uint32_t(0100000 | *mode) << 16) == 0
                         : zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_DOS, 0) == 0;
    if (!ok) return zip_discard(z), false;
  }
  return zip_close(z) == 0;
}

class RealBuild : public ::testing::Test {
protected:
  void SetUp() override {
    // No attempt file or log of an earlier update.
    QDir(engine::Paths::user_data()).removeRecursively();
    install = dir.filePath(QStringLiteral("install"));
    QDir().mkpath(install + QStringLiteral("/resources/misc"));
    program = install + QStringLiteral("/zolvar-client");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZV_CLIENT_EXE), program));
    old_bytes = read_all(program);
    // The throwaway key pair, as a publisher makes one.
    const QString key = dir.filePath(QStringLiteral("update.key"));
    ASSERT_EQ(tool({QStringLiteral("keygen"), key, install + QStringLiteral("/resources/misc/update_public_key.pem")}), 0);
    private_key = key;
  }

  void TearDown() override {
    // Whatever the apply script started from the install folder ends with the test.
    kill_started_from(install);
  }

  int tool(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(ZV_SIGN_UPDATE), args);
    if (!p.waitForFinished(20000)) return -1;
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    return p.exitCode();
  }

  // Signs and publishes the package whose zolvar-client has these bytes.
  void publish(const QByteArray& new_build, std::optional<int> mode) {
    const QString zip = dir.filePath(QStringLiteral("client-b203.zip"));
    ASSERT_TRUE(write_moded_zip(zip, {{QStringLiteral("zolvar-client"), new_build}}, mode));
    ASSERT_EQ(tool({QStringLiteral("sign"), private_key, zip, VERSION}), 0);
    int code = -1;
    const QString data = dir.filePath(QStringLiteral("web%1.sqlite").arg(++published));
    const QString out = zvtest::web_admin(QStringLiteral(ZV_WEB_STANDIN), data,
                                          {QStringLiteral("publish-update"), QStringLiteral("client"),
                                           QStringLiteral("linux"), VERSION, zip},
                                          {}, &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    server = std::make_unique<zvtest::WebServiceProcess>(QStringLiteral(ZV_WEB_STANDIN), data);
    ASSERT_TRUE(server->wait_for(QStringLiteral("\n")));
    ASSERT_GT(server->port(), 0);
  }

  // Runs the installed Client as a user would until it has quit for the update.
  void update_once() {
    QProcess client;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove(QStringLiteral("ZOLVAR_NO_UPDATE"));
    client.setProcessEnvironment(e);
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(program, {QStringLiteral("--client"), QStringLiteral("--no-ipc"),
                           QStringLiteral("--site=http://127.0.0.1:%1").arg(server->port())});
    ASSERT_TRUE(client.waitForStarted(5000));
    ASSERT_TRUE(client.waitForFinished(40000)) << client.readAll().toStdString();
    EXPECT_EQ(client.exitCode(), 0) << client.readAll().toStdString();
  }

  // A build started from the install folder got through its start-up.
  bool a_build_came_up() {
    return zvtest::wait_until(
        [] { return QString::fromUtf8(read_all(data_file(QStringLiteral("client.log")))).contains(AFTER_UPDATE); },
        40000);
  }

  // The apply script has let go: it watched the started build and cleared
  // the staging folder and its backup, whichever build it left running.
  bool script_done() {
    return zvtest::wait_until(
        [] {
          return !QFileInfo::exists(data_file(QStringLiteral("update/stage"))) &&
                 !QFileInfo::exists(data_file(QStringLiteral("update/backup")));
        },
        20000);
  }

  bool runs_from_install() const {
    QDirIterator procs(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (procs.hasNext()) {
      procs.next();
      if (QFileInfo(procs.filePath() + QStringLiteral("/exe")).symLinkTarget() == QFileInfo(program).canonicalFilePath())
        return true;
    }
    return false;
  }

  QString update_log() const {
    return QString::fromUtf8(read_all(data_file(QStringLiteral("update/update.log"))));
  }

  QTemporaryDir dir;
  QString install, program, private_key;
  QByteArray old_bytes;
  int published = 0;
  std::unique_ptr<zvtest::WebServiceProcess> server;
};

}  // namespace

TEST_F(RealBuild, TheUpdatedClientIsRunnableAndStarts) {
  // With the archive's modes and without them (an archive made on another
  // system): either way the installed program runs.
  for (const std::optional<int> mode : {std::optional<int>(0755), std::optional<int>()}) {
    SCOPED_TRACE(mode ? "modes kept by the archive" : "no modes in the archive");
    QDir(engine::Paths::user_data()).removeRecursively();
    QFile::remove(program);
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZV_CLIENT_EXE), program));
    // The new build: the same program with a mark of its own at the end.
    const QByteArray new_build = old_bytes + QByteArray("\nnew build b203\n");
    publish(new_build, mode);

    update_once();
    ASSERT_TRUE(a_build_came_up()) << update_log().toStdString();
    ASSERT_TRUE(script_done()) << update_log().toStdString();
    EXPECT_EQ(read_all(program), new_build);
    EXPECT_TRUE(mode_of(program) & 0100) << mode_of(program);
    EXPECT_TRUE(runs_from_install());
    EXPECT_FALSE(update_log().contains(QStringLiteral("did not start"))) << update_log().toStdString();
    TearDown();
    server.reset();
  }
}

TEST_F(RealBuild, ABuildThatDoesNotStartIsReplacedByTheOldOneAgain) {
  // Damaged in the making: the front of the program only.
  publish(old_bytes.left(64 * 1024), 0755);
  update_once();
  ASSERT_TRUE(a_build_came_up()) << update_log().toStdString();
  ASSERT_TRUE(script_done()) << update_log().toStdString();
  EXPECT_EQ(read_all(program), old_bytes);
  EXPECT_TRUE(mode_of(program) & 0100);
  EXPECT_TRUE(runs_from_install());
  EXPECT_TRUE(update_log().contains(QStringLiteral("update failed: the new build did not start"))) << update_log().toStdString();
}
