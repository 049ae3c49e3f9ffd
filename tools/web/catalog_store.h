#pragma once

// The asset library (models, sounds, decal images, scripts) and the custom
// cosmetics (faces, shirts, accessories).

#include "web_db.h"
#include "web_records.h"

#include <QList>
#include <optional>

namespace zvweb {

class CatalogStore {
public:
  explicit CatalogStore(WebDb& db) : _db(db) {}

  std::optional<Asset> add_asset(const QString& kind, const QString& name, const QString& file_id);
  std::optional<Asset> asset(qint64 id);
  // Assets of a kind whose name holds `text` (all for ""), oldest first.
  QList<Asset> assets(const QString& kind, const QString& text, int limit);

  std::optional<Cosmetic> add_cosmetic(const Cosmetic& cosmetic, qint64 owner_id, qint64 now);
  QList<Cosmetic> approved_cosmetics();

  // Extensions a file of each kind may have.
  static QStringList asset_exts(const QString& kind);
  static QStringList cosmetic_exts(const QString& kind);

private:
  WebDb& _db;
};

}  // namespace zvweb
