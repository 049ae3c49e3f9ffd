/*
 * Builds small archives with libzip in the temporary home, then opens and extracts them through
 * ZipReader and compares what lands on disk with what was reported. The helpers differ in what
 * they control: stored bytes, deflated zeros or Unix modes. Together the tests cover entry names,
 * checksums, size limits and file permissions, and tell apart a single entry refused or failed
 * from a whole archive refused.
 */
#include "engine/platform/zip_reader.h"
#include "support/test_util.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

using engine::ZipReader;

namespace {

// Builds an archive with the given entries (stored uncompressed, so tests can damage them).
QString make_zip(const QString& name, const QList<QPair<QString, QByteArray>>& entries) {
  const QString path = zvtest::temp_home() + "/" + name;
  QFile::remove(path);
  int err = 0;
  zip_t* z = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  EXPECT_NE(z, nullptr);
  for (const auto& [n, data] : entries) {
    // A trailing slash marks a folder entry, which has no data.
    if (n.endsWith('/')) {
      zip_dir_add(z, n.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
      continue;
    }
    // libzip reads the buffer only in zip_close, after this loop is done, so each entry needs its
    // own heap copy. The final 1 passed to zip_source_buffer makes libzip release it with free,
    // hence malloc. The extra byte keeps the allocation nonzero for empty data.
    auto* copy = static_cast<char*>(malloc(size_t(data.size()) + 1));
    memcpy(copy, data.constData(), size_t(data.size()));
    zip_source_t* src = zip_source_buffer(z, copy, zip_uint64_t(data.size()), 1);
    const zip_int64_t idx = zip_file_add(z, n.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
    EXPECT_GE(idx, 0) << n.toStdString();
    zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_STORE, 0);
  }
  EXPECT_EQ(zip_close(z), 0);
  return path;
}

}  // namespace

TEST(ZipReader, UnsafeNamesAreRefusedAndTheRestExtracted) {
  const QString path = make_zip("mixed.zip", {{"top.txt", "top"},
                                              {"dir/", ""},
                                              {"dir/inner.txt", "inner"},
                                              {"../escape.txt", "x"},
                                              {"dir/../../escape2.txt", "x"},
                                              {"/abs.txt", "x"},
                                              {"C:/drive.txt", "x"},
                                              {"stream:name", "x"},
                                              {"..\\win.txt", "x"},
                                              {"win\\sub.txt", "w"}});
  ZipReader z;
  ASSERT_TRUE(z.open(path)) << z.error().toStdString();
  // Listing shows every entry, including those that extraction will refuse.
  EXPECT_EQ(z.files().size(), 10);
  const QString out = zvtest::temp_home() + "/out/a";
  auto r = z.extract_all(out);
  // Of ten entries, top.txt, dir/inner.txt and win\sub.txt are written and six are refused. The
  // folder entry dir/ counts as neither, which accounts for the tenth.
  EXPECT_EQ(r.extracted, 3);
  EXPECT_EQ(r.refused.size(), 6);
  EXPECT_TRUE(r.failed.isEmpty());
  QFile top(out + "/top.txt");
  ASSERT_TRUE(top.open(QIODevice::ReadOnly));
  EXPECT_EQ(top.readAll(), "top");
  EXPECT_TRUE(QFile::exists(out + "/dir/inner.txt"));
  EXPECT_TRUE(QFile::exists(out + "/win/sub.txt"));
  // Nothing landed outside the target folder.
  EXPECT_FALSE(QFile::exists(out + "/../escape.txt"));
  // From out/a, the name dir/../../escape2.txt would resolve to out/escape2.txt, one level above
  // the target.
  EXPECT_FALSE(QFile::exists(zvtest::temp_home() + "/out/escape2.txt"));
  EXPECT_FALSE(QFile::exists("/abs.txt"));
}

TEST(ZipReader, ReadChecksTheCrc) {
  const QByteArray payload = "0123456789abcdefghij-payload-0123456789";
  const QString path = make_zip("crc.zip", {{"a.txt", payload}});
  {
    ZipReader z;
    ASSERT_TRUE(z.open(path));
    EXPECT_EQ(z.read_file("a.txt"), payload);
    EXPECT_TRUE(z.read_file("missing.txt").isEmpty());
    // An empty result alone could also mean an empty entry, so the error text is what marks the
    // failure.
    EXPECT_FALSE(z.error().isEmpty());
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray bytes = f.readAll();
  // The payload can be found in the raw file only because make_zip stores entries uncompressed.
  const int at = bytes.indexOf(payload);
  ASSERT_GE(at, 0);
  // Turns the payload's '3' into 'X'. The length stays the same, so offsets and headers still
  // hold: open succeeds and only the checksum of the data disagrees.
  bytes[at + 3] = 'X';
  f.seek(0);
  f.write(bytes);
  f.close();
  ZipReader z;
  ASSERT_TRUE(z.open(path));
  EXPECT_TRUE(z.read_file("a.txt").isEmpty());
  EXPECT_FALSE(z.error().isEmpty());
  // During extraction a bad checksum is reported under failed, not refused, because the name
  // itself was acceptable.
  EXPECT_EQ(z.extract_all(zvtest::temp_home() + "/out/crc").failed, QStringList{"a.txt"});
}

TEST(ZipReader, NotAnArchive) {
  QFile f(zvtest::temp_home() + "/plain.zip");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("this is not a zip archive");
  f.close();
  ZipReader z;
  EXPECT_FALSE(z.open(f.fileName()));
  EXPECT_FALSE(z.error().isEmpty());
  EXPECT_TRUE(z.files().isEmpty());
}

namespace {

// An archive of deflated runs of zeros: tiny on disk, large unpacked.
QString make_zero_zip(const QString& name, const QList<QPair<QString, qint64>>& entries) {
  const QString path = zvtest::temp_home() + "/" + name;
  QFile::remove(path);
  int err = 0;
  zip_t* z = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  EXPECT_NE(z, nullptr);
  for (const auto& [n, size] : entries) {
    // Ownership passes to libzip as in make_zip, so the zeros must come from the malloc family.
    void* zeros = calloc(size_t(size) + 1, 1);
    zip_source_t* src = zip_source_buffer(z, zeros, zip_uint64_t(size), 1);
    const zip_int64_t idx = zip_file_add(z, n.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
    EXPECT_GE(idx, 0);
    zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_DEFLATE, 9);
  }
  EXPECT_EQ(zip_close(z), 0);
  return path;
}

qint64 bytes_below(const QString& folder) {
  // A folder that does not exist gives 0, so this also works when a refused archive leaves no
  // output folder.
  qint64 total = 0;
  QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) total += QFileInfo(it.next()).size();
  return total;
}

}  // namespace

// Each refused case pairs an archive with the one limit or rule it breaks, and a fragment of the
// expected reason. In "total" each entry has 600 bytes, under the 1000 allowed, but their sum of
// 1200 is over. In "twice" the two names differ only in the separator and so mean the same output
// path.
TEST(ZipReader, ArchivesBeyondTheLimitsAreRefusedWhole) {
  struct Case {
    const char* what;
    QString path;
    engine::ZipReader::Limits limits;
    const char* reason;
  };
  engine::ZipReader::Limits few;
  few.max_entries = 3;
  engine::ZipReader::Limits small;
  small.max_total_bytes = 1000;
  // Lifts the ratio limit so that only the total size can cause the refusal.
  small.max_ratio = 1e9;
  const Case cases[] = {
      // 200 MB of zeros deflate to a fraction of a megabyte.
      {"bomb", make_zero_zip("bomb.zip", {{"ok.txt", 10}, {"bomb.bin", 200LL * 1000 * 1000}}), {}, "expands"},
      {"entries", make_zip("many.zip", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}), few, "entries"},
      {"total", make_zip("big.zip", {{"a", QByteArray(600, 'a')}, {"b", QByteArray(600, 'b')}}), small, "more than"},
      {"twice", make_zip("twice.zip", {{"dir/x.txt", "1"}, {"dir\\x.txt", "2"}}), {}, "appears twice"},
  };
  for (const auto& c : cases) {
    ZipReader z;
    ASSERT_TRUE(z.open(c.path)) << c.what;
    EXPECT_TRUE(z.check_archive(c.limits).contains(c.reason)) << c.what << ": " << z.check_archive(c.limits).toStdString();
    const QString out = zvtest::temp_home() + "/out/limits-" + c.what;
    const auto r = z.extract_all(out, c.limits);
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_TRUE(r.refused_archive.contains(c.reason)) << c.what;
    // The bomb archive also holds a harmless ok.txt; zero extracted shows that the check comes
    // before the first write, not at the offending entry.
    EXPECT_EQ(r.extracted, 0) << c.what;
    EXPECT_EQ(bytes_below(out), 0) << c.what;
  }
  // Ordinary archives pass, including a compressible file below the ratio floor.
  ZipReader z;
  ASSERT_TRUE(z.open(make_zero_zip("fine.zip", {{"zeros.bin", 512 * 1024}})));
  EXPECT_EQ(z.check_archive({}), QString());
  const auto r = z.extract_all(zvtest::temp_home() + "/out/fine");
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(QFileInfo(zvtest::temp_home() + "/out/fine/zeros.bin").size(), 512 * 1024);
}

