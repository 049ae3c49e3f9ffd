/*
 * Converts between message maps and their JSON envelope; the text versions go through the UTF-8
 * ones, so both follow the same rules.
 */
#include "shell/net_protocol.h"

#include "engine/core/json.h"
#include "engine/core/variant_util.h"

QByteArray NetProtocol::pack_utf8(const QString& msg, const QVariantMap& payload) {
  QVariantMap copy = engine::deep_copy(payload);
  // Inserted after the copy, so msg replaces any "t" the payload brought along.
  copy.insert(QStringLiteral("t"), msg);
  return engine::Json::write(copy);
}

QString NetProtocol::pack(const QString& msg, const QVariantMap& payload) {
  return QString::fromUtf8(pack_utf8(msg, payload));
}

QVariantMap NetProtocol::unpack_utf8(const QByteArray& text) {
  if (text.isEmpty()) return {};
  const engine::Json::ParseResult r = engine::Json::parse(text);
  if (!r.ok || r.value.typeId() != QMetaType::QVariantMap) return {};
  return r.value.toMap();
}

QVariantMap NetProtocol::unpack(const QString& text) { return unpack_utf8(text.toUtf8()); }
