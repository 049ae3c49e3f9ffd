// The custom cosmetics catalog of the web service and the files it names,
// downloaded on demand into the per-user data folder.

#include "client/client_session.h"

#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "engine/core/variant_util.h"
#include "engine/platform/http_request.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Only such names may become part of a file name.
bool is_file_name_part(const QString& text) {
  // Built once and reused. Dot and slash are not in the set, so an id such as "../x" does not
  // match, and neither does empty text.
  static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_-]+$"));
  return allowed.match(text).hasMatch();
}

// The request is a child of the owner and deletes itself once it has finished. If get() refuses to
// start, callers delete it themselves, since they do not count on finished in that case.
engine::HttpRequest* make_get(QObject* owner, double timeout) {
  auto* req = new engine::HttpRequest(owner);
  req->set_timeout(timeout);
  QObject::connect(req, &engine::HttpRequest::finished, req, &QObject::deleteLater);
  return req;
}

}  // namespace

QString ClientSession::_site_base() const {
  const QString base = _base_url();
  if (base.startsWith(QLatin1String("http://")) || base.startsWith(QLatin1String("https://"))) return base;
  return QString();
}

void ClientSession::load_custom_cosmetics() {
  const QString base = _site_base();
  // One catalog request at a time: while one is held, further calls return at once.
  if (base.isEmpty() || _catalog_request) return;
  auto* req = make_get(this, CATALOG_TIMEOUT_SEC);
  req->set_header("Accept", "application/json");
  connect(req, &engine::HttpRequest::finished, this, [this](const engine::HttpRequest::Response& r) {
    // A failed request leaves the catalog as it was; apply_profile asks again as long as it is
    // empty.
    if (r.status == 200 && r.error.isEmpty()) _on_catalog(r.body);
  });
  if (!req->get(QUrl(base + QStringLiteral("/api/cosmetics")))) {
    req->deleteLater();
    return;
  }
  // Set only once the request has started, so a failed start does not block the next attempt.
  _catalog_request = req;
}

// Builds the new catalog aside and swaps it in at the end, so a malformed reply leaves the old one
// in place. Entries that from_variant rejects are skipped without losing the rest.
void ClientSession::_on_catalog(const QByteArray& body) {
  const engine::Json::ParseResult parsed = engine::Json::parse(body);
  if (!parsed.ok || !engine::is_map(parsed.value)) return;
  const QVariant list = parsed.value.toMap().value(QStringLiteral("cosmetics"));
  if (!engine::is_list(list)) return;
  CosmeticCatalog catalog;
  for (const QVariant& entry : list.toList()) {
    if (auto item = CosmeticItem::from_variant(entry)) catalog.insert(item->id, *item);
  }
  custom_catalog = catalog;
  if (custom_catalog.isEmpty()) return;
  // The look may already name custom items that could not be requested before the catalog was
  // known.
  _request_look_assets();
  Q_EMIT appearance_changed();
}

void ClientSession::_request_look_assets() {
  for (const QString& id : look().custom_ids()) request_custom_asset(id);
}

std::optional<CosmeticItem> ClientSession::custom_cosmetic(const QString& id) const {
  const auto it = custom_catalog.constFind(id);
  if (it == custom_catalog.constEnd()) return std::nullopt;
  return *it;
}

// Returns where the file belongs, whether or not it is there yet. The result is empty for an id
// that is not in the catalog, or when the id or extension may not be part of a file name.
QString ClientSession::custom_asset_path(const QString& id) const {
  const auto item = custom_cosmetic(id);
  if (!item) return QString();
  const QString ext = item->file_extension();
  if (!is_file_name_part(id) || !is_file_name_part(ext)) return QString();
  return engine::Paths::user_data_file(QString::fromLatin1(CUSTOM_COSMETICS_DIR) + QLatin1Char('/') + id +
                                       QLatin1Char('.') + ext);
}

// Returns the path only if the file is already on disk. Otherwise it asks for the download and
// returns empty; the caller hears of the file through custom_asset_ready.
QString ClientSession::ensure_custom_asset(const QString& id) {
  const QString path = custom_asset_path(id);
  if (path.isEmpty()) return QString();
  if (QFileInfo(path).isFile()) return path;
  request_custom_asset(id);
  return QString();
}

// The catalog's url is appended to the site's address; only a path that keeps
// the request on the site (same scheme, host and port) is used.
QUrl ClientSession::_cosmetic_file_url(const CosmeticItem& item) const {
  const QString base = _site_base();
  // Without a leading slash the text would run on into the host or port of the base address; a
  // leading "//" is refused because it can introduce another host.
  if (base.isEmpty() || !item.url.startsWith(QLatin1Char('/')) || item.url.startsWith(QLatin1String("//"))) return {};
  const QUrl site(base);
  const QUrl joined(base + item.url);
  if (!joined.isValid() || joined.scheme() != site.scheme() || joined.host() != site.host() ||
      joined.port() != site.port()) {
    return {};
  }
  return joined;
}

void ClientSession::request_custom_asset(const QString& id) {
  // _custom_downloads holds the ids under way, so repeated calls for one item share a single
  // download.
  if (id.isEmpty() || _custom_downloads.contains(id)) return;
  const auto item = custom_cosmetic(id);
  if (!item || item->url.isEmpty()) return;
  const QString path = custom_asset_path(id);
  const QUrl url = _cosmetic_file_url(*item);
  if (path.isEmpty() || !url.isValid()) return;
  // Each way out from here must take the id out again, or the item could not be requested any more
  // in this run. The callback does it on completion, the branch below on a failed start.
  _custom_downloads.insert(id);
  auto* req = make_get(this, DOWNLOAD_TIMEOUT_SEC);
  connect(req, &engine::HttpRequest::finished, this, [this, id, path](const engine::HttpRequest::Response& r) {
    // Comes before the checks so that a failed download can be requested again.
    _custom_downloads.remove(id);
    if (r.status != 200 || !r.error.isEmpty() || r.body.isEmpty()) return;
    // A file that cannot be written is dropped; a later ensure tries again.
    if (!engine::write_file_atomic(path, r.body)) return;
    Q_EMIT custom_asset_ready(id);
    Q_EMIT appearance_changed();
  });
  if (!req->get(url)) {
    _custom_downloads.remove(id);
    req->deleteLater();
  }
}
