// A game's world into the projects folder: the file name, the checks on the
// answer, what stays on disk after a failure, and addresses that would leave the site.

#include "api_fixture.h"

namespace {

// Runs downloads against a scripted server and checks both ends of each: the signal lines
// collected in answers and the files left in the projects folder. reply() sets the server's answer
// before download_game() is called, and answers->wait() then waits for a line to arrive. Lines
// pile up across calls, so a test that downloads more than once clears them first, or the wait
// would be met by an earlier answer. dest() and project_files() then show whether the old file was
// replaced, kept or never made.
class DownloadTest : public ApiTest {
protected:
  static constexpr const char* ID = "65f0c1a2b3c4d5e6f7a8b9c0";  // 24 characters
  QVariantMap game(const QString& name = QStringLiteral("Castle")) const {
    return {{"_id", ID}, {"name", name}, {"status", "approved"}, {"fileUrl", "/uploads/w1.zvproj"}};
  }
  // Written out instead of asking download_path_for(), so the tests have an expectation of their
  // own; f7a8b9c0 is the end of ID.
  QString dest() const { return data_file("projects/Castle (site f7a8b9c0).zvproj"); }
  // Hidden files are listed too, so a leftover temporary file whose name starts with a dot would
  // also be seen.
  QStringList project_files() const {
    return QDir(data_file("projects")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }
};

TEST_F(DownloadTest, FileNamesAreCleanedAndEndWithTheIdsLastEightCharacters) {
  // Each forbidden character becomes one underscore and runs are not merged: the nine between x
  // and y give nine. Blanks are trimmed, and a name left empty becomes World. The id is cut to
  // eight characters and cleaned as well: 0123/../../../x ends in /../../x, which gives _.._.._x.
  // Without an id the whole suffix is dropped.
  const std::vector<std::pair<QVariantMap, QString>> cases = {
      {{{"_id", ID}, {"name", "a/b:c?"}}, "a_b_c_ (site f7a8b9c0).zvproj"},
      {{{"_id", ID}, {"name", " / "}}, "_ (site f7a8b9c0).zvproj"},
      {{{"_id", ID}, {"name", "   "}}, "World (site f7a8b9c0).zvproj"},
      {{{"_id", ID}}, "World (site f7a8b9c0).zvproj"},
      {{{"_id", "abc"}, {"name", "x\\*\"<>|\t\r\ny"}}, "x_________y (site abc).zvproj"},
      {{{"name", "Solo"}}, "Solo.zvproj"},
      {{{"_id", "0123/../../../x"}, {"name", ".."}}, ".. (site _.._.._x).zvproj"},
  };
  for (const auto& [g, name] : cases) {
    EXPECT_EQ(StudioApi::download_path_for(g), data_file("projects/" + name)) << name.toStdString();
  }
}

TEST_F(DownloadTest, AWorldIsSavedInPlaceOfTheEarlierOneWithTheBearerToken) {
  sign_in(QStringLiteral("tok-d"));
  write_all(dest(), "earlier");
  // The world starts with a UTF-8 byte order mark: the check has to accept it, and the saved file
  // has to keep it.
  const QByteArray world = "\xEF\xBB\xBF{\"blocks\": [{\"Id\": \"a\"}]}";
  reply("/uploads/w1.zvproj", 200, world);
  zvtest::ConsoleCapture console;
  api->download_game(game());
  ASSERT_TRUE(answers->wait());
  EXPECT_EQ(answers->lines,
            QStringList{"game_downloaded: " + Answers::show(game()) + " | " + dest()});
  EXPECT_EQ(read_all(dest()), world) << "the bytes are kept as they came";
  EXPECT_EQ(project_files(), QStringList{"Castle (site f7a8b9c0).zvproj"}) << "no temporary file stays";
  EXPECT_EQ(last().headers.value("accept"), "*/*");
  EXPECT_EQ(last().headers.value("authorization"), "Bearer tok-d");
  EXPECT_TRUE(console.has("StudioApi: downloading \"Castle\" from " + site() + "/uploads/w1.zvproj"));
  EXPECT_TRUE(console.has("StudioApi: world saved to " + dest()));
}

TEST_F(DownloadTest, ARejectedAnswerLeavesTheEarlierFileAndNoTemporaryFile) {
  struct Case {
    int status;
    QByteArray body;
    QString text;
  };
  // The first three fail on content: blocks is not a list, the top level is not an object, the
  // text is not JSON. The 404 and 201 answers carry a valid world, so only their status can refuse
  // them.
  const std::vector<Case> cases = {
      {200, R"({"blocks": {}})", "The downloaded file is not a valid Zolvar world."},
      {200, R"([{"blocks": []}])", "The downloaded file is not a valid Zolvar world."},
      {200, "not json", "The downloaded file is not a valid Zolvar world."},
      {404, R"({"blocks": []})", "This world is no longer available on the site."},
      {500, "{}", "The site returned HTTP 500."},
      {201, R"({"blocks": []})", "The site returned HTTP 201."},
  };
  // Written once before the loop, so the file has to survive all the refusals in a row.
  write_all(dest(), "earlier");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.toStdString());
    answers->lines.clear();
    reply("/uploads/w1.zvproj", c.status, c.body);
    api->download_game(game());
    ASSERT_TRUE(answers->wait());
    EXPECT_EQ(answers->lines, QStringList{"game_download_failed: " + c.text});
    EXPECT_EQ(read_all(dest()), "earlier");
    EXPECT_EQ(project_files(), QStringList{"Castle (site f7a8b9c0).zvproj"});
  }
}

TEST_F(DownloadTest, AFirstDownloadThatFailsLeavesNothing) {
  reply("/uploads/w1.zvproj", 200, R"({"blocks": {}})");
  api->download_game(game());
  ASSERT_TRUE(answers->wait());
  EXPECT_TRUE(project_files().isEmpty()) << project_files().join(", ").toStdString();
}

TEST_F(DownloadTest, OnlyAPathOnTheSiteItselfIsFetched) {
  sign_in();
  const QString none = QStringLiteral("game_download_failed: This game has no world file on the site.");
  const std::vector<QString> refused = {"", "uploads/w1.zvproj", "@127.0.0.2/x.zvproj", "http://127.0.0.2/x.zvproj",
                                        ":1/x.zvproj"};
  for (const QString& url : refused) {
    answers->lines.clear();
    QVariantMap g = game();
    g["fileUrl"] = url;
    api->download_game(g);
    // There is no wait here: the refusal is already reported when the call returns.
    EXPECT_EQ(answers->lines, QStringList{none}) << url.toStdString();
  }
  // The condition never holds, so this just lets 50 ms pass in which a request sent by mistake
  // could arrive.
  zvtest::wait_until([] { return false; }, 50);
  EXPECT_TRUE(server.requests().isEmpty());
  // "//host" after the base is still a path on the site.
  answers->lines.clear();
  QVariantMap g = game();
  g["fileUrl"] = "//127.0.0.2/x.zvproj";
  api->download_game(g);
  ASSERT_TRUE(answers->wait());
  ASSERT_EQ(server.requests().size(), 1);
  EXPECT_TRUE(last().path.endsWith("/127.0.0.2/x.zvproj")) << last().path.toStdString();
}

}  // namespace
