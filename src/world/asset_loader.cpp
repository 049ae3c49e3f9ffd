/*
 * Resolves an asset reference to a local file, from the cache directory if possible, else over
 * HTTP in two steps: a JSON description, then the file it points to. Both steps share one request
 * object and one finished handler, and _stage tells the handler which step has ended. A loader
 * serves one reference at a time: a new request drops the running one, which then reports nothing.
 * The downloaded file is looked up through the same cache search as an old one, so both pass the
 * same checks before resolved is emitted.
 */
#include "world/asset_loader.h"

#include "engine/core/console.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "engine/core/variant_util.h"
#include "engine/platform/http_request.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalBlocker>
#include <filesystem>
#include <limits>
#include <system_error>

namespace {

// One value for the whole process, shared by all loaders; the reference lets set_base_url write to
// it.
QString& base_override() {
  static QString url;
  return url;
}

// The image type a file's first bytes name ("" when none of the four).
QString image_signature(const QByteArray& head) {
  // Plain char may be signed, and byte 137 would then compare as a negative number. Each test
  // below checks the size first, so a short file is not read past its end.
  const auto at = [&](int i) { return uchar(head[i]); };
  if (head.size() >= 8 && at(0) == 137 && at(1) == 80 && at(2) == 78 && at(3) == 71) return QStringLiteral("png");
  if (head.size() >= 3 && at(0) == 255 && at(1) == 216 && at(2) == 255) return QStringLiteral("jpg");
  if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") return QStringLiteral("webp");
  if (head.size() >= 6 && (head.startsWith("GIF87a") || head.startsWith("GIF89a"))) return QStringLiteral("gif");
  return QString();
}

QString lower_suffix(const QString& path) { return QFileInfo(path).suffix().toLower(); }

// Lets an address that spells out its scheme's usual port equal one that leaves it out.
int default_port(const QUrl& u) { return u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80; }

// The file's address: the service's base followed by the description's path.
// Only a path of the service itself: one leading "/", and the joined address
// keeps the base's scheme, host and port.
QUrl file_url(const QString& base, const QString& path) {
  // The path is glued straight onto the base, which base_url leaves without a trailing slash.
  // Lacking its own slash, the text would run on into the host name or port.
  if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QStringLiteral("//")) ||
      path.startsWith(QStringLiteral("/\\")))
    return QUrl();
  const QUrl b(base);
  const QUrl joined(base + path);
  if (!joined.isValid() || joined.scheme().compare(b.scheme(), Qt::CaseInsensitive) != 0 ||
      joined.host().compare(b.host(), Qt::CaseInsensitive) != 0 ||
      joined.port(default_port(joined)) != b.port(default_port(b)) || !joined.userInfo().isEmpty())
    return QUrl();
  return joined;
}

// Moves the finished download over the cache file, replacing an older copy.
bool replace_file(const QString& from, const QString& to) {
  std::error_code ec;
  // The error_code form reports a failure instead of throwing. Both names lie in the cache
  // directory, so this is a rename in place and readers do not meet a half-written target.
  std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()), ec);
  return !ec;
}

}  // namespace

AssetLoader::AssetLoader(const QString& name) : engine::Node(name) {}

AssetLoader::~AssetLoader() {
  if (_http) {
    // Silently: the request's own end removes the partial file.
    _http->disconnect(this);
    delete _http;
  }
}

QString AssetLoader::base_url() {
  QString url = base_override().isEmpty() ? QString::fromLatin1(BASE_URL) : base_override();
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  return url;
}

void AssetLoader::set_base_url(const QString& url) { base_override() = url; }

int AssetLoader::parse_id(const QString& ref) {
  const QString text = ref.trimmed().toLower();
  static const QString prefixes[] = {QStringLiteral("astid:"), QStringLiteral("assetid://"), QStringLiteral("assetid:")};
  for (const QString& prefix : prefixes) {
    if (!text.startsWith(prefix)) continue;
    bool ok = false;
    const qlonglong n = text.mid(prefix.size()).trimmed().toLongLong(&ok);
    return ok && n > 0 && n <= std::numeric_limits<int>::max() ? int(n) : 0;
  }
  return 0;
}

QString AssetLoader::kind_for_ext(const QString& ext) {
  const QString e = ext.toLower();
  if (AUDIO_EXTS.contains(e)) return QStringLiteral("sound");
  if (IMAGE_EXTS.contains(e)) return QStringLiteral("image");
  return QString();
}

