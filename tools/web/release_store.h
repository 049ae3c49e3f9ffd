#pragma once

// Published builds of both faces, one package per platform and version.

#include "web_db.h"
#include "web_records.h"

#include <QList>
#include <optional>

namespace zvweb {

class ReleaseStore {
public:
  explicit ReleaseStore(WebDb& db) : _db(db) {}

  bool add(const Release& release, qint64 now);
  // The newest version of the face that has a package for the platform,
  // with every package of that version.
  QList<Release> latest(const QString& face, const QString& platform);
  // The newest Windows installer package of either face.
  std::optional<Release> latest_installer();
  // The package that an address "/downloads/<id>.<ext>" names.
  std::optional<Release> by_file(const QString& file_id);

private:
  QList<Release> _select(const QString& where_and_order, const QVariantList& values);

  WebDb& _db;
};

}  // namespace zvweb
