#include "engine/platform/zip_reader.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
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
    if (n.endsWith('/')) {
      zip_dir_add(z, n.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
      continue;
    }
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
  EXPECT_EQ(z.files().size(), 10);
  const QString out = zvtest::temp_home() + "/out/a";
  auto r = z.extract_all(out);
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
    EXPECT_FALSE(z.error().isEmpty());
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray bytes = f.readAll();
  const int at = bytes.indexOf(payload);
  ASSERT_GE(at, 0);
  bytes[at + 3] = 'X';
  f.seek(0);
  f.write(bytes);
  f.close();
  ZipReader z;
  ASSERT_TRUE(z.open(path));
  EXPECT_TRUE(z.read_file("a.txt").isEmpty());
  EXPECT_FALSE(z.error().isEmpty());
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
