#include "engine/core/config_file.h"
#include "engine/core/file_util.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using engine::ConfigFile;

TEST(ConfigFile, RoundTripsEveryValueKind) {
  ConfigFile c;
  c.set_value("audio", "volume", 0.5);
  c.set_value("audio", "muted", true);
  c.set_value("net", "port", qlonglong(4242));
  c.set_value("net", "name", QStringLiteral("a \"b\" = c\nd"));
  c.set_value("lists", "l", QVariantList{1, "x", QVariantList{}});
  c.set_value("lists", "d", QVariantMap{{"k", 1.0}});
  const QString path = zvtest::temp_home() + "/cfg/test.cfg";
  ASSERT_TRUE(c.save(path));

  ConfigFile d;
  ASSERT_EQ(d.load(path), ConfigFile::LoadResult::Ok);
  EXPECT_EQ(d.get_sections(), (QStringList{"audio", "net", "lists"}));
  EXPECT_EQ(d.get_value("audio", "volume").toDouble(), 0.5);
  EXPECT_EQ(d.get_value("audio", "muted").typeId(), QMetaType::Bool);
  EXPECT_EQ(d.get_value("net", "port").typeId(), QMetaType::LongLong);
  EXPECT_EQ(d.get_value("net", "name").toString(), QStringLiteral("a \"b\" = c\nd"));
  EXPECT_EQ(d.get_value("lists", "l").toList().size(), 3);
  EXPECT_EQ(d.get_value("lists", "d").toMap().value("k").typeId(), QMetaType::Double);
  EXPECT_EQ(d.get_value("none", "x", 9).toInt(), 9);
}

TEST(ConfigFile, MissingVersusUnparsable) {
  ConfigFile c;
  EXPECT_EQ(c.load(zvtest::temp_home() + "/nope.cfg"), ConfigFile::LoadResult::Missing);
  const QString bad = zvtest::temp_home() + "/bad.cfg";
  ASSERT_TRUE(engine::write_file_atomic(bad, "[open\nkey=1\n"));
  c.set_value("keep", "k", 1);
  EXPECT_EQ(c.load(bad), ConfigFile::LoadResult::Unparsable);
  EXPECT_EQ(c.get_value("keep", "k").toInt(), 1);  // a failed load changes nothing
}

TEST(ConfigFile, AtomicWriteReplacesTargetAndLeavesNoTemporary) {
  const QString dir = zvtest::temp_home() + "/atomic";
  const QString path = dir + "/f.txt";
  ASSERT_TRUE(engine::write_file_atomic(path, "one"));
  ASSERT_TRUE(engine::write_file_atomic(path, "two"));
  EXPECT_EQ(engine::read_file(path).value(), QByteArray("two"));
  EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"f.txt"});
}
