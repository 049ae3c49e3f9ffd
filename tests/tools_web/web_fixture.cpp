/*
 * Runs the web service inside the test process and talks to it over HTTP, so tests see what a
 * client would see. SetUp picks a database path in a temporary folder and leaves the rest to
 * restart, which builds the service and then the admin commands on its data. The request helpers
 * end in call, which sends one request and waits for the answer. Service time is read from the
 * fixture's now, so it stands still until a test moves it.
 */
#include "web_fixture.h"

#include "engine/platform/http_request.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace webtest {

QByteArray small_world() { return R"({"meta":{"name":"W","format":2},"blocks":[{"Id":"1","Type":"Block"}]})"; }

void WebFixture::SetUp() {
  ASSERT_TRUE(dir.isValid());
  data_path = dir.filePath(QStringLiteral("web.sqlite"));
  restart(zvweb::WebOptions());
}

void WebFixture::TearDown() {
  admin.reset();
  service.reset();
}

void WebFixture::restart(zvweb::WebOptions options) {
  // The admin object works on the service's data and goes first. The old service is gone before
  // the new one opens the same file.
  admin.reset();
  service.reset();
  // Replaces any clock the caller put into the options.
  options.clock = [this] { return now; };
  service = std::make_unique<zvweb::WebService>(options);
  QString error;
  ASSERT_TRUE(service->open(data_path, &error)) << error.toStdString();
  ASSERT_TRUE(service->listen(&error)) << error.toStdString();
  // The log is not cleared on a restart, so it runs on across services.
  QObject::connect(service.get(), &zvweb::WebService::request_logged, service.get(),
                   [this](const QString& line) { log.append(line); });
  admin = std::make_unique<zvweb::AdminCommands>(service->data(), service->options());
}

Reply WebFixture::call(const QByteArray& method, const QString& path, const QByteArray& body, const QString& token,
                       const QByteArray& content_type) {
  engine::HttpRequest request;
  request.set_timeout(10);
  request.set_header("Accept", "application/json");
  // A POST names its content type even with an empty body; a GET or DELETE without a body does
  // not.
  if (!body.isEmpty() || method == "POST") request.set_header("Content-Type", content_type);
  request.set_bearer_token(token);
  Reply out;
  bool done = false;
  QObject::connect(&request, &engine::HttpRequest::finished, &request, [&](const engine::HttpRequest::Response& r) {
    out.status = r.status;
    out.body = r.body;
    done = true;
  });
  // If sending fails or the wait runs out, the status stays 0, which matches no status a test
  // expects.
  if (!request.send(method, QUrl(base() + path), body)) return out;
  EXPECT_TRUE(zvtest::wait_until([&] { return done; }, 10000)) << method.constData() << " " << path.toStdString();
  // An HTML page does not parse as JSON and leaves both json and array empty.
  const QJsonDocument doc = QJsonDocument::fromJson(out.body);
  out.json = doc.object();
  out.array = doc.array();
  return out;
}

Reply WebFixture::post(const QString& path, const QJsonObject& body, const QString& token) {
  return call("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact), token);
}

Reply WebFixture::post_form(const QString& path, const QList<Part>& parts, const QString& token) {
  // The boundary must not occur inside any part's data, or the form would be split there.
  const QByteArray boundary = "----ZolvarStudio123456789";
  QByteArray body;
  for (const Part& p : parts) {
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + p.name.toUtf8() + "\"";
    if (!p.file_name.isEmpty()) body += "; filename=\"" + p.file_name.toUtf8() + "\"\r\nContent-Type: application/octet-stream";
    body += "\r\n\r\n" + p.data + "\r\n";
  }
  body += "--" + boundary + "--\r\n";
  return call("POST", path, body, token, "multipart/form-data; boundary=" + boundary);
}

QString WebFixture::user(const QString& name) {
  const auto r = admin->add_user(name, QStringLiteral("pw-") + name);
  EXPECT_TRUE(r.ok) << r.text.toStdString();
  return sign_in(name, QStringLiteral("pw-") + name);
}

QString WebFixture::sign_in(const QString& name, const QString& password) {
  const Reply r = post(QStringLiteral("/api/client/login"),
                       QJsonObject{{QStringLiteral("username"), name}, {QStringLiteral("password"), password}});
  EXPECT_EQ(r.status, 200) << r.body.constData();
  return r.json.value(QStringLiteral("token")).toString();
}

QString WebFixture::published_game(const QString& owner, const QString& name) {
  // The text is the new game's id on success; on failure it is shown as the reason.
  const auto r = admin->publish_game(owner, name, small_world());
  EXPECT_TRUE(r.ok) << r.text.toStdString();
  return r.text;
}

QByteArray WebFixture::data_file_bytes() const {
  QByteArray all;
  // SQLite can keep recent writes in the "-wal" file for a while, so the main file alone may miss
  // them. Files that do not exist are skipped.
  for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
    QFile f(data_path + suffix);
    if (f.open(QIODevice::ReadOnly)) all += f.readAll();
  }
  return all;
}

}  // namespace webtest
