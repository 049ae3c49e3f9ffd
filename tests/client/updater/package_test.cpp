/*
 * Builds small signed zip packages, unpacks them into a staging folder and compares the outcome
 * with the files found on disk. Most tests sign an archive, may alter the finished file, and then
 * unpack it against an expected version, a running version and a public key. Archives refused on
 * opening or verification must leave staging empty, while a write failure may come after some
 * files are out. The last test works on the signer alone and reads the signature back without
 * unpacking.
 */
#include "client/update_package.h"
#include "engine/platform/zip_reader.h"
#include "updater_fixture.h"

#include <QDirIterator>

using namespace updtest;

namespace {

const QString VERSION = QStringLiteral("0.9 client-b203");
// Lies below VERSION, so a default unpack() passes the check for a newer build and a refusal in
// another test has its own cause.
const QString RUNNING = QStringLiteral("0.7 client-b202");

class Package : public ::testing::Test {
protected:
  QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
  QString stage() const { return path(QStringLiteral("stage")); }
  // The defaults describe a package that is accepted, so a test passes only the argument it wants
  // to be wrong.
  UpdatePackage::Result unpack(const QString& package, const QString& version = VERSION,
                               const QByteArray& key = test_keys().public_pem) {
    return UpdatePackage::unpack(package, stage(), {version, RUNNING, key});
  }
  // Paths relative to staging, where the + 1 drops the slash: stage/sub/win.txt becomes
  // sub/win.txt. Hidden files count too, so a stray one is noticed. Sorting is needed because the
  // iterator promises no order, and a missing staging folder gives an empty list.
  QStringList staged_files() const {
    QStringList out;
    QDirIterator it(stage(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next().mid(stage().size() + 1);
    out.sort();
    return out;
  }
  QTemporaryDir dir;
};

const QList<ZipEntry> BUILD{{"zolvar-client", "new program"}, {"resources/misc/readme.txt", "hello"}};

}  // namespace

TEST_F(Package, UnsafeNamesAndFoldersArePassedOverAndTheRestUnpacked) {
  const QString zip = path("pkg.zip");
  // The signature covers these odd names as well, so verification passes and what is left out is
  // left out for its name alone.
  ASSERT_TRUE(signed_zip(zip,
                         {{"../x", "up"},
                          {"/x", "root"},
                          {"a..b/c", "dots"},
                          {"C:/evil.txt", "drive"},
                          {"folder/", ""},
                          {"sub\\win.txt", "backslashes"},
                          {"zolvar-client", "program"},
                          {"deep/er/file.bin", QByteArray(3000, 'q')}},
                         VERSION));
  const UpdatePackage::Result r = unpack(zip);
  ASSERT_TRUE(r.ok()) << r.reason.toStdString();
  // Three of eight: the backslash name, the program and the nested file. The name a..b/c is passed
  // over although its dots are not a parent step, and a folder entry is neither counted nor
  // created.
  EXPECT_EQ(r.files, 3);
  EXPECT_EQ(staged_files(), (QStringList{"deep/er/file.bin", "sub/win.txt", "zolvar-client"}));
  EXPECT_EQ(read_all(stage() + "/sub/win.txt"), QByteArray("backslashes"));
  // Nothing escaped the staging folder, and the signature is not part of the build.
  EXPECT_FALSE(QFile::exists(path("x")));
  EXPECT_FALSE(QFile::exists(stage() + "/" + UpdateSignature::ENTRY_NAME));
  EXPECT_FALSE(QFileInfo::exists(stage() + "/folder"));
}

TEST_F(Package, AnyChangeAfterSigningFailsBeforeAnythingIsWritten) {
  // A row states only where it departs from the defaults: right version, right key, verification
  // failure.
  struct Case {
    const char* what;
    std::function<void(const QString&)> spoil;
    QString expected_version = VERSION;
    QByteArray key = test_keys().public_pem;
    UpdatePackage::Outcome outcome = UpdatePackage::Outcome::FAILED_VERIFICATION;
  };
  // Returns a spoiler that runs later, in the loop, so the entries are captured by value.
  const auto rezip = [](QList<ZipEntry> entries) {
    return [entries](const QString& zip) {
      // Keep the original signature entry, change the rest.
      engine::ZipReader r;
      r.open(zip);
      // The signature has to be in memory before write_zip replaces the archive at the same path.
      // It is genuine, but made for other contents.
      const QByteArray sig = r.read_file(UpdateSignature::ENTRY_NAME);
      r.close();
      QList<ZipEntry> all = entries;
      all.append({UpdateSignature::ENTRY_NAME, sig});
      write_zip(zip, all);
    };
  };
  const auto nothing = [](const QString&) {};
  std::vector<Case> cases;
  cases.push_back({"a changed byte", rezip({{"zolvar-client", "new progran"}, BUILD[1]})});
  cases.push_back({"an added entry", rezip({BUILD[0], BUILD[1], {"extra", "x"}})});
  cases.push_back({"a renamed entry", rezip({{"zolvar-clienT", "new program"}, BUILD[1]})});
  cases.push_back({"damaged bytes (CRC)", [](const QString& zip) {
                     QByteArray bytes = read_all(zip);
                     // Needs the entry's text to stand literally in the archive. Offset 4 is the
                     // p, giving "new Xrogram" under the checksum recorded for the old text.
                     const int at = bytes.indexOf("new program");
                     bytes[at + 4] = 'X';
                     write_all(zip, bytes);
                   }});
  cases.push_back({"another publisher's key", nothing, VERSION, other_keys().public_pem});
  cases.push_back({"no key at all", nothing, VERSION, QByteArray()});
  // b204 is also above the running b202, so the mismatch with the signed b203 is the cause, not
  // the age of the build.
  cases.push_back({"signed for another version", nothing, QStringLiteral("0.9 client-b204")});
  cases.push_back({"no signature", [](const QString& zip) { write_zip(zip, BUILD); }});
  // Two entries of one name: written under a stand-in name, then renamed in the bytes.
  const auto twice = [](const QString& name) {
    return [name](const QString& zip) {
      engine::ZipReader r;
      r.open(zip);
      const QByteArray sig = r.read_file(UpdateSignature::ENTRY_NAME);
      r.close();
      QString standin = name;
      standin[standin.size() - 1] = QLatin1Char('#');
      write_zip(zip, {BUILD[0], BUILD[1], {UpdateSignature::ENTRY_NAME, sig}, {standin, "second"}});
      QByteArray bytes = read_all(zip);
      bytes.replace(standin.toUtf8(), name.toUtf8());
      write_all(zip, bytes);
    };
  };
  // The reader refuses an archive that names an entry twice.
  const auto refused = UpdatePackage::Outcome::CANNOT_OPEN;
  cases.push_back({"two signatures", twice(UpdateSignature::ENTRY_NAME), VERSION, test_keys().public_pem, refused});
  cases.push_back({"an entry twice", twice(QStringLiteral("zolvar-client")), VERSION, test_keys().public_pem, refused});
  for (const Case& c : cases) {
    const QString zip = path("pkg.zip");
    // Signed anew for each case, since the spoiler changes the file in place. Staging is cleared
    // too, so whatever is found there afterwards came from this case.
    ASSERT_TRUE(signed_zip(zip, BUILD, VERSION)) << c.what;
    c.spoil(zip);
    QDir(stage()).removeRecursively();
    const UpdatePackage::Result r = unpack(zip, c.expected_version, c.key);
    EXPECT_EQ(r.outcome, c.outcome) << c.what << ": " << r.reason.toStdString();
    EXPECT_TRUE(staged_files().isEmpty()) << c.what;
  }
}

TEST_F(Package, ASignedBuildMustLieAboveTheRunningOne) {
  // Rolling back needs a manifest and a package that both name the older build.
  const QString zip = path("old.zip");
  // Package and caller agree on the version here, which leaves its order against the running build
  // as the reason to refuse. A version like "beta", with no number to compare, is refused as well.
  ASSERT_TRUE(signed_zip(zip, BUILD, QStringLiteral("0.6 client-b150")));
  EXPECT_EQ(unpack(zip, QStringLiteral("0.6 client-b150")).outcome, UpdatePackage::Outcome::FAILED_VERIFICATION);
  ASSERT_TRUE(signed_zip(zip, BUILD, QStringLiteral("beta")));
  EXPECT_EQ(unpack(zip, QStringLiteral("beta")).outcome, UpdatePackage::Outcome::FAILED_VERIFICATION);
  EXPECT_TRUE(staged_files().isEmpty());
}

TEST_F(Package, OpenAndWriteFailures) {
  write_all(path("junk.zip"), QByteArray(4096, 'j'));
  EXPECT_EQ(unpack(path("junk.zip")).outcome, UpdatePackage::Outcome::CANNOT_OPEN);

  // A file entry where a later entry needs a folder cannot be written.
  const QString zip = path("clash.zip");
  ASSERT_TRUE(signed_zip(zip, {{"a", "file"}, {"a/b", "below a file"}}, VERSION));
  const UpdatePackage::Result r = unpack(zip);
  EXPECT_EQ(r.outcome, UpdatePackage::Outcome::CANNOT_WRITE);
  // The entry "a" was already written when "a/b" failed, so the count covers files written before
  // the error and staging can be left partly filled.
  EXPECT_EQ(r.files, 1);
}

TEST_F(Package, SigningAgainReplacesTheSignature) {
  const QString zip = path("pkg.zip");
  ASSERT_TRUE(signed_zip(zip, BUILD, QStringLiteral("0.8 client-b210")));
  QString error;
  ASSERT_TRUE(PackageSigner::sign(zip, test_keys().private_pem, VERSION, &error));
  engine::ZipReader r;
  ASSERT_TRUE(r.open(zip));
  // A second signature entry would make the archive unreadable, so signing must replace the old
  // one rather than append.
  EXPECT_EQ(r.files().count(UpdateSignature::ENTRY_NAME), 1);
  // An empty string stands in for a failed check, so failure shows up as a version mismatch.
  EXPECT_EQ(UpdateSignature::check(r, test_keys().public_pem).value_or(QString()), VERSION);

  // A public key is no signing key; nothing changes then.
  const QByteArray before = read_all(zip);
  EXPECT_FALSE(PackageSigner::sign(zip, test_keys().public_pem, VERSION, &error));
  EXPECT_EQ(read_all(zip), before);
}
