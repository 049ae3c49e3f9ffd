/*
 * Reads the service's JSON answer into an UpdateManifest and decides whether one version text is
 * newer than another. Parsing is tolerant below the top level: a badly typed field turns empty
 * instead of failing the whole answer. The version rule looks at build numbers first and compares
 * whole texts only when the local build has none.
 */
#include "client/update_manifest.h"

#include "engine/core/json.h"
#include "engine/core/variant_util.h"

#include <QRegularExpression>
#include <QVariantMap>

namespace {

// Integers as digits, reals as the JSON writer spells them: the same text every run.
QString size_text(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return {};
  // A size sent as "1000" and one sent as 1000 give the same text, so fingerprint() does not
  // change with the spelling.
  if (engine::is_string(v)) return v.toString();
  if (engine::is_integer(v)) return QString::number(v.toLongLong());
  if (engine::is_number(v)) return QString::fromLatin1(engine::Json::number_text(v.toDouble()));
  return QString::fromUtf8(engine::Json::write(v));
}

}  // namespace

std::optional<UpdateManifest> UpdateManifest::parse(const QByteArray& body) {
  const engine::Json::ParseResult parsed = engine::Json::parse(body);
  if (!parsed.ok || !engine::is_map(parsed.value)) return std::nullopt;
  const QVariantMap m = parsed.value.toMap();
  UpdateManifest out;
  const QVariant version = m.value(QStringLiteral("version"));
  if (engine::is_string(version) || engine::is_number(version)) out.version = version.toString().trimmed();
  const QVariant files = m.value(QStringLiteral("files"));
  out.files_is_object = engine::is_map(files);
  // Anything but an object converts to an empty map and the loop is skipped. files_is_object keeps
  // that case apart from an object without entries.
  const QVariantMap entries = files.toMap();
  for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
    if (!engine::is_map(it.value())) continue;
    const QVariantMap e = it.value().toMap();
    const QVariant url = e.value(QStringLiteral("url"));
    // An entry without a text url is kept with an empty one, so the platform still appears in the
    // map.
    out.files.insert(it.key(), UpdateFileEntry{engine::is_string(url) ? url.toString().trimmed() : QString(),
                                               size_text(e.value(QStringLiteral("size")))});
  }
  return out;
}

QString UpdateManifest::fingerprint() const {
  return version + QLatin1Char('|') + files.value(QStringLiteral("windows")).size;
}

int UpdateVersion::build_number(const QString& version) {
  static const QRegularExpression re(QStringLiteral("b(\\d+)"));
  const QRegularExpressionMatch m = re.match(version);
  if (!m.hasMatch()) return -1;
  bool ok = false;
  const int n = m.captured(1).toInt(&ok);
  // Digits too large for int count as no number. "0.7 client-b202" gives 202.
  return ok ? n : -1;
}

bool UpdateVersion::is_newer(const QString& remote, const QString& local) {
  const int r = build_number(remote);
  const int l = build_number(local);
  // Against a local b202, b203 is newer, while b202 and b201 are not.
  if (r >= 0 && l >= 0) return r > l;
  if (l >= 0) return false;
  return remote != local;
}
