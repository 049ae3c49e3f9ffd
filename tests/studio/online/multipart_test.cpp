// Upload forms: the body byte for byte, the boundary, media types and the
// file names a part may carry.

#include "api_fixture.h"
#include "studio/online/multipart_body.h"

#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Checks the pieces of an upload form on their own and then a whole form as it reaches the server.
// The first tests call the static MultipartBody functions for media types, file names and
// boundaries directly. The last one submits a game through the API client and compares the
// received body with a stored fixture, after replacing the boundary, which differs on every run.
TEST(MultipartBody, MediaTypesGoByTheExtensionInAnyCase) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"a/cover.png", "image/png"},          {"b.PNG", "image/png"},
      {"c.jpg", "image/jpeg"},               {"d.JpEg", "image/jpeg"},
      {"e.webp", "image/webp"},              {"f.gif", "image/gif"},
      {"W.ZVPROJ", "application/json"},      {"g.json", "application/json"},
      {"h.zip", "application/zip"},          {"hat.zvmodel", "application/octet-stream"},
      {"noext", "application/octet-stream"}, {"png", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(MultipartBody::media_type(path), type) << path;
}

TEST(MultipartBody, AFileNameIsTheLastComponentAndCannotAddHeaderLines) {
  // Quotes would end the file name early and a line break would start a new header. Double quotes
  // become single ones, and each control character becomes one underscore, so CR LF gives two.
  // Letters outside ASCII are kept.
  const std::vector<std::pair<QString, QString>> cases = {
      {"/tmp/x/my \"best\".png", "my 'best'.png"},
      {"/tmp/a\r\nContent-Type: text-html.png", "a__Content-Type: text-html.png"},
      {"/tmp/tab\there\x7f.png", "tab_here_.png"},
      {"/tmp/été.png", "été.png"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(MultipartBody::file_name(path), name) << path.toStdString();
}

TEST(MultipartBody, BoundariesAreThePrefixWithDigitsAndDifferEachTime) {
  const QByteArray a = MultipartBody::new_boundary();
  const QByteArray b = MultipartBody::new_boundary();
  const QRegularExpression re(QStringLiteral("^----ZolvarStudio[0-9]+$"));
  EXPECT_TRUE(re.match(QString::fromLatin1(a)).hasMatch()) << a.toStdString();
  EXPECT_NE(a, b);
}

class UploadFormTest : public ApiTest {};

TEST_F(UploadFormTest, ASubmittedGameIsSentAsTheExpectedBytes) {
  QTemporaryDir dir;
  write_all(dir.filePath("W.ZVPROJ"), "{\"blocks\": []}\n");
  // The length is given because the data ends in a zero byte, where a plain C string would stop;
  // the upload must carry all nine bytes.
  write_all(dir.filePath("my \"best\".png"), QByteArray("\x89PNG\r\n\x1a\n\x00", 9));
  write_all(dir.filePath("shot.JPEG"), "JPEG");
  sign_in();
  api->submit_game(QStringLiteral("Castle é"), QStringLiteral("Two towers\r\nand a gate"), dir.filePath("W.ZVPROJ"),
                   dir.filePath("my \"best\".png"), {dir.filePath("gone.png"), dir.filePath("shot.JPEG")},
                   QStringLiteral("c1"));
  ASSERT_TRUE(answers->wait());
  const auto& r = last();
  const QByteArray type = r.headers.value("content-type");
  ASSERT_TRUE(type.startsWith("multipart/form-data; boundary=----ZolvarStudio")) << type.toStdString();
  const QByteArray boundary = type.mid(QByteArray("multipart/form-data; boundary=").size());
  QByteArray body = r.body;
  body.replace(boundary, "BOUNDARY");
  const QByteArray expected = read_all(zvtest::fixture("studio_online/submit_form.bin"));
  // An empty fixture would make the comparison below meaningless, so it is ruled out first.
  ASSERT_FALSE(expected.isEmpty());
  EXPECT_EQ(body, expected) << body.toStdString();
}

}  // namespace
