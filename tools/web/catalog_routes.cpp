/*
 * Serves library assets and cosmetics over HTTP and turns stored rows into JSON. The handlers hold
 * no state of their own and work through the shared route context, which gives them the catalog,
 * the file store, the clock and the caller's account. Reading needs no account, while submitting a
 * cosmetic does. A submission goes through form parsing, the kind and name checks and the file
 * check, then into the file store and last into the catalog, because the catalog row refers to the
 * file by its id.
 */
#include "catalog_routes.h"

#include "multipart_form.h"
#include "upload_check.h"

#include <QJsonArray>

namespace zvweb {

namespace {
// Both the default and the ceiling for one asset listing.
constexpr int ASSET_ROWS_MAX = 100;

// The lookup and the listing share this shape. Asset 12 gets the ref "astid:12".
QJsonObject asset_json(const Asset& a) {
  return QJsonObject{
      {QStringLiteral("assetId"), a.id},
      {QStringLiteral("kind"), a.kind},
      {QStringLiteral("name"), a.name},
      {QStringLiteral("url"), FileStore::upload_url(a.file_id, a.ext)},
      {QStringLiteral("ref"), QStringLiteral("astid:%1").arg(a.id)},
  };
}
}  // namespace

void CatalogRoutes::add_to(WebRouter& router) {
  router.add("GET", QStringLiteral("/api/assets"), [this](const WebRequest& r) { return _asset_list(r); });
  router.add("GET", QStringLiteral("/api/assets/*"), [this](const WebRequest& r) { return _asset(r); });
  router.add("GET", QStringLiteral("/api/cosmetics"), [this](const WebRequest& r) { return _cosmetics(r); });
  router.add("POST", QStringLiteral("/api/cosmetics"), [this](const WebRequest& r) { return _submit_cosmetic(r); });
}

WebReply CatalogRoutes::_asset(const WebRequest& r) {
  bool ok = false;
  const qint64 id = r.param(0).toLongLong(&ok);
  // Text that is not a number, a number too large for 64 bits, zero and negatives skip the lookup
  // and end in the same 404 as an unknown id.
  const auto asset = ok && id > 0 ? _c.data.catalog.asset(id) : std::nullopt;
  if (!asset) return WebReply::error(404, QStringLiteral("No asset has this number."));
  return WebReply::json(asset_json(*asset));
}

WebReply CatalogRoutes::_asset_list(const WebRequest& r) {
  const QString kind = r.query_value(QStringLiteral("kind"));
  // The store answers an unknown kind with an empty extension list, so a missing kind is refused
  // here as well.
  if (CatalogStore::asset_exts(kind).isEmpty())
    return WebReply::error(400, QStringLiteral("Name a kind: model, sound, image or script."));
  bool ok = false;
  int limit = r.query_value(QStringLiteral("limit")).toInt(&ok);
  // A limit of 20 stays 20, while a missing, unreadable, zero or negative limit, or one of 500,
  // becomes 100.
  if (!ok || limit <= 0 || limit > ASSET_ROWS_MAX) limit = ASSET_ROWS_MAX;
  QJsonArray rows;
  for (const Asset& a : _c.data.catalog.assets(kind, r.query_value(QStringLiteral("q")).trimmed().left(100), limit))
    rows.append(asset_json(a));
  return WebReply::json(rows);
}

WebReply CatalogRoutes::_cosmetics(const WebRequest&) {
  QJsonArray rows;
  for (const Cosmetic& c : _c.data.catalog.approved_cosmetics()) {
    rows.append(QJsonObject{
        {QStringLiteral("id"), c.id},
        {QStringLiteral("kind"), c.kind},
        {QStringLiteral("name"), c.name},
        {QStringLiteral("category"), c.category},
        {QStringLiteral("url"), FileStore::upload_url(c.file_id, c.ext)},
    });
  }
  return WebReply::json(QJsonObject{{QStringLiteral("cosmetics"), rows}});
}

WebReply CatalogRoutes::_submit_cosmetic(const WebRequest& r) {
  const auto account = _c.account(r);
  if (!account) return WebReply::error(401, QStringLiteral("Sign in to publish an accessory."));
  const auto form = MultipartForm::parse(r.headers.value("content-type"), r.body);
  if (!form) return WebReply::error(400, QStringLiteral("The upload is not a multipart form."));
  Cosmetic c;
  c.kind = form->field(QStringLiteral("kind")).trimmed();
  c.name = form->field(QStringLiteral("name")).trimmed().left(80);
  c.category = form->field(QStringLiteral("category")).trimmed().left(40);
  // This list serves twice: when empty it marks an unknown kind, and otherwise it bounds the
  // extensions the uploaded file may have.
  const QStringList exts = CatalogStore::cosmetic_exts(c.kind);
  if (exts.isEmpty()) return WebReply::error(400, QStringLiteral("Name a kind: accessory, face or shirt."));
  if (c.name.isEmpty()) return WebReply::error(400, QStringLiteral("Give the item a name."));
  const FormFile* part = form->file(QStringLiteral("file"));
  if (!part) return WebReply::error(400, QStringLiteral("The file is missing."));
  // Holds the reply to send when checked_extension returns no extension.
  WebReply refusal;
  const auto ext = checked_extension(*part, exts, MODEL_FILE_MAX, &refusal);
  if (!ext) return refusal;
  const auto file = _c.data.files.add(part->data, *ext, _c.now());
  if (!file) return WebReply::error(500, QStringLiteral("The item could not be stored."));
  c.file_id = file->id;
  const auto stored = _c.data.catalog.add_cosmetic(c, account->id, _c.now());
  // The file is already stored at this point, so it is removed again when the row fails. Otherwise
  // it would stay behind with no cosmetic naming it.
  if (!stored) {
    _c.data.files.remove(file->id);
    return WebReply::error(500, QStringLiteral("The item could not be stored."));
  }
  const QString message = c.kind == QLatin1String("accessory") ? QStringLiteral("Accessory sent for moderation.")
                                                               : QStringLiteral("Sent for moderation.");
  return WebReply::json(QJsonObject{{QStringLiteral("message"), message},
                                    {QStringLiteral("cosmetic"), QJsonObject{{QStringLiteral("id"), stored->id},
                                                                             {QStringLiteral("kind"), stored->kind},
                                                                             {QStringLiteral("name"), stored->name},
                                                                             {QStringLiteral("status"), QStringLiteral("pending")}}}},
                        201);
}

}  // namespace zvweb
