// The drafts memory: its keys, the two sections, one path under two sites,
// and a file that cannot be read.

#include "api_fixture.h"

#include <QCryptographicHash>

namespace {

// Exercises the link from a project path to a draft or source game on the site, which is kept in
// one config file. Entries are stored under a key made from the current site_url and the path, so
// the tests switch site_url to reach another site's entries for the same path. Drafts and source
// games have separate sections with their own remember, look up and forget calls. path() names the
// file, so a test can remove it, edit it or break it between calls.
class DraftsTest : public ApiTest {
protected:
  QString path() const { return data_file("studio_drafts.cfg"); }
};

TEST_F(DraftsTest, TheKeyIsTheMd5OfSiteBarAndPath) {
  api->site_url = QStringLiteral("https://s.example");
  // The ö makes the encoding count: hashing Latin-1 bytes instead of UTF-8 would give another key
  // and lose the stored links.
  const QString key = api->draft_key(QStringLiteral("/home/ann/Fört.zvproj"));
  EXPECT_EQ(key, QString::fromLatin1(QCryptographicHash::hash(QStringLiteral("https://s.example|/home/ann/Fört.zvproj").toUtf8(),
                                                              QCryptographicHash::Md5)
                                         .toHex()));
  EXPECT_EQ(key.size(), 32);
  EXPECT_EQ(key, key.toLower());
}

TEST_F(DraftsTest, DraftsAndSourcesAreKeptApartAndPerSite) {
  const QString p = QStringLiteral("/w/fort.zvproj");
  api->site_url = QStringLiteral("https://a.example");
  api->remember_draft(p, QStringLiteral("draft-a"));
  api->remember_source_game(p, QStringLiteral("game-a"));
  api->site_url = QStringLiteral("https://b.example");
  // The path is the same but the site is now b, so the key differs and draft-a is not found.
  EXPECT_EQ(api->draft_id_for(p), "");
  api->remember_draft(p, QStringLiteral("draft-b"));
  EXPECT_EQ(api->draft_id_for(p), "draft-b");
  EXPECT_EQ(api->source_game_id_for(p), "");

  api->site_url = QStringLiteral("https://a.example");
  EXPECT_EQ(api->draft_id_for(p), "draft-a");
  EXPECT_EQ(api->source_game_id_for(p), "game-a");
  api->forget_draft(p);
  EXPECT_EQ(api->draft_id_for(p), "");
  EXPECT_EQ(api->source_game_id_for(p), "game-a") << "forgetting a draft keeps the source";
  api->forget_source_game(p);
  EXPECT_EQ(api->source_game_id_for(p), "");
  api->site_url = QStringLiteral("https://b.example");
  // Forgetting on site a must not have touched the entry that site b holds for the same path.
  EXPECT_EQ(api->draft_id_for(p), "draft-b");

  // Every call reads the file: a change made behind its back is seen.
  QFile::remove(path());
  EXPECT_EQ(api->draft_id_for(p), "");
}

TEST_F(DraftsTest, EmptyArgumentsRememberNothing) {
  api->remember_draft(QString(), QStringLiteral("g"));
  api->remember_draft(QStringLiteral("/p"), QString());
  api->remember_source_game(QString(), QStringLiteral("g"));
  // Not even an empty file is made when the path or the id is missing.
  EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(DraftsTest, ForgettingByIdRemovesEveryEntryAndRewritesOnlyOnAMatch) {
  api->remember_draft(QStringLiteral("/a"), QStringLiteral("g1"));
  api->remember_draft(QStringLiteral("/b"), QStringLiteral("g1"));
  api->remember_draft(QStringLiteral("/c"), QStringLiteral("g2"));
  api->remember_source_game(QStringLiteral("/d"), QStringLiteral("g1"));
  // Written by hand, with a comment the writer would not keep.
  QByteArray text = read_all(path());
  // A rewrite would drop this comment line, so finding it unchanged afterwards proves that nothing
  // was written.
  text.prepend("; by hand\n");
  write_all(path(), text);
  api->forget_draft_by_id(QStringLiteral("nope"));
  api->forget_draft_by_id(QString());
  EXPECT_EQ(read_all(path()), text) << "no match, no write";

  // Looks entries up by value, not by key: /a and /b both point to g1 and both go, while /c keeps
  // g2.
  api->forget_draft_by_id(QStringLiteral("g1"));
  EXPECT_EQ(api->draft_id_for(QStringLiteral("/a")), "");
  EXPECT_EQ(api->draft_id_for(QStringLiteral("/b")), "");
  EXPECT_EQ(api->draft_id_for(QStringLiteral("/c")), "g2");
  EXPECT_EQ(api->source_game_id_for(QStringLiteral("/d")), "g1") << "sources are not drafts";
}

TEST_F(DraftsTest, AFileThatCannotBeReadCountsAsEmptyAndIsLeftAlone) {
  // The section header is never closed, so parsing fails at the first line.
  const QByteArray broken = "[drafts\nthis is not a config file\n";
  write_all(path(), broken);
  EXPECT_EQ(api->draft_id_for(QStringLiteral("/a")), "");
  EXPECT_EQ(api->source_game_id_for(QStringLiteral("/a")), "");
  api->forget_draft(QStringLiteral("/a"));
  api->forget_source_game(QStringLiteral("/a"));
  api->forget_draft_by_id(QStringLiteral("g1"));
  // The call most likely to do harm: saving a new entry over a file that was read as empty would
  // wipe what the user could still repair by hand.
  api->remember_draft(QStringLiteral("/a"), QStringLiteral("g1"));
  EXPECT_EQ(read_all(path()), broken);
}

}  // namespace
