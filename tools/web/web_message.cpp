/*
 * Reads the token and JSON body out of a request and builds the kinds of reply that routes return.
 * Errors go through json(), so they share its content type and shape.
 */
#include "web_message.h"

#include <QJsonDocument>

namespace zvweb {

QString WebRequest::bearer() const {
  const QByteArray h = headers.value("authorization").trimmed();
  // The scheme matches in any case: "bearer  abc" gives "abc". A bare "Bearer" is shorter than the
  // seven characters compared, so it gives "".
  if (!h.left(7).toLower().startsWith("bearer ")) return {};
  return QString::fromUtf8(h.mid(7).trimmed());
}

std::optional<QJsonObject> WebRequest::json_object() const {
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
  // An empty body is a parse error, and an array is no object; both give nothing.
  if (err.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object();
}

WebReply WebReply::json(const QJsonObject& object, int status) {
  WebReply r;
  r.status = status;
  r.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
  return r;
}

WebReply WebReply::json(const QJsonArray& array, int status) {
  WebReply r;
  r.status = status;
  r.body = QJsonDocument(array).toJson(QJsonDocument::Compact);
  return r;
}

WebReply WebReply::error(int status, const QString& message) {
  return json(QJsonObject{{QStringLiteral("message"), message}}, status);
}

WebReply WebReply::deferred(std::function<std::function<WebReply()>()> work) {
  WebReply r;
  r.later = std::move(work);
  return r;
}

WebReply WebReply::data(const QByteArray& content_type, const QByteArray& body, int status) {
  WebReply r;
  r.status = status;
  r.content_type = content_type;
  r.body = body;
  return r;
}

QString json_text(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  if (v.isDouble()) {
    const double d = v.toDouble();
    // Whole numbers are printed as integers, since QString::number on a double would turn 1234567
    // into "1.23457e+06".
    if (d == double(qint64(d))) return QString::number(qint64(d));
    return QString::number(d);
  }
  return {};
}

}  // namespace zvweb
