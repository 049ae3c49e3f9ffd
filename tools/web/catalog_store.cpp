/*
 * Keeps the rows for assets and cosmetics in the database and decides which file extensions each
 * kind accepts. A row holds only a file id, and reads join the files table to get the extension,
 * so a row without its file is left out. A failed query shows up as an empty optional or an empty
 * list, which a caller cannot tell from having no match.
 */
#include "catalog_store.h"

#include "secrets.h"

namespace zvweb {

// Kinds match exactly, including case, so "Model" gives the empty list that callers take as an
// unknown kind.
QStringList CatalogStore::asset_exts(const QString& kind) {
  if (kind == QLatin1String("model")) return {QStringLiteral("zvmodel"), QStringLiteral("json")};
  if (kind == QLatin1String("sound")) return {QStringLiteral("wav"), QStringLiteral("ogg"), QStringLiteral("mp3")};
  if (kind == QLatin1String("image"))
    return {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("webp"),
            QStringLiteral("gif")};
  if (kind == QLatin1String("script")) return {QStringLiteral("lua"), QStringLiteral("zol"), QStringLiteral("txt")};
  return {};
}

QStringList CatalogStore::cosmetic_exts(const QString& kind) {
  if (kind == QLatin1String("accessory")) return {QStringLiteral("zvmodel"), QStringLiteral("json")};
  // Unlike asset images, these do not accept gif.
  if (kind == QLatin1String("face") || kind == QLatin1String("shirt"))
    return {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("webp")};
  return {};
}

std::optional<Asset> CatalogStore::add_asset(const QString& kind, const QString& name, const QString& file_id) {
  auto q = _db.run(QStringLiteral("INSERT INTO assets (kind, name, file_id) VALUES (?, ?, ?)"), {kind, name, file_id});
  if (!q) return std::nullopt;
  // Reading the row back fills in the extension from the files table, so file_id must already name
  // a stored file.
  return asset(q->lastInsertId().toLongLong());
}

namespace {
// The column order must match the indexes in read_asset, and the closing blank separates the text
// from the WHERE appended to it.
const char* const ASSET_SELECT = "SELECT a.id, a.kind, a.name, a.file_id, f.ext FROM assets a JOIN files f ON f.id = a.file_id ";

Asset read_asset(const QSqlQuery& q) {
  return Asset{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
               q.value(4).toString()};
}
}  // namespace

std::optional<Asset> CatalogStore::asset(qint64 id) {
  auto q = _db.run(QLatin1String(ASSET_SELECT) + QStringLiteral("WHERE a.id = ?"), {id});
  if (!q || !q->next()) return std::nullopt;
  return read_asset(*q);
}

QList<Asset> CatalogStore::assets(const QString& kind, const QString& text, int limit) {
  QList<Asset> out;
  // Backslash is the escape sign in the pattern, so "\%" matches a real percent sign instead of
  // any text.
  auto q = _db.run(QLatin1String(ASSET_SELECT) +
                       QStringLiteral("WHERE a.kind = ? AND a.name LIKE ? ESCAPE '\\' ORDER BY a.id LIMIT ?"),
                   {kind, like_anywhere(text), limit});
  while (q && q->next()) out.append(read_asset(*q));
  return out;
}

std::optional<Cosmetic> CatalogStore::add_cosmetic(const Cosmetic& c, qint64 owner_id, qint64 now) {
  Cosmetic stored = c;
  // The new id replaces whatever id the caller passed. The other fields are returned as given, and
  // ext is not read from the files table here.
  stored.id = QStringLiteral("u_") + random_hex(8);
  if (!_db.run(QStringLiteral("INSERT INTO cosmetics (id, kind, name, category, file_id, owner_id, approved, created)"
                              " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
               {stored.id, stored.kind, stored.name, stored.category, stored.file_id, owner_id, stored.approved ? 1 : 0,
                now}))
    return std::nullopt;
  return stored;
}

QList<Cosmetic> CatalogStore::approved_cosmetics() {
  QList<Cosmetic> out;
  // The id settles the order of items created at the same time, so the list keeps a steady order.
  auto q = _db.run(QStringLiteral("SELECT c.id, c.kind, c.name, c.category, c.file_id, f.ext FROM cosmetics c"
                                  " JOIN files f ON f.id = c.file_id WHERE c.approved = 1 ORDER BY c.created, c.id"));
  while (q && q->next()) {
    Cosmetic c;
    c.id = q->value(0).toString();
    c.kind = q->value(1).toString();
    c.name = q->value(2).toString();
    c.category = q->value(3).toString();
    c.file_id = q->value(4).toString();
    c.ext = q->value(5).toString();
    c.approved = true;
    out.append(c);
  }
  return out;
}

}  // namespace zvweb
