#include "engine/platform/http_request.h"
#include "support/http_standin.h"
#include "support/test_util.h"

#include <gtest/gtest.h>
#include <optional>

using engine::HttpRequest;
using zvtest::HttpStandin;

namespace {

// The request must already be started. Empty means that no finished signal came within timeout_ms,
// which is different from a response that reports a failure.
std::optional<HttpRequest::Response> run(HttpRequest& req, int timeout_ms = 4000) {
  std::optional<HttpRequest::Response> out;
  QObject::connect(&req, &HttpRequest::finished, &req, [&](const HttpRequest::Response& r) { out = r; });
  zvtest::wait_until([&] { return out.has_value(); }, timeout_ms);
  return out;
}

QUrl url(const HttpStandin& s, const char* path) { return QUrl(QString::fromUtf8(s.base() + path)); }

}  // namespace

TEST(HttpRequest, ErrorStatusIsAnAnswerWithItsBody) {
  HttpStandin server;
  server.set_handler([](const HttpStandin::Request&) {
    HttpStandin::Reply r;
    r.status = 403;
    r.body = R"({"error":"muted"})";
    return r;
  });
  HttpRequest req;
  req.set_header("Content-Type", "application/json");
  ASSERT_TRUE(req.post(url(server, "/api/x"), R"({"a":1})"));
  auto r = run(req);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
  EXPECT_EQ(r->body, R"({"error":"muted"})");
  // error is for requests that got no answer; a 403 arrived in full, so it stays empty.
  EXPECT_TRUE(r->error.isEmpty());
  ASSERT_EQ(server.requests().size(), 1);
  EXPECT_EQ(server.requests()[0].method, "POST");
  EXPECT_EQ(server.requests()[0].body, R"({"a":1})");
  EXPECT_EQ(server.requests()[0].headers.value("content-type"), "application/json");
}

TEST(HttpRequest, BearerTokenGoesToLoopbackHttp) {
  HttpStandin server;
  HttpRequest req;
  req.set_bearer_token(QStringLiteral("tok123"));
  ASSERT_TRUE(req.get(url(server, "/api/auth/me")));
  auto r = run(req);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  ASSERT_EQ(server.requests().size(), 1);
  EXPECT_EQ(server.requests()[0].headers.value("authorization"), "Bearer tok123");
}

TEST(HttpRequest, RefusesSecretsOverPlainHttpToOtherHostsAndNonWebSchemes) {
  // starts is what post should return. A token and a body marked secret are each enough to rule
  // out plain HTTP to another host, while the last three addresses are refused with no secret
  // involved.
  struct Case {
    const char* url;
    bool token;
    bool secret_body;
    bool starts;
  };
  const Case cases[] = {
      {"http://example.com/api", true, false, false},
      {"http://10.0.0.5:8080/api", false, true, false},
      {"http://127.0.0.2:1/api", true, false, true},  // loopback range
      {"ftp://127.0.0.1/x", false, false, false},
      {"file:///etc/passwd", false, false, false},
      {"not a url", false, false, false},
  };
  for (const Case& c : cases) {
    HttpRequest req;
    if (c.token) req.set_bearer_token(QStringLiteral("secret"));
    req.set_secret_body(c.secret_body);
    // The loopback row does start, but nothing needs to answer there: a short deadline and the
    // cancel below end it.
    req.set_timeout(0.5);
    EXPECT_EQ(req.post(QUrl(QString::fromLatin1(c.url)), "{}"), c.starts) << c.url;
    req.cancel();
  }
  EXPECT_TRUE(HttpRequest::secure_for_secrets(QUrl(QStringLiteral("https://zolvar.example/api"))));
  EXPECT_TRUE(HttpRequest::secure_for_secrets(QUrl(QStringLiteral("http://[::1]:5/api"))));
  // This host name merely begins with a loopback address. Comparing only the start of the host
  // would let it through, so the whole host has to count.
  EXPECT_FALSE(HttpRequest::secure_for_secrets(QUrl(QStringLiteral("http://127.0.0.1.evil.test/api"))));
}

TEST(HttpRequest, RedirectToAnotherOriginDropsTokenAndSeeOtherBecomesGet) {
  HttpStandin other;
  HttpStandin server;
  const QByteArray target = other.base() + "/landing";
  server.set_handler([target](const HttpStandin::Request&) {
    HttpStandin::Reply r;
    r.status = 303;
    r.body.clear();
    r.headers.append(qMakePair(QByteArray("Location"), target));
    return r;
  });
  HttpRequest req;
  req.set_bearer_token(QStringLiteral("tok"));
  ASSERT_TRUE(req.post(url(server, "/start"), "{\"x\":1}"));
  auto r = run(req);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  ASSERT_EQ(other.requests().size(), 1);
  // After a 303 the POST is followed up with a GET. The token reached the first server, as checked
  // below, and must not travel on to the second.
  EXPECT_EQ(other.requests()[0].method, "GET");
  EXPECT_FALSE(other.requests()[0].headers.contains("authorization"));
  EXPECT_EQ(server.requests()[0].headers.value("authorization"), "Bearer tok");
}

TEST(HttpRequest, RedirectsNeverReportsTheRedirectItself) {
  HttpStandin server;
  server.set_handler([](const HttpStandin::Request& q) {
    HttpStandin::Reply r;
    if (q.path == "/a") {
      r.status = 302;
      r.headers.append(qMakePair(QByteArray("Location"), QByteArray("/b")));
    }
    return r;
  });
  HttpRequest req;
  req.set_redirects(HttpRequest::Redirects::Never);
  ASSERT_TRUE(req.get(url(server, "/a")));
  auto r = run(req);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 302);
  // Had the redirect been followed, a second request for "/b" would have been recorded here.
  EXPECT_EQ(server.requests().size(), 1);
}

TEST(HttpRequest, DeadlineEndsASilentServer) {
  HttpStandin server;
  server.set_handler([](const HttpStandin::Request&) {
    HttpStandin::Reply r;
    r.never_answer = true;
    return r;
  });
  HttpRequest req;
  // The deadline is a tenth of the 3 seconds allowed to run below, so the result comes from the
  // request itself and not from the test giving up.
  req.set_timeout(0.3);
  ASSERT_TRUE(req.get(url(server, "/slow")));
  // The refused second start must leave the first request untouched, which goes on to report its
  // own timeout.
  EXPECT_FALSE(req.post(url(server, "/second"), "{}"));  // one at a time
  auto r = run(req, 3000);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 0);
  EXPECT_EQ(r->error, QStringLiteral("timeout"));
  EXPECT_FALSE(req.is_running());
}
