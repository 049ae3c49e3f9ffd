/*
 * Tells updaters which build is newest and hands out the packages. A manifest lists the newest
 * builds of one face and platform with links of the form built by package_url, and _package later
 * resolves such a link back through the file store to a release. Both steps read the shared stores
 * and change nothing.
 */
#include "update_routes.h"

namespace zvweb {

namespace {
const QString INSTALLER_NAME = QStringLiteral("ZolvarSetup.msi");

// File id "ab12" with extension "msi" gives "/downloads/ab12.msi"; _package looks up that last
// segment, so the two must agree on the form.
QString package_url(const Release& r) { return QStringLiteral("/downloads/") + r.file_id + QLatin1Char('.') + r.ext; }
}  // namespace

void UpdateRoutes::add_to(WebRouter& router) {
  for (const QString& face : {QStringLiteral("client"), QStringLiteral("editor")}) {
    // The updaters ask "latest" first and "version" when that fails; both answer alike.
    for (const QString& which : {QStringLiteral("latest"), QStringLiteral("version")}) {
      router.add("GET", QStringLiteral("/api/%1/%2").arg(face, which),
                 [this, face](const WebRequest& r) { return _manifest(face, r); });
    }
  }
  router.add("GET", QStringLiteral("/downloads/*"), [this](const WebRequest& r) { return _package(r); });
}

WebReply UpdateRoutes::_manifest(const QString& face, const WebRequest& r) {
  const QString platform = r.query_value(QStringLiteral("platform"));
  static const QStringList platforms{QStringLiteral("windows"), QStringLiteral("linux"), QStringLiteral("macos")};
  if (!platforms.contains(platform)) return WebReply::error(400, QStringLiteral("Name a platform: windows, linux or macos."));
  const QList<Release> builds = _c.data.releases.latest(face, platform);
  if (builds.isEmpty()) return WebReply::error(404, QStringLiteral("No build is published for %1.").arg(platform));
  QJsonObject files;
  for (const Release& b : builds) {
    // Keyed by platform, so a second build of the same platform would replace the first.
    files.insert(b.platform, QJsonObject{{QStringLiteral("url"), package_url(b)}, {QStringLiteral("size"), b.size}});
  }
  return WebReply::json(QJsonObject{{QStringLiteral("version"), builds.first().version}, {QStringLiteral("files"), files}});
}

WebReply UpdateRoutes::_package(const WebRequest& r) {
  std::optional<Release> release;
  // The fixed installer name has no file id in it, so it is tried before the lookup by stored
  // name.
  if (r.param(0) == INSTALLER_NAME) {
    release = _c.data.releases.latest_installer();
  } else if (const auto named = _c.data.files.by_name(r.param(0))) {
    release = _c.data.releases.by_file(named->id);
  }
  // A stored file that belongs to no release ends here as 404, so this route cannot serve ordinary
  // uploads.
  const auto file = release ? _c.data.files.by_id(release->file_id) : std::nullopt;
  if (!file) return WebReply::error(404, QStringLiteral("No such package."));
  return WebReply::data(media_type_for(file->ext), file->data);
}

}  // namespace zvweb
