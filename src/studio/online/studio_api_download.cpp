// A published game's world into the projects folder: fetched into a
// temporary file beside the destination, checked, then put in its place.

#include "studio/online/studio_api.h"

#include "client/web_failure_text.h"
#include "engine/core/console.h"
#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "engine/core/variant_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>
#include <cstdio>

using engine::HttpRequest;

namespace {

// Fetches a published world in two halves joined by a Pending record. download_game checks the
// address, reserves a temporary file and starts the request. When the answer reaches _on_download,
// the paths and game map in that record let it check the file and rename it to its final name.
// Each failure shown in the two halves ends in game_download_failed, and those after the file is
// reserved also remove it. The destination depends only on the game's name and id, so downloading
// a game again replaces its earlier file.
QString text_of(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }

const char* const NO_WORLD_FILE = "This game has no world file on the site.";

// QUrl::port gives its argument when the address names no port, so an https address without one
// equals the same host with :443. Scheme and host ignore case.
bool same_origin(const QUrl& a, const QUrl& b) {
  const auto port = [](const QUrl& u) { return u.port(u.scheme().toLower() == QLatin1String("https") ? 443 : 80); };
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

// A shallow check: the document must be an object whose "blocks" is a list, so {"blocks": []}
// passes. It turns away pages or JSON errors sent with status 200. A leading byte order mark is
// dropped before parsing.
bool is_world_document(const QByteArray& bytes) {
  QString text = QString::fromUtf8(bytes);
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  const QVariant doc = engine::Json::parse_or_null(text.toUtf8());
  return engine::is_map(doc) && engine::is_list(doc.toMap().value(QStringLiteral("blocks")));
}

}  // namespace

// Replaces characters one for one, then trims. A name of spaces alone comes back empty, which
// download_path_for turns into "World".
QString StudioApi::clean_file_name(const QString& name) {
  static const QString forbidden = QStringLiteral("/\\:*?\"<>|\n\r\t");
  QString out = name;
  for (QChar& c : out) {
    if (forbidden.contains(c)) c = QLatin1Char('_');
  }
  return out.trimmed();
}

// For example, name "My:World" with id "64f0a1b2c3d4e5f6" gives "My_World (site c3d4e5f6).zvproj".
// The id's end keeps games of the same name apart.
QString StudioApi::download_path_for(const QVariantMap& game) {
  QString name = clean_file_name(text_of(game.value(QStringLiteral("name"), QStringLiteral("World"))));
  if (name.isEmpty()) name = QStringLiteral("World");
  const QString id = text_of(game.value(QStringLiteral("_id")));
  // The id comes from the service too: cleaned like the name, so it cannot leave the folder.
  if (!id.isEmpty()) name += QStringLiteral(" (site ") + clean_file_name(id.right(8)) + QLatin1Char(')');
  return engine::Paths::user_data_file(QStringLiteral("projects/") + name + QStringLiteral(".zvproj"));
}

void StudioApi::download_game(const QVariantMap& game) {
  const QString file_url = text_of(game.value(QStringLiteral("fileUrl")));
  // Only a path on the site: "@host/x" or "//host/x" would move the bearer token elsewhere.
  if (file_url.isEmpty() || !file_url.startsWith(QLatin1Char('/'))) {
    Q_EMIT game_download_failed(QString::fromLatin1(NO_WORLD_FILE));
    return;
  }
  const QString address = _address(file_url);
  if (!address.startsWith(QLatin1String("http://")) && !address.startsWith(QLatin1String("https://"))) {
    Q_EMIT game_download_failed(QString::fromLatin1(WebFailureText::NOT_WEB_ADDRESS) + QLatin1Char('.'));
    return;
  }
  // Compared after parsing, because the request below carries the bearer token and must go to the
  // site's own scheme, host and port.
  const QUrl url(address, QUrl::TolerantMode);
  if (!same_origin(url, QUrl(_address(QStringLiteral("/")), QUrl::TolerantMode))) {
    Q_EMIT game_download_failed(QString::fromLatin1(NO_WORLD_FILE));
    return;
  }

  const QString dest = download_path_for(game);
  engine::ensure_dir(QFileInfo(dest).absolutePath());
  QString temp = dest + QStringLiteral(".part");
  {
    // A name of its own, so that two downloads of one game never share it.
    QTemporaryFile reserve(dest + QStringLiteral(".XXXXXX.part"));
    // The reserved file must outlive this block, since the request writes to its name. If it
    // cannot be created, the plain ".part" name set above is used.
    reserve.setAutoRemove(false);
    if (reserve.open()) temp = reserve.fileName();
  }

  HttpRequest* req = _new_request(UPLOAD_TIMEOUT);
  req->set_header("Accept", "*/*");
  if (!token.isEmpty()) req->set_bearer_token(token);
  req->set_download_file(temp);
  Pending p;
  p.request = req;
  p.kind = Kind::Download;
  p.game = game;
  p.temp_path = temp;
  p.dest_path = dest;
  // Recorded before sending, so that the failure branch below, like a completed request, finds its
  // entry in the list.
  _requests.append(p);
  connect(req, &HttpRequest::finished, this,
          [this, req](const HttpRequest::Response& response) { _on_finished(req, response); });
  if (!req->send("GET", url)) {
    const HttpRequest::StartError why = req->start_error();
    _take(req, nullptr);
    _release(req);
    QFile::remove(temp);
    Q_EMIT game_download_failed(QStringLiteral("Cannot reach the site (error %1).").arg(int(why)));
    return;
  }
  engine::print(QStringLiteral("StudioApi: downloading \"%1\" from %2")
                    .arg(text_of(game.value(QStringLiteral("name"))), address));
}

// Checks run from transport to status to content, and the destination is untouched until all have
// passed. Every early exit goes through fail, which deletes the temporary file before the signal.
void StudioApi::_on_download(const Pending& p, const HttpRequest::Response& response) {
  const auto fail = [&](const QString& text) {
    QFile::remove(p.temp_path);
    Q_EMIT game_download_failed(text);
  };
  if (response.result != HttpRequest::Result::Ok) {
    fail(WebFailureText::transport(response.result));
    return;
  }
  if (response.status != 200) {
    fail(response.status == 404 ? QStringLiteral("This world is no longer available on the site.")
                                : QStringLiteral("The site returned HTTP %1.").arg(response.status));
    return;
  }
  const auto bytes = engine::read_file(p.temp_path);
  if (!bytes || !is_world_document(*bytes)) {
    fail(QStringLiteral("The downloaded file is not a valid Zolvar world."));
    return;
  }
  // A rename within the folder: the earlier file is replaced whole or not at all.
  if (std::rename(QFile::encodeName(p.temp_path).constData(), QFile::encodeName(p.dest_path).constData()) != 0) {
    fail(QStringLiteral("Could not save the world to %1.").arg(p.dest_path));
    return;
  }
  engine::print(QStringLiteral("StudioApi: world saved to ") + p.dest_path);
  Q_EMIT game_downloaded(p.game, p.dest_path);
}
