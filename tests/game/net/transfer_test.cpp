// The world's transfer pieces and the nick rules, without a network.

#include "game/net_nick.h"
#include "engine/core/json.h"
#include "game/net_world_snapshot.h"
#include "game/net_world_text.h"
#include "shell/net_protocol.h"
#include "world/block_record.h"

#include <gtest/gtest.h>

namespace {
// One code point but two UTF-16 units, so QString::size() and a count of characters disagree on
// it.
const QString EMOJI = QString::fromUtf8("😀");
}

TEST(WorldChunks, SplitsIntoWholeCharacters) {
  struct Case {
    const char* name;
    QString text;
    QList<int> sizes;  // code points per piece
  };
  // Sizes count code points. In the edge case 11999 letters and the emoji make 12000 characters in
  // 12001 UTF-16 units, and "b" is left for the second piece. Empty text still gives one piece, of
  // length 0.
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

namespace {
// Every character the writer escapes or encodes in more than one byte.
NetWorldSnapshot awkward_world(int blocks) {
  NetWorldSnapshot s;
  const QString odd = QString::fromUtf8("q\"b\\s/n\nr\rt\tb\bf\f\x01 é 中 ") + EMOJI;
  // The names run through lengths 0 to 24 of a 24-unit string, so each escape gets to be the last
  // character once. At i = 23 the cut leaves half of the emoji's surrogate pair, which both
  // writers must encode alike.
  for (int i = 0; i < blocks; ++i) s.blocks << QVariantMap{{"Id", QString("b%1").arg(i)}, {"Name", odd.left(i % 25)}, {"X", i * 0.5}, {"Anchored", i % 2 == 0}};
  // With no blocks the other parts stay empty too, so a count of 0 means a wholly empty world.
  if (blocks > 0) {
    s.scripts << QVariantMap{{"Id", "s1"}, {"Source", "print(\"hi\")\n"}};
    s.entities << QVariantMap{{"Id", "l1"}, {"Type", "Light"}, {"Color", QVariantList{1, 0.5, 0}}};
    s.lighting = {{"time", 14.5}};
  }
  return s;
}

// The blocks as a host holds them: typed records; the snapshot's blocks become their entries.
QByteArray written(NetWorldSnapshot& s) {
  // Rewrites s.blocks in place, so a caller comparing with s.to_map() must call this first; before
  // that the map still holds the raw entries.
  QList<BlockRecord> records;
  for (QVariant& b : s.blocks) {
    records << BlockRecord::read(b.toMap());
    b = records.last().to_entry(true);
  }
  return NetWorldText::write(records, s.scripts, s.entities, s.lighting);
}

// Inside, s has a name and is an lvalue, so this calls the overload above and not itself. The
// rewritten snapshot is dropped with the temporary.
QByteArray written(NetWorldSnapshot&& s) { return written(s); }
}  // namespace

TEST(WorldText, GivesTheBytesOfTheSnapshotAndOfItsEnvelopes) {
  // Enough blocks for the records to be written on several threads.
  for (int blocks : {0, 1, 40, 20011}) {
    NetWorldSnapshot world = awkward_world(blocks);
    const QByteArray text = written(world);
    // Not EXPECT_EQ: a mismatch would print megabytes.
    EXPECT_TRUE(text == engine::Json::write(world.to_map())) << blocks;
    EXPECT_TRUE(NetWorldText::snapshot_message(text) == NetProtocol::pack_utf8(NetProtocol::MSG_WORLD_SNAPSHOT, world.to_map())) << blocks;
    // One side counts characters in UTF-8 bytes, the other in UTF-16 text; they must agree for
    // chunk sizes to mean the same on both.
    EXPECT_EQ(NetWorldText::code_point_length(text), NetWorldChunks::code_point_length(world.to_json_text())) << blocks;
  }
}

TEST(WorldText, ChunkMessagesAreTheEnvelopesOfTheSplitText) {
  // chunk_chars counts characters, not bytes. Sizes 7 and 1 put many cuts right beside multi-byte
  // characters.
  const struct {
    const char* name;
    QByteArray text;
    int chunk_chars;
  } cases[] = {
      {"empty", QByteArray(), 5},
      {"exactly one chunk", QByteArray(12, 'a'), 12},
      {"many, edges among wide characters", written(awkward_world(40)), 7},
      {"one character a chunk", written(awkward_world(3)), 1},
      {"a real chunk size", written(awkward_world(400)), NetWorldChunks::SNAPSHOT_CHUNK_CHARS},
  };
  for (const auto& c : cases) {
    const QStringList pieces = NetWorldChunks::split(QString::fromUtf8(c.text), c.chunk_chars);
    const QList<QByteArray> messages = NetWorldText::chunk_messages(c.text, "17_2", c.chunk_chars);
    // Must stop here on a mismatch, as the loop indexes messages by the piece count.
    ASSERT_EQ(messages.size(), pieces.size()) << c.name;
    for (int i = 0; i < int(pieces.size()); ++i) {
      const QVariantMap chunk{{"id", "17_2"}, {"index", i}, {"total", int(pieces.size())}, {"data", pieces[i]}};
      ASSERT_EQ(messages[i], NetProtocol::pack_utf8(NetProtocol::MSG_WORLD_CHUNK, chunk)) << c.name << " chunk " << i;
    }
  }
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
  // Trace: t3 threw away t2's "y", so index 1 opens a new t2 holding only "z". Had the old slot
  // survived, this call would have returned Complete.
  EXPECT_EQ(a.add("t2", 1, 2, "z"), ChunkAssembly::Result::Waiting) << "t2 started over, its slot 0 is gone";
  EXPECT_EQ(a.add("t2", 0, 2, "y", &text), ChunkAssembly::Result::Complete);
  EXPECT_EQ(text, "yz");

  // Another total under the same id starts over too; an empty piece still fills its slot.
  EXPECT_EQ(a.add("t4", 0, 2, "q"), ChunkAssembly::Result::Waiting);
  // Total 2 becomes 1 under the same id, so "q" is discarded. The single slot is filled by an
  // empty string, which shows that filled slots are not told by their text.
  EXPECT_EQ(a.add("t4", 0, 1, "", &text), ChunkAssembly::Result::Complete);
  EXPECT_EQ(text, "");
}

TEST(WorldChunks, ImpossibleChunksAreDroppedAndKeepTheAssembly) {
  struct Case {
    int index, total;
  };
  // In order: no chunks at all, a negative index, an index equal to the total, a negative total,
  // and one chunk over the bound.
  const QList<Case> bad{{0, 0}, {-1, 2}, {2, 2}, {0, -3}, {0, NetWorldChunks::MAX_CHUNKS + 1}};
  ChunkAssembly a;
  ASSERT_EQ(a.add("t", 0, 2, "a"), ChunkAssembly::Result::Waiting);
  for (const Case& c : bad) {
    // The bad chunks carry a different id, which would normally discard the assembly. They have to
    // be refused before that happens, or "t" would lose its first piece.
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
  // The written map has all four keys even when a part is empty.
  for (const char* key : {"blocks", "scripts", "entities", "lighting"}) EXPECT_TRUE(back.contains(key)) << key;
}

TEST(NetNick, CleanedBoundedAndKeptApart) {
  struct Case {
    QString sent;
    QStringList taken;
    QString want;
  };
  // The result has at most 20 characters here, suffix included: a taken 20-letter nick is cut to
  // 18 before " 2" is added. Comparison ignores case, so "bob" skips past "Bob" and "BOB 2" to 3.
  // Server and chat clash with an empty list, so they count as taken from the start. Look-alike
  // letters stay in the result and matter only when comparing, while invisible marks are removed
  // from it.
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
  // 19 letters and one emoji are 20 characters in 21 UTF-16 units; the second emoji is dropped
  // whole.
  EXPECT_EQ(NetNick::clean(emojis), QString(19, 'a') + QString::fromUtf8("😀"));
}
