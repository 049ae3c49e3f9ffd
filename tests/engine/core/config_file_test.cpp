/*
 * Pins down how typed values in sections become text, how they come back, and what happens to text
 * that cannot be read. The tests write under the test home, then check the result with a second
 * load or against the raw bytes on disk. A load that had to skip something does not touch the
 * file; the next save over it first puts the original bytes beside it with the suffix .broken.
 * Values are therefore checked together with their types, and damaged files together with their
 * copies.
 */
#include "engine/core/config_file.h"
#include "engine/core/file_util.h"
#include "support/test_util.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <gtest/gtest.h>

using engine::ConfigFile;

TEST(ConfigFile, RoundTripsEveryValueKind) {
  ConfigFile c;
  c.set_value("audio", "volume", 0.5);
  c.set_value("audio", "muted", true);
  c.set_value("net", "port", qlonglong(4242));
  // The quote, the equals sign and the line break all mean something in a file of key=value lines,
  // so the writer has to escape them for the string to come back whole.
  c.set_value("net", "name", QStringLiteral("a \"b\" = c\nd"));
  c.set_value("lists", "l", QVariantList{1, "x", QVariantList{}});
  c.set_value("lists", "d", QVariantMap{{"k", 1.0}});
  // The cfg folder is not made here, so save has to create it.
  const QString path = zvtest::temp_home() + "/cfg/test.cfg";
  ASSERT_TRUE(c.save(path));

  ConfigFile d;
  ASSERT_EQ(d.load(path), ConfigFile::LoadResult::Ok);
  // Sections come back in the order they were first set; sorted by name, lists would stand before
  // net.
  EXPECT_EQ(d.get_sections(), (QStringList{"audio", "net", "lists"}));
  EXPECT_EQ(d.get_value("audio", "volume").toDouble(), 0.5);
  EXPECT_EQ(d.get_value("audio", "muted").typeId(), QMetaType::Bool);
  EXPECT_EQ(d.get_value("net", "port").typeId(), QMetaType::LongLong);
  EXPECT_EQ(d.get_value("net", "name").toString(), QStringLiteral("a \"b\" = c\nd"));
  EXPECT_EQ(d.get_value("lists", "l").toList().size(), 3);
  // The real 1.0 has to stay a Double inside a nested map too, so it cannot be written as a plain
  // 1.
  EXPECT_EQ(d.get_value("lists", "d").toMap().value("k").typeId(), QMetaType::Double);
  EXPECT_EQ(d.get_value("none", "x", 9).toInt(), 9);
}