QString AssetLoader::cache_dir_path() {
  return QDir(engine::Paths::user_data()).absoluteFilePath(QString::fromLatin1(CACHE_DIR));
}

QString AssetLoader::find_cached(int id, const QString& expected_kind) {
  const QDir dir(cache_dir_path());
  if (id <= 0 || !dir.exists()) return QString();
  // The dot belongs to the prefix, so that id 12 does not match "123.png".
  const QString prefix = QString::number(id) + QLatin1Char('.');
  const QFileInfoList files = dir.entryInfoList({prefix + QLatin1Char('*')}, QDir::Files, QDir::Name);
  for (const QFileInfo& info : files) {
    if (!info.fileName().startsWith(prefix)) continue;
    const QString ext = info.suffix().toLower();
    const QString kind = kind_for_ext(ext);
    if (kind.isEmpty() || (!expected_kind.isEmpty() && kind != expected_kind)) continue;
    QFile f(info.absoluteFilePath());
    // An empty file counts as not cached.
    if (!f.open(QIODevice::ReadOnly) || f.size() == 0) continue;
    if (kind == QLatin1String("image")) {
      const QString detected = image_signature(f.read(12));
      const QString named = ext == QLatin1String("jpeg") ? QStringLiteral("jpg") : ext;
      // A known signature that contradicts the extension removes the file: "7.png" holding JPEG
      // data goes, and a later request fetches it anew. An unrecognized signature is let through.
      if (!detected.isEmpty() && detected != named) {
        // Closed first, because Windows does not delete a file that is held open.
        f.close();
        QFile::remove(info.absoluteFilePath());
        continue;
      }
    }
    return info.absoluteFilePath();
  }
  return QString();
}

engine::AudioStreamRef AssetLoader::load_audio(const QString& path) {
  const QString ext = lower_suffix(path);
  using Format = engine::AudioStream::Format;
  Format wanted = Format::Other;
  if (ext == QLatin1String("wav")) wanted = Format::Wav;
  if (ext == QLatin1String("ogg")) wanted = Format::OggVorbis;
  if (ext == QLatin1String("mp3")) wanted = Format::Mp3;
  if (wanted == Format::Other) return nullptr;
  engine::AudioStreamRef stream = engine::AudioStream::load(path);
  // Read as the type its extension names: another container does not count.
  if (!stream || stream->format() != wanted) return nullptr;
  return stream;
}

engine::TexturePtr AssetLoader::load_texture(const QString& path) {
  engine::TexturePtr texture = engine::Texture::load(path);
  if (!texture || texture->image().is_empty()) return nullptr;
  return texture;
}

// Made on first need and then reused, so the handler is connected just once.
engine::HttpRequest* AssetLoader::_ensure_http() {
  if (!_http) {
    _http = new engine::HttpRequest(this);
    _http->setObjectName(QStringLiteral("AssetHttp"));
    _http->set_timeout(TIMEOUT_S);
    _http->set_download_chunk_size(CHUNK_SIZE);
    connect(_http, &engine::HttpRequest::finished, this, &AssetLoader::_on_http_finished);
  }
  return _http;
}

void AssetLoader::_drop_transfer() {
  if (_http && _http->is_running()) {
    // A finished signal sent by cancel would reach the handler while _stage still names the old
    // step.
    const QSignalBlocker quiet(_http);
    _http->cancel();
  }
  if (!_partial.isEmpty()) QFile::remove(_partial);
  _partial.clear();
  _stage = Stage::Idle;
}

void AssetLoader::request(const QString& ref, const QString& expected_kind) {
  // Must run before the fields are overwritten, since it needs the old _partial to remove that
  // file.
  _drop_transfer();
  _ref = ref;
  _expected_kind = expected_kind;
  _id = parse_id(ref);
  _url.clear();
  _kind.clear();
  _target.clear();
  if (_id <= 0) {
    // An invalid reference, a cache hit and a request that cannot start are all reported before
    // this call returns, so callers must be connected beforehand.
    Q_EMIT failed(ref, QStringLiteral("Invalid AssetID (expected astid:<number>)"));
    return;
  }
  const QString cached = find_cached(_id, expected_kind);
  if (!cached.isEmpty()) {
    Q_EMIT resolved(ref, cached, kind_for_ext(lower_suffix(cached)));
    return;
  }
  engine::HttpRequest* http = _ensure_http();
  // The request object may still hold the path of an earlier download; the description is read
  // from the response body instead.
  http->set_download_file(QString());
  if (!http->get(QUrl(base_url() + QStringLiteral("/api/assets/") + QString::number(_id)))) {
    Q_EMIT failed(ref, QStringLiteral("HTTP request failed (%1)").arg(int(http->start_error())));
    return;
  }
  _stage = Stage::Describing;
}

