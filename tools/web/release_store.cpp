#include "release_store.h"

namespace zvweb {

bool ReleaseStore::add(const Release& r, qint64 now) {
  return _db.run(QStringLiteral("INSERT INTO releases (face, platform, version, file_id, size, created)"
                                " VALUES (?, ?, ?, ?, ?, ?)"),
                 {r.face, r.platform, r.version, r.file_id, r.size, now})
      .has_value();
}

QList<Release> ReleaseStore::_select(const QString& where_and_order, const QVariantList& values) {
  QList<Release> out;
  auto q = _db.run(QStringLiteral("SELECT r.face, r.platform, r.version, r.file_id, f.ext, r.size FROM releases r"
                                  " JOIN files f ON f.id = r.file_id ") +
                       where_and_order,
                   values);
  while (q && q->next()) {
    out.append(Release{q->value(0).toString(), q->value(1).toString(), q->value(2).toString(), q->value(3).toString(),
                       q->value(4).toString(), q->value(5).toLongLong()});
  }
  return out;
}

QList<Release> ReleaseStore::latest(const QString& face, const QString& platform) {
  const QList<Release> newest =
      _select(QStringLiteral("WHERE r.face = ? AND r.platform = ? ORDER BY r.id DESC LIMIT 1"), {face, platform});
  if (newest.isEmpty()) return {};
  // A platform published twice for one version: its newest package wins.
  const QList<Release> all =
      _select(QStringLiteral("WHERE r.face = ? AND r.version = ? ORDER BY r.id DESC"), {face, newest.first().version});
  QList<Release> out;
  QStringList seen;
  for (const Release& r : all) {
    if (seen.contains(r.platform)) continue;
    seen.append(r.platform);
    out.append(r);
  }
  return out;
}

std::optional<Release> ReleaseStore::latest_installer() {
  const QList<Release> rows =
      _select(QStringLiteral("WHERE r.platform = 'windows' AND f.ext = 'msi' ORDER BY r.id DESC LIMIT 1"), {});
  if (rows.isEmpty()) return std::nullopt;
  return rows.first();
}

std::optional<Release> ReleaseStore::by_file(const QString& file_id) {
  const QList<Release> rows = _select(QStringLiteral("WHERE r.file_id = ? LIMIT 1"), {file_id});
  if (rows.isEmpty()) return std::nullopt;
  return rows.first();
}

}  // namespace zvweb
