#pragma once

// The web service in-process on a free port, a clock the tests move, and a
// small HTTP client made of the program's own request class.

#include "web/admin_commands.h"
#include "web/web_service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace webtest {

struct Reply {
  int status = 0;
  QByteArray body;
  QJsonObject json;  // the body when it is a JSON object
  QJsonArray array;  // the body when it is a JSON array
  QString message() const { return json.value(QStringLiteral("message")).toString(); }
};

// One part of a multipart form: a text field when `file_name` is empty.
struct Part {
  QString name;
  QByteArray data;
  QString file_name;
};

class WebFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  // Starts (again) with these options; the data file stays.
  void restart(zvweb::WebOptions options);

  QString base() const { return service->base_url(); }
  Reply call(const QByteArray& method, const QString& path, const QByteArray& body = QByteArray(),
             const QString& token = QString(), const QByteArray& content_type = "application/json");
  Reply get(const QString& path, const QString& token = QString()) { return call("GET", path, {}, token); }
  Reply post(const QString& path, const QJsonObject& body, const QString& token = QString());
  Reply post_form(const QString& path, const QList<Part>& parts, const QString& token);

  // A user with the password "pw-<name>"; its token from a real sign-in.
  QString user(const QString& name);
  QString sign_in(const QString& name, const QString& password);
  // A published game of `owner` with a small world; its id.
  QString published_game(const QString& owner, const QString& name);
  // Every byte of the data file and its journal.
  QByteArray data_file_bytes() const;

  QTemporaryDir dir;
  QString data_path;
  qint64 now = 1'700'000'000;
  std::unique_ptr<zvweb::WebService> service;
  std::unique_ptr<zvweb::AdminCommands> admin;
  QStringList log;  // the service's request lines
};

QByteArray small_world();

}  // namespace webtest