void AssetLoader::_on_http_finished() {
  // A finish that arrives while idle is ignored.
  if (_stage == Stage::Describing) _on_description();
  else if (_stage == Stage::Downloading) _on_download();
}

void AssetLoader::_on_description() {
  const engine::HttpRequest::Response& r = _http->response();
  // Status 0 means no HTTP answer came, so the message carries the transport result instead.
  if (r.status == 0) return _fail(QStringLiteral("Network error (%1)").arg(int(r.result)));
  if (r.status != 200) return _fail(QStringLiteral("Asset %1 not found (HTTP %2)").arg(_id).arg(r.status));
  const engine::Json::ParseResult parsed = engine::Json::parse(r.body);
  if (!parsed.ok || !engine::is_map(parsed.value)) return _fail(QStringLiteral("Bad response from the asset server"));
  const QVariantMap description = parsed.value.toMap();
  _url = engine::vget_string(description, QStringLiteral("url"));
  _kind = engine::vget_string(description, QStringLiteral("kind"));
  if (_url.isEmpty()) return _fail(QStringLiteral("The asset has no file URL"));
  const QUrl address = file_url(base_url(), _url);
  if (!address.isValid()) return _fail(QStringLiteral("Bad response from the asset server"));

  QString ext = lower_suffix(address.path());
  // The cache knows a file's kind by its extension alone, so an unknown one is replaced:
  // "/files/9.bin" described as "sound" is stored as ogg, with any other kind as png.
  if (kind_for_ext(ext).isEmpty()) ext = _kind == QLatin1String("sound") ? QStringLiteral("ogg") : QStringLiteral("png");
  const QString dir = cache_dir_path();
  QDir().mkpath(dir);
  const QString file = QString::number(_id) + QLatin1Char('.') + ext;
  _target = QDir(dir).absoluteFilePath(file);
  // Until it is whole the download has a name of no kind, so no reader takes
  // it and two downloads of one asset never share a file.
  _partial = QDir(dir).absoluteFilePath(
      QStringLiteral("%1.%2.part").arg(file, QString::number(QRandomGenerator::global()->generate64(), 16)));
  _http->set_download_file(_partial);
  if (!_http->get(address)) {
    _partial.clear();
    return _fail(QStringLiteral("Could not start the download (%1)").arg(int(_http->start_error())));
  }
  _stage = Stage::Downloading;
}

void AssetLoader::_on_download() {
  const engine::HttpRequest::Response r = _http->response();
  // Takes the path out of the field, so from here on this method alone must move or remove the
  // file; a later _drop_transfer finds nothing to delete.
  const QString partial = std::exchange(_partial, QString());
  if (r.status == 0) {
    QFile::remove(partial);
    return _fail(QStringLiteral("Network error (%1)").arg(int(r.result)));
  }
  if (r.status != 200 && r.status != 206) {
    QFile::remove(partial);
    return _fail(QStringLiteral("Download failed (HTTP %1)").arg(r.status));
  }
  // A failed move is not reported here: the search below may still find an older copy, and
  // otherwise ends in the missing-file message.
  if (!replace_file(partial, _target)) QFile::remove(partial);
  // Searches by the kind the caller expected, not the described one, so a sound requested as an
  // image fails although its file stays in the cache.
  const QString found = find_cached(_id, _expected_kind);
  if (found.isEmpty()) return _fail(QStringLiteral("Downloaded file is missing"));
  // Set before the signal: a directly connected receiver may call request again, and a later reset
  // would wipe out the new request's stage. _fail keeps the same order.
  _stage = Stage::Idle;
  Q_EMIT resolved(_ref, found, kind_for_ext(lower_suffix(found)));
}

void AssetLoader::_fail(const QString& message) {
  _stage = Stage::Idle;
  engine::print_warning(QStringLiteral("⚠️ AssetLoader: %1 — %2").arg(_ref, message));
  Q_EMIT failed(_ref, message);
}
