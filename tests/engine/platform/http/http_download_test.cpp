#include "engine/platform/http_request.h"
#include "support/http_standin.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using engine::HttpRequest;
using zvtest::HttpStandin;

namespace {

class HttpDownload : public ::testing::Test {
protected:
  QString file(const char* name) const { return dir.path() + QLatin1Char('/') + QLatin1String(name); }
  // An absent file reads as a marker text, so it cannot pass for the empty file that the "/empty"
  // case expects.
  static QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  static QUrl url(const HttpStandin& s, const char* path) { return QUrl(QString::fromUtf8(s.base() + path)); }
  // Waits for a request the caller has already started. An empty result means that finished did
  // not come within timeout_ms.
  static std::optional<HttpRequest::Response> run(HttpRequest& req, int timeout_ms = 4000) {
    std::optional<HttpRequest::Response> out;
    QObject::connect(&req, &HttpRequest::finished, &req, [&](const HttpRequest::Response& r) { out = r; });
    zvtest::wait_until([&] { return out.has_value(); }, timeout_ms);
    return out;
  }
  QTemporaryDir dir;
};

// The i / 251 term shifts the sequence as it goes, so it does not repeat every 256 bytes: byte 0
// is 0 while byte 256 is 1793 & 0xff = 1. A chunk lost, doubled or out of place therefore shows in
// a comparison.
QByteArray pattern(int size) {
  QByteArray b(size, '\0');
  for (int i = 0; i < size; ++i) b[i] = char((i * 7 + i / 251) & 0xff);
  return b;
}

}  // namespace

TEST_F(HttpDownload, FinalAnswerGoesToTheFileWhateverItsStatus) {
  // The size is odd, so it is no multiple of an even chunk size and the last piece written is a
  // short one.
  const QByteArray big = pattern(300 * 1024 + 17);
  HttpStandin server;
  server.set_handler([&](const HttpStandin::Request& q) {
    HttpStandin::Reply r;
    if (q.path == "/big") r.body = big;
    if (q.path == "/err") {
      r.status = 500;
      r.body = "oops";
    }
    if (q.path == "/moved") {
      r.status = 302;
      r.body = "redirect page";
      r.headers.append(qMakePair(QByteArray("Location"), QByteArray("/small")));
    }
    if (q.path == "/small") r.body = "small";
    if (q.path == "/empty") r.body.clear();
    return r;
  });
  struct Case {
    const char* path;
    int status;
    QByteArray content;
  };
  const Case cases[] = {
      {"/big", 200, big},
      {"/err", 500, "oops"},
      {"/moved", 200, "small"},  // the redirect's own body is not the answer
      {"/empty", 200, ""},
  };
  for (const Case& c : cases) {
    const QString target = file("out.bin");
    QFile stale(target);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // The old text is longer than "oops" or "small", so a target that was not emptied first would
    // keep a tail of it and fail the comparison.
    stale.write("stale content that is longer than some answers");
    stale.close();

    HttpRequest req;
    req.set_download_file(target);
    ASSERT_TRUE(req.get(url(server, c.path))) << c.path;
    auto r = run(req);
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, c.status) << c.path;
    EXPECT_EQ(r->result, HttpRequest::Result::Ok) << c.path;
    // Bytes sent to the file are not kept in memory as well; downloaded tells how many there were.
    EXPECT_TRUE(r->body.isEmpty()) << c.path;
    EXPECT_EQ(r->downloaded, c.content.size()) << c.path;
    EXPECT_EQ(read(target), c.content) << c.path;
  }
}

TEST_F(HttpDownload, BodyIsOnDiskWhileItArrivesAndAnUnfinishedTransferLeavesNoFile) {
  const QByteArray first = pattern(200 * 1024);
  HttpStandin server;
  server.set_handler([&](const HttpStandin::Request&) {
    HttpStandin::Reply r;
    r.body = first;
    // The reply announces more than it sends, so the request keeps waiting for the rest and can be
    // ended in each of the three ways.
    r.truncated = true;
    return r;
  });
  enum class End { Timeout, Cancel, Destroy };
  for (End end : {End::Timeout, End::Cancel, End::Destroy}) {
    const QString target = file("partial.bin");
    auto req = std::make_unique<HttpRequest>();
    req->set_download_file(target);
    req->set_download_chunk_size(4096);
    req->set_timeout(end == End::Timeout ? 1.0 : 0);
    std::optional<HttpRequest::Response> out;
    // The request is its own context, so the connection goes away with it and out stays empty in
    // the Destroy case.
    QObject::connect(req.get(), &HttpRequest::finished, req.get(), [&](const HttpRequest::Response& r) { out = r; });
    ASSERT_TRUE(req->get(url(server, "/file")));
    // Everything sent so far reaches the disk before the transfer ends.
    EXPECT_TRUE(zvtest::wait_until([&] { return QFileInfo(target).size() == first.size(); }, 3000));
    EXPECT_FALSE(out.has_value());
    // No event loop runs between this call and the checks below, so cancel() itself must emit
    // finished and delete the file before it returns.
    if (end == End::Cancel) req->cancel();
    if (end == End::Destroy) req.reset();
    if (end == End::Timeout) {
      ASSERT_TRUE(zvtest::wait_until([&] { return out.has_value(); }, 3000));
    }
    EXPECT_FALSE(QFile::exists(target)) << int(end);
    if (end == End::Destroy) continue;
    ASSERT_TRUE(out);
    EXPECT_EQ(out->status, 0);
    EXPECT_EQ(out->downloaded, 0);
    EXPECT_EQ(out->result, end == End::Timeout ? HttpRequest::Result::Timeout : HttpRequest::Result::Cancelled);
  }
}

TEST_F(HttpDownload, StartErrorsAndTransportResultsAreNumbered) {
  HttpStandin server;
  HttpRequest req;
  req.set_download_file(file("no/such/folder/x.bin"));
  EXPECT_FALSE(req.get(url(server, "/x")));
  EXPECT_EQ(req.start_error(), HttpRequest::StartError::CantOpenFile);
  // The file is opened before anything is sent, so a bad path fails the start and the server never
  // sees a request.
  EXPECT_TRUE(server.requests().isEmpty());

  // An empty path switches the file off. With the bad folder still set, the next start would have
  // two reasons to fail.
  req.set_download_file(QString());
  EXPECT_FALSE(req.get(QUrl(QStringLiteral("ftp://127.0.0.1/x"))));
  EXPECT_EQ(req.start_error(), HttpRequest::StartError::NotWebAddress);

  // A port nobody listens on: refused, and the download file does not stay.
  quint16 closed_port = 0;
  {
    // Borrows a free port from the system and gives it back at the end of the block, which leaves
    // a port number with no listener.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closed_port = probe.serverPort();
  }
  const QString target = file("refused.bin");
  req.set_download_file(target);
  ASSERT_TRUE(req.get(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(closed_port))));
  // The earlier NotWebAddress is cleared by a start that works. The refused connection is reported
  // later, through the response.
  EXPECT_EQ(req.start_error(), HttpRequest::StartError::None);
  auto r = run(req);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 0);
  EXPECT_EQ(r->result, HttpRequest::Result::CantConnect);
  EXPECT_FALSE(QFile::exists(target));
}
