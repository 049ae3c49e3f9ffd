#include "engine/platform/http_request.h"
#include "support/http_standin.h"
#include "support/test_util.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using engine::HttpRequest;
using zvtest::HttpStandin;

// A progress display reads how much of the final answer is on disk and how
// long the server said it is; a redirect's own body counts for neither.
TEST(HttpDownloadProgress, CountsTheFinalAnswerAgainstItsAnnouncedLength) {
  QTemporaryDir dir;
  const QByteArray part(150 * 1024, 'z');
  HttpStandin server;
  server.set_handler([&](const HttpStandin::Request& q) {
    HttpStandin::Reply r;
    if (q.path == "/moved") {
      r.status = 302;
      r.body = QByteArray(5000, 'r');
      r.headers.append(qMakePair(QByteArray("Location"), QByteArray("/file")));
      return r;
    }
    r.body = part;
    r.truncated = true;  // announces twice what it sends
    return r;
  });
  HttpRequest req;
  EXPECT_EQ(req.bytes_received(), 0);
  EXPECT_EQ(req.bytes_total(), -1);
  req.set_download_file(dir.path() + QStringLiteral("/pkg.bin"));
  ASSERT_TRUE(req.get(QUrl(QString::fromUtf8(server.base() + "/moved"))));
  ASSERT_TRUE(zvtest::wait_until([&] { return req.bytes_received() == part.size(); }, 4000));
  EXPECT_EQ(req.bytes_total(), 2 * part.size());
  req.cancel();
  EXPECT_EQ(req.bytes_total(), -1);
}
