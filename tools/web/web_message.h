#pragma once

// One HTTP request and its reply as the routes see them.

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <functional>
#include <optional>

namespace zvweb {

struct WebRequest {
  QByteArray method;  // "GET", "POST", ...
  QStringList segments;  // the path's segments, each percent-decoded
  QUrlQuery query;
  QHash<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray body;
  QString peer;  // the caller's address, IPv4 as dotted text
  QStringList params;  // segments matched by the route's "*"

  QString param(int i) const { return params.value(i); }
  QString query_value(const QString& key) const { return query.queryItemValue(key, QUrl::FullyDecoded); }
  // The token of "Authorization: Bearer <token>", or "".
  QString bearer() const;
  // The body as a JSON object; nothing when it is not one.
  std::optional<QJsonObject> json_object() const;
};

struct WebReply {
  int status = 200;
  QByteArray content_type = "application/json";
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers;
  // Work too slow for the event loop (password hashing): when set, it runs on
  // a worker thread and what it returns, run back on the loop, is the reply.
  std::function<std::function<WebReply()>()> later;

  static WebReply deferred(std::function<std::function<WebReply()>()> work);

  static WebReply json(const QJsonObject& object, int status = 200);
  static WebReply json(const QJsonArray& array, int status = 200);
  // A failure: the status and a `message` for the user.
  static WebReply error(int status, const QString& message);
  static WebReply data(const QByteArray& content_type, const QByteArray& body, int status = 200);
};

// A JSON value read as text the way a lenient reader does: numbers and
// booleans in their JSON spelling, anything else "".
QString json_text(const QJsonValue& value);

}  // namespace zvweb