namespace {

// One entry to be written with a chosen host system and mode; the mode includes the file type
// bits, as in 0100755 for a regular file.
struct ModedEntry {
  const char* name;
  zip_uint8_t opsys;
  zip_uint32_t mode;  // the high half of the external attributes
};

QString make_moded_zip(const QString& name, const QList<ModedEntry>& entries) {
  const QString path = zvtest::temp_home() + "/" + name;
  QFile::remove(path);
  int err = 0;
  zip_t* z = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  EXPECT_NE(z, nullptr);
  static const char body[] = "#!/bin/sh\necho hi\n";
  for (const ModedEntry& e : entries) {
    // The last argument 0 leaves ownership here: the body is static, so it outlives zip_close and
    // must not be freed. The size leaves out the terminating zero.
    zip_source_t* src = zip_source_buffer(z, body, sizeof(body) - 1, 0);
    const zip_int64_t idx = zip_file_add(z, e.name, src, ZIP_FL_ENC_UTF_8);
    EXPECT_GE(idx, 0);
    // Unix modes sit in the upper 16 bits of the external attributes, hence the shift.
    EXPECT_EQ(zip_file_set_external_attributes(z, zip_uint64_t(idx), 0, e.opsys, e.mode << 16), 0);
  }
  EXPECT_EQ(zip_close(z), 0);
  return path;
}

int mode_of(const QString& path) {
  struct stat st {};
  // The mask drops the file type but keeps the set-id bits, so a leaked setuid bit would show up.
  // A failed stat gives -1.
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

}  // namespace

TEST(ZipReader, ExtractedFilesKeepTheirUnixMode) {
  struct Case {
    ModedEntry entry;
    int written;  // -1: as a new file is made
  };
  // The expected Unix results all equal (mode & 0755) | 0600. For 0100444 that is 0444 | 0600 =
  // 0644; for 0100666 it is 0644.
  const std::vector<Case> cases = {
      {{"bin/zolvar-client", ZIP_OPSYS_UNIX, 0100755}, 0755},
      {{"lib/plugin.so", ZIP_OPSYS_UNIX, 0100700}, 0700},
      {{"data/readme.txt", ZIP_OPSYS_UNIX, 0100644}, 0644},
      // Owner keeps read and write, so a later update can replace the file.
      {{"data/locked.txt", ZIP_OPSYS_UNIX, 0100444}, 0644},
      // Never set-id, never writable by group or others.
      {{"bin/setuid", ZIP_OPSYS_UNIX, 0104777}, 0755},
      {{"data/shared.txt", ZIP_OPSYS_UNIX, 0100666}, 0644},
      {{"bin/typeless", ZIP_OPSYS_UNIX, 0000750}, 0750},
      // An archive made elsewhere keeps no mode.
      {{"win/tool.exe", ZIP_OPSYS_DOS, 0}, -1},
      {{"win/other", ZIP_OPSYS_WINDOWS_NTFS, 0100755}, -1},
  };
  QList<ModedEntry> entries;
  for (const Case& c : cases) entries << c.entry;
  const QString path = make_moded_zip("moded.zip", entries);
  // The umask affects the mode of new files, so it is fixed for both the extraction and the
  // reference file.
  const mode_t old_mask = ::umask(022);
  ZipReader z;
  ASSERT_TRUE(z.open(path));
  const QString out = zvtest::temp_home() + "/out/moded";
  // Removes leftovers from an earlier run, whose modes could otherwise be mistaken for this
  // extraction's.
  QDir(out).removeRecursively();
  const ZipReader::ExtractResult r = z.extract_all(out);
  // An ordinary new file made under the same umask gives the mode expected where the table says
  // -1.
  const QString fresh = out + "/fresh";
  {
    QFile f(fresh);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ::umask(old_mask);
  EXPECT_TRUE(r.ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.name);
    const int expected = c.written >= 0 ? c.written : mode_of(fresh);
    EXPECT_EQ(mode_of(out + "/" + c.entry.name), expected);
    // The host system decides, not the bits: win/other carries 0100755 and still reports no Unix
    // mode.
    EXPECT_EQ(z.unix_mode(c.entry.name).has_value(), c.written >= 0);
  }
  EXPECT_FALSE(z.unix_mode("no/such/entry").has_value());
}
