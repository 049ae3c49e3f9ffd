/*
 * Turns the loosely typed map of a service reply into a plain record, with text() and number()
 * replacing unusable values, so that code using the record needs no type checks.
 */
#include "client/session_records.h"

#include "engine/core/variant_util.h"

#include <cmath>

namespace {

// Other scalars are converted, so a number 7 becomes "7", while maps and lists give an empty text.
QString text(const QVariantMap& m, const char* key) {
  const QVariant v = m.value(QString::fromLatin1(key));
  if (!v.isValid() || v.isNull() || engine::is_map(v) || engine::is_list(v)) return QString();
  return v.toString();
}

// A whole number within int; anything else is 0.
int number(const QVariantMap& m, const char* key) {
  const QVariant v = m.value(QString::fromLatin1(key));
  if (!engine::is_number(v)) return 0;
  const double d = v.toDouble();
  // Checked before the cast, because converting an out-of-range or non-finite double to int is
  // undefined.
  if (!std::isfinite(d) || d > 2147483647.0 || d < -2147483648.0) return 0;
  return int(d);
}

}  // namespace

SiteSessionRecord SiteSessionRecord::from_map(const QVariantMap& m) {
  SiteSessionRecord r;
  r.code = text(m, "code");
  r.relay_host = text(m, "relayHost");
  r.relay_port = number(m, "relayPort");
  r.relay_token = text(m, "relayToken");
  r.host_ip = text(m, "hostIp");
  r.port = number(m, "port");
  r.local_ip = text(m, "localIp");
  r.your_ip = text(m, "yourIp");
  r.game_id = text(m, "gameId");
  r.game_name = text(m, "gameName");
  return r;
}
