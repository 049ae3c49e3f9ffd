/*
 * Writes a drag of explorer rows as compact JSON under its own mime type and reads it back.
 * Reading fills a local payload and copies it out only after every check has passed, so a refused
 * drag leaves the caller's value untouched.
 */
#include "studio/panels/explorer_records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>

QMimeData* ExplorerDragPayload::to_mime() const {
  QJsonObject o;
  o.insert(QStringLiteral("type"), type);
  o.insert(QStringLiteral("ids"), QJsonArray::fromStringList(ids));
  // Made without a parent, so the caller owns it until it hands it on.
  auto* mime = new QMimeData();
  mime->setData(QString::fromLatin1(MIME_TYPE), QJsonDocument(o).toJson(QJsonDocument::Compact));
  return mime;
}

bool ExplorerDragPayload::from_mime(const QMimeData* mime, ExplorerDragPayload& out) {
  const QString format = QString::fromLatin1(MIME_TYPE);
  if (!mime || !mime->hasFormat(format)) return false;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(mime->data(format), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
  const QJsonObject o = doc.object();
  if (o.value(QStringLiteral("type")).toString() != TYPE) return false;
  const QJsonValue ids = o.value(QStringLiteral("ids"));
  if (!ids.isArray()) return false;
  ExplorerDragPayload p;
  p.type = TYPE;
  for (const QJsonValue& v : ids.toArray()) {
    // One id that is not text refuses the whole drag; an empty list is accepted.
    if (!v.isString()) return false;
    p.ids << v.toString();
  }
  out = p;
  return true;
}
