// Splitting multipart bodies as the Studio sends them, and refusing broken ones.

#include "web/multipart_form.h"

#include <gtest/gtest.h>

using zvweb::MultipartForm;

namespace {
// The boundary itself starts with four dashes. Delimiters in the body put two more in front, which
// is why they show six.
const QByteArray TYPE = "multipart/form-data; boundary=----ZolvarStudio42";

// Lines passed in extra must end in CRLF themselves, because the blank line that ends the headers
// follows directly. The CRLF after data belongs to the next delimiter, not to the content.
QByteArray part(const QByteArray& disposition, const QByteArray& data, const QByteArray& extra = {}) {
  return "------ZolvarStudio42\r\nContent-Disposition: form-data; " + disposition + "\r\n" + extra + "\r\n" + data + "\r\n";
}
const QByteArray END = "------ZolvarStudio42--\r\n";
}  // namespace

TEST(MultipartForm, FieldsAndFilesWithBinaryBodies) {
  // The length is given because the data holds a zero byte; without it the array would stop after
  // 26 of the 28 bytes. The CRLF and two dashes inside look like the start of a delimiter but are
  // content.
  const QByteArray binary = QByteArray("\x89PNG\r\n--not-the-boundary\r\n\0\xff", 28);
  const QByteArray body = part("name=\"name\"", "Castle") + part("name=\"description\"", "") +
                          part("name=\"image\"; filename=\"my name=x.png\"", binary, "Content-Type: image/png\r\n") +
                          part("name=\"screenshots\"; filename=\"a.png\"", "A") +
                          part("name=\"screenshots\"; filename=\"b.png\"", "B") + END;
  const auto form = MultipartForm::parse(TYPE, body);
  ASSERT_TRUE(form.has_value());
  EXPECT_EQ(form->field(QStringLiteral("name")), QStringLiteral("Castle"));
  // Checks presence and not just the value, so a field sent empty is told apart from one not sent.
  EXPECT_TRUE(form->fields.contains(QStringLiteral("description")));
  const zvweb::FormFile* image = form->file(QStringLiteral("image"));
  ASSERT_NE(image, nullptr);
  // A space and an equals sign inside the quotes must not split the parameter.
  EXPECT_EQ(image->file_name, QStringLiteral("my name=x.png"));
  EXPECT_EQ(image->content_type, QByteArray("image/png"));
  EXPECT_EQ(image->data, binary);
  // Files sharing a name are all kept, not overwritten by the last.
  EXPECT_EQ(form->files_named(QStringLiteral("screenshots")).size(), 2);
  EXPECT_EQ(form->file(QStringLiteral("missing")), nullptr);

  // A quoted boundary is the same boundary.
  EXPECT_TRUE(MultipartForm::parse("multipart/form-data; boundary=\"----ZolvarStudio42\"", body).has_value());
}

TEST(MultipartForm, BrokenBodiesAreRefused) {
  const QByteArray good = part("name=\"name\"", "Castle") + END;
  struct Case {
    const char* what;
    QByteArray type;
    QByteArray body;
  };
  // Rows that reuse good differ from a valid form in their type alone, so the refusal is down to
  // the header.
  const Case cases[] = {
      {"no closing delimiter", TYPE, part("name=\"name\"", "Castle")},
      {"another boundary", "multipart/form-data; boundary=other", good},
      {"no boundary", "multipart/form-data", good},
      {"not multipart", "application/json", good},
      {"part without a name", TYPE, part("filename=\"x.png\"", "x") + END},
      {"part without a blank line", TYPE, "------ZolvarStudio42\r\nContent-Disposition: form-data; name=\"a\"\r\n"},
      {"empty body", TYPE, QByteArray()},
  };
  for (const Case& c : cases) EXPECT_FALSE(MultipartForm::parse(c.type, c.body).has_value()) << c.what;
}
