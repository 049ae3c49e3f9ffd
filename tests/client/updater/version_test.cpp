/*
 * Checks how update versions are compared, how a manifest's JSON becomes a record with a
 * fingerprint, and which command-line arguments are passed on. The tests are plain tables or
 * single literals fed to static functions or to a default-built struct, so they share no state and
 * can run in any order. A failing row in the tables prints its own input.
 */
#include "client/update_environment.h"
#include "client/update_manifest.h"

#include <gtest/gtest.h>

TEST(UpdateVersion, BuildNumbersAndTheNewerRule) {
  struct Number {
    const char* text;
    int build;
  };
  // The first "b" directly followed by digits wins: "abc b12 b99" gives 12, and in "0.9 bx b7" the
  // "bx" is passed over to reach 7. Text with no such run, empty text included, gives -1.
  for (const Number& n : std::initializer_list<Number>{{"0.7 client-b202", 202},
                                                       {"beta b", -1},
                                                       {"abc b12 b99", 12},
                                                       {"0.9 bx b7", 7},
                                                       {"", -1},
                                                       {"beta", -1}}) {
    EXPECT_EQ(UpdateVersion::build_number(QString::fromUtf8(n.text)), n.build) << n.text;
  }
  struct Newer {
    const char* remote;
    const char* local;
    bool newer;
  };
  const Newer cases[] = {
      {"0.9 client-b203", "0.7 client-b202", true},
      {"0.8 client-b150", "0.7 client-b202", false},  // the number decides, not the version
      {"0.7 client-b202", "0.7 client-b202", false},
      // A manifest without a build number cannot replace a numbered build.
      {"beta", "0.7 client-b202", false},
      {"1.0 final", "0.7 client-b202", false},
      // With an unnumbered local build, any other text counts.
      {"beta", "dev", true},
      {"0.1 client-b1", "dev", true},
      {"dev", "dev", false},
  };
  for (const Newer& c : cases) {
    EXPECT_EQ(UpdateVersion::is_newer(QString::fromUtf8(c.remote), QString::fromUtf8(c.local)), c.newer)
        << c.remote << " vs " << c.local;
  }
}

TEST(UpdateManifest, ReadsVersionEntriesAndTheFingerprint) {
  EXPECT_FALSE(UpdateManifest::parse("[1, 2]"));
  EXPECT_FALSE(UpdateManifest::parse("not json"));

  // Surrounding spaces are trimmed from the version and the url, and a platform entry that is not
  // an object is dropped without failing the parse.
  const auto m = UpdateManifest::parse(
      R"({"version": "  0.9 client-b203 ", "files": {"linux": {"url": " /downloads/a.zip ", "size": 5},
          "windows": {"url": "https://x.example/w.zip", "size": 1234}, "macos": "not an object"}})");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->version, QStringLiteral("0.9 client-b203"));
  EXPECT_TRUE(m->files_is_object);
  EXPECT_EQ(m->files.value(QStringLiteral("linux")).url, QStringLiteral("/downloads/a.zip"));
  EXPECT_FALSE(m->files.contains(QStringLiteral("macos")));
  EXPECT_EQ(m->fingerprint(), QStringLiteral("0.9 client-b203|1234"));

  // The Windows size is part of the fingerprint on every platform; a missing one leaves it empty.
  struct Print {
    const char* body;
    const char* fingerprint;
  };
  // The size is kept as text, so a string "77", a number 1.5 and an absent value can all be joined
  // after the bar.
  const Print prints[] = {
      {R"({"version": "v b2", "files": {"windows": {"size": "77"}}})", "v b2|77"},
      {R"({"version": "v b2", "files": {"windows": {"size": 1.5}}})", "v b2|1.5"},
      {R"({"version": "v b2", "files": {"linux": {"size": 3}}})", "v b2|"},
      {R"({"version": "v b2", "files": []})", "v b2|"},
  };
  for (const Print& p : prints) {
    const auto parsed = UpdateManifest::parse(p.body);
    ASSERT_TRUE(parsed) << p.body;
    EXPECT_EQ(parsed->fingerprint(), QString::fromUtf8(p.fingerprint)) << p.body;
  }
  // An array under "files" still parses; the flag is what tells callers that the entries were
  // unusable.
  EXPECT_FALSE(UpdateManifest::parse(R"({"version": "v", "files": []})")->files_is_object);
}

TEST(UpdateEnvironment, ForwardsEachArgumentOnceWithoutNoUpdate) {
  UpdateEnvironment e;
  // The second "--client" is dropped and the first keeps its place. The space and the quote must
  // come through unchanged, with no splitting or escaping.
  e.arguments = {QStringLiteral("--client"), QStringLiteral("--no-update"), QStringLiteral("--world=a b.zvproj"),
                 QStringLiteral("--client"), QStringLiteral("it's")};
  EXPECT_EQ(e.forward_args(), (QStringList{QStringLiteral("--client"), QStringLiteral("--world=a b.zvproj"),
                                           QStringLiteral("it's")}));
  EXPECT_EQ(e.platform_key(), QString());
  e.platform = UpdateScripts::Platform::MACOS;
  EXPECT_EQ(e.platform_key(), QStringLiteral("macos"));
}