TEST(ConfigFile, MissingUnreadableAndDamagedFiles) {
  ConfigFile c;
  EXPECT_EQ(c.load(zvtest::temp_home() + "/nope.cfg"), ConfigFile::LoadResult::Missing);
  // A missing file is the normal first start and does not count as damage.
  EXPECT_FALSE(c.damaged());

  // Not one line of it reads: no config file, but kept aside when written over.
  const QString junk = zvtest::temp_home() + "/junk.cfg";
  ASSERT_TRUE(engine::write_file_atomic(junk, "this is [not a config\n{{{"));
  EXPECT_EQ(c.load(junk), ConfigFile::LoadResult::Unparsable);
  // clear empties the values, yet the save below must still keep the unreadable original.
  c.clear();
  c.set_value("s", "k", 1);
  ASSERT_TRUE(c.save(junk));
  EXPECT_EQ(engine::read_file(junk + ".broken").value(), QByteArray("this is [not a config\n{{{"));

  // A folder where the file should be: it exists but cannot be read, and is never written over.
  const QString folder = zvtest::temp_home() + "/folder.cfg";
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_EQ(c.load(folder), ConfigFile::LoadResult::Unparsable);
  c.set_value("s", "k", 1);
  // The refusal has to reach the caller as false, and the folder has to be left standing.
  EXPECT_FALSE(c.save(folder));
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(ConfigFile, OneBadLineCostsNothingElseAndTheOriginalIsKeptAside) {
  const QString path = zvtest::temp_home() + "/damaged.cfg";
  const QByteArray original = "[general]\nvolume=0.5\nno equals sign here\nname=\"Ann\"\n"
                              "[open\nlost=1\n[later]\nkept=true\n";
  ASSERT_TRUE(engine::write_file_atomic(path, original));
  ConfigFile c;
  ASSERT_EQ(c.load(path), ConfigFile::LoadResult::Ok);
  EXPECT_TRUE(c.damaged());
  EXPECT_EQ(c.skipped_lines(), 3);  // the bare line, the broken header and the key under it
  EXPECT_TRUE(c.last_error().contains("line 3")) << c.last_error().toStdString();
  EXPECT_DOUBLE_EQ(c.get_value("general", "volume").toDouble(), 0.5);
  EXPECT_EQ(c.get_value("general", "name").toString(), "Ann");
  EXPECT_EQ(c.get_value("later", "kept").toBool(), true);
  EXPECT_FALSE(c.has_section_key("general", "lost"));  // not put into the wrong section

  c.set_value("general", "volume", 0.75);
  ASSERT_TRUE(c.save(path));
  // The copy holds the file byte for byte, bad lines included, so what the parser dropped can
  // still be recovered by hand.
  EXPECT_EQ(engine::read_file(path + ".broken").value(), original);
  ConfigFile again;
  ASSERT_EQ(again.load(path), ConfigFile::LoadResult::Ok);
  // The rewritten file holds only what was understood, so nothing is skipped on the second load.
  EXPECT_FALSE(again.damaged());
  EXPECT_DOUBLE_EQ(again.get_value("general", "volume").toDouble(), 0.75);
  EXPECT_EQ(again.get_value("general", "name").toString(), "Ann");
  EXPECT_EQ(again.get_value("later", "kept").toBool(), true);
}

TEST(ConfigFile, KeysAndSectionsTheFormatCannotHoldAreRefused) {
  struct Case {
    const char* section;
    const char* key;
    bool taken;
  };
  // The refused names are ones that a line of text could not give back: an equals sign would end
  // the key early, a leading bracket or comment mark would change what the line is, and outer
  // blanks would be lost. An empty section name is allowed and stands for keys outside any header.
  const Case cases[] = {
      {"s", "plain_key", true}, {"", "top", true},        {"s", "a=b", false},  {"s", "line\nbreak", false},
      {"s", "cr\r", false},     {"s", "", false},           {"s", "[x", false},   {"s", ";c", false},
      {"s", "#c", false},       {"s", " padded", false},    {"a]b", "k", false}, {"a\nb", "k", false},
  };
  for (const auto& c : cases) {
    ConfigFile f;
    // A good pair goes in first, to show that a refused one leaves the rest of the text readable.
    f.set_value("keep", "k", 1);
    EXPECT_EQ(f.set_value(c.section, c.key, 2), c.taken) << c.section << "/" << c.key;
    ConfigFile back;
    ASSERT_TRUE(back.parse(f.to_text())) << f.to_text().toStdString();
    EXPECT_EQ(back.get_value("keep", "k").toInt(), 1);
    EXPECT_EQ(back.has_section_key(c.section, c.key), c.taken) << c.section << "/" << c.key;
  }
}

TEST(ConfigFile, AtomicWriteReplacesTargetAndLeavesNoTemporary) {
  const QString dir = zvtest::temp_home() + "/atomic";
  const QString path = dir + "/f.txt";
  ASSERT_TRUE(engine::write_file_atomic(path, "one"));
  ASSERT_TRUE(engine::write_file_atomic(path, "two"));
  EXPECT_EQ(engine::read_file(path).value(), QByteArray("two"));
  // The whole listing is compared, so the test need not know what a temporary file would be
  // called.
  EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"f.txt"});
}
