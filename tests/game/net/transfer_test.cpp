// The world's transfer pieces and the nick rules, without a network.

#include "game/net_nick.h"
#include "game/net_world_snapshot.h"

#include <gtest/gtest.h>

namespace {
const QString EMOJI = QString::fromUtf8("😀");
}

TEST(WorldChunks, SplitsIntoWholeCharacters) {
  struct Case {
    const char* name;
    QString text;
    QList<int> sizes;  // code points per piece
  };
  const QList<Case> cases{
      {"empty", QString(), {0}},
      {"exactly one chunk", QString(12000, 'a'), {12000}},
      {"one over", QString(12001, 'a'), {12000, 1}},
      {"pair at the edge stays whole", QString(11999, 'a') + EMOJI + "b", {12000, 1}},
      {"three", QString(24001, 'a'), {12000, 12000, 1}},
  };
  for (const Case& c : cases) {
    const QStringList pieces = NetWorldChunks::split(c.text);
    QList<int> sizes;
    for (const QString& p : pieces) sizes << NetWorldChunks::code_point_length(p);
    EXPECT_EQ(sizes, c.sizes) << c.name;
    EXPECT_EQ(pieces.join(QString()), c.text) << c.name;
  }
  EXPECT_TRUE(NetWorldChunks::split(QString(11999, 'a') + EMOJI)[0].endsWith(EMOJI));
  EXPECT_EQ(NetWorldChunks::code_point_length(EMOJI + "x"), 2);
}

TEST(WorldChunks, AssemblyInAnyOrderAndStartingOver) {
  ChunkAssembly a;
  QString text;
  // Reversed order still gives the text.
  EXPECT_EQ(a.add("t1", 2, 3, "c"), ChunkAssembly::Result::Waiting);
  EXPECT_EQ(a.add("t1", 1, 3, "b"), ChunkAssembly::Result::Waiting);
  EXPECT_EQ(a.add("t1", 0, 3, "a", &text), ChunkAssembly::Result::Complete);
  EXPECT_EQ(text, "abc");
  EXPECT_TRUE(a.is_empty());

  // A repeated index overwrites; a new id in the middle discards the old pieces.
  EXPECT_EQ(a.add("t2", 0, 2, "x"), ChunkAssembly::Result::Waiting);
  EXPECT_EQ(a.add("t2", 0, 2, "y"), ChunkAssembly::Result::Waiting);
  EXPECT_EQ(a.add("t3", 0, 2, "p"), ChunkAssembly::Result::Waiting);
  EXPECT_EQ(a.add("t2", 1, 2, "z"), ChunkAssembly::Result::Waiting) << "t2 started over, its slot 0 is gone";
  EXPECT_EQ(a.add("t2", 0, 2, "y", &text), ChunkAssembly::Result::Complete);
  EXPECT_EQ(text, "yz");

  // Another total under the same id starts over too; an empty piece still fills its slot.
  EXPECT_EQ(a.add("t4", 0, 2, "q"), ChunkAssembly::Result::Waiting);
  EXPECT_EQ(a.add("t4", 0, 1, "", &text), ChunkAssembly::Result::Complete);
  EXPECT_EQ(text, "");
}

TEST(WorldChunks, ImpossibleChunksAreDroppedAndKeepTheAssembly) {
  struct Case {
    int index, total;
  };
  const QList<Case> bad{{0, 0}, {-1, 2}, {2, 2}, {0, -3}, {0, NetWorldChunks::MAX_CHUNKS + 1}};
  ChunkAssembly a;
  ASSERT_EQ(a.add("t", 0, 2, "a"), ChunkAssembly::Result::Waiting);
  for (const Case& c : bad) {
    EXPECT_EQ(a.add("other", c.index, c.total, "x"), ChunkAssembly::Result::Dropped) << c.index << "/" << c.total;
  }
  EXPECT_EQ(a.id(), "t");
  QString text;
  EXPECT_EQ(a.add("t", 1, 2, "b", &text), ChunkAssembly::Result::Complete);
  EXPECT_EQ(text, "ab");
  EXPECT_NE(a.add("big", 0, NetWorldChunks::MAX_CHUNKS, "x"), ChunkAssembly::Result::Dropped) << "the bound itself is allowed";
}

TEST(WorldSnapshot, MissingOrMistypedPartsCountAsEmpty) {
  const NetWorldSnapshot s = NetWorldSnapshot::from_map(
      {{"blocks", QVariantList{QVariantMap{{"Id", "a"}}}}, {"entities", "not a list"}, {"lighting", 5}});
  EXPECT_EQ(s.blocks.size(), 1);
  EXPECT_TRUE(s.entities.isEmpty());
  EXPECT_TRUE(s.scripts.isEmpty());
  EXPECT_TRUE(s.lighting.isEmpty());
  const QVariantMap back = s.to_map();
  for (const char* key : {"blocks", "scripts", "entities", "lighting"}) EXPECT_TRUE(back.contains(key)) << key;
}

TEST(NetNick, CleanedBoundedAndKeptApart) {
  struct Case {
    QString sent;
    QStringList taken;
    QString want;
  };
  const QList<Case> cases{
      {"  Ann  ", {}, "Ann"},
      {QString::fromUtf8("A\tn\x01n\xe2\x80\xa8"), {}, "Ann"},
      {"", {}, "Player"},
      {" \n ", {}, "Player"},
      {"abcdefghijklmnopqrstuvwxyz", {}, "abcdefghijklmnopqrst"},
      {"player", {"Player"}, "player 2"},
      {"Server", {}, "Server 2"},
      {"bob", {"Bob", "BOB 2"}, "bob 3"},
      {"abcdefghijklmnopqrst", {"ABCDEFGHIJKLMNOPQRST"}, "abcdefghijklmnopqr 2"},
      {"Cat", {"Dog"}, "Cat"},
      // Look-alikes: other scripts' letters, hidden marks, compatibility forms, the chat's names.
      {QString::fromUtf8("w\xd0\xb0tcher"), {"watcher"}, QString::fromUtf8("w\xd0\xb0tcher 2")},
      {QString::fromUtf8("\xce\x9ftto"), {"otto"}, QString::fromUtf8("\xce\x9ftto 2")},
      {QString::fromUtf8("wat\xe2\x80\x8b""cher"), {"watcher"}, "watcher 2"},
      {QString::fromUtf8("\xe2\x80\xae" "Ann"), {}, "Ann"},
      {QString::fromUtf8("\xef\xbd\x81nn"), {"ANN"}, QString::fromUtf8("\xef\xbd\x81nn 2")},
      {"chat", {}, "chat 2"},
      {"Mia", {"Ann"}, "Mia"},
  };
  for (const Case& c : cases) {
    const QString got = NetNick::unique(c.sent, c.taken);
    EXPECT_EQ(got, c.want) << c.sent.toStdString();
    EXPECT_LE(got.size(), NetNick::MAX_CHARS);
  }
  // Never half a surrogate pair at the cut.
  const QString emojis = QString(19, 'a') + QString::fromUtf8("😀😀");
  EXPECT_EQ(NetNick::clean(emojis), QString(19, 'a') + QString::fromUtf8("😀"));
}
