/*
 * Stores whole files as rows of the files table, each under a random id, and maps an extension to
 * the media type it is served with. The public name is the id, a dot and the extension: upload_url
 * builds it and by_name takes it apart again. Extensions are lowered on the way in, which by_name
 * relies on when it compares them.
 */
#include "file_store.h"

#include "secrets.h"

#include <QRegularExpression>

namespace zvweb {

std::optional<StoredFile> FileStore::add(const QByteArray& data, const QString& ext, qint64 now) {
  StoredFile f{random_hex(12), ext.toLower(), data};
  if (!_db.run(QStringLiteral("INSERT INTO files (id, ext, data, created) VALUES (?, ?, ?, ?)"), {f.id, f.ext, f.data, now}))
    return std::nullopt;
  return f;
}

std::optional<StoredFile> FileStore::by_name(const QString& file_name) {
  // Ids from add must keep this shape of 24 lower-case hex digits, and extensions must stay within
  // eight characters, or the file cannot be fetched by name.
  static const QRegularExpression re(QStringLiteral("^([0-9a-f]{24})\\.([a-z0-9]{1,8})$"));
  const auto m = re.match(file_name);
  if (!m.hasMatch()) return std::nullopt;
  auto f = by_id(m.captured(1));
  // The right id with another extension is refused, so a stored png cannot be asked for as html.
  if (!f || f->ext != m.captured(2)) return std::nullopt;
  return f;
}

std::optional<StoredFile> FileStore::by_id(const QString& id) {
  if (id.isEmpty()) return std::nullopt;
  auto q = _db.run(QStringLiteral("SELECT id, ext, data FROM files WHERE id = ?"), {id});
  if (!q || !q->next()) return std::nullopt;
  return StoredFile{q->value(0).toString(), q->value(1).toString(), q->value(2).toByteArray()};
}

qint64 FileStore::size_of(const QString& id) {
  // SQLite measures the blob, so its bytes are not copied into the program.
  return _db.scalar(QStringLiteral("SELECT length(data) FROM files WHERE id = ?"), {id}).toLongLong();
}

QString FileStore::ext_of(const QString& id) {
  if (id.isEmpty()) return {};
  return _db.scalar(QStringLiteral("SELECT ext FROM files WHERE id = ?"), {id}).toString();
}

void FileStore::remove(const QString& id) {
  if (!id.isEmpty()) _db.run(QStringLiteral("DELETE FROM files WHERE id = ?"), {id});
}

QString FileStore::upload_url(const QString& id, const QString& ext) {
  if (id.isEmpty()) return {};
  return QStringLiteral("/uploads/") + id + QLatin1Char('.') + ext;
}

QByteArray media_type_for(const QString& ext) {
  const QString e = ext.toLower();
  if (e == QLatin1String("png")) return "image/png";
  if (e == QLatin1String("jpg") || e == QLatin1String("jpeg")) return "image/jpeg";
  if (e == QLatin1String("webp")) return "image/webp";
  if (e == QLatin1String("gif")) return "image/gif";
  if (e == QLatin1String("zvproj") || e == QLatin1String("json") || e == QLatin1String("zvmodel"))
    return "application/json";
  if (e == QLatin1String("wav")) return "audio/wav";
  if (e == QLatin1String("ogg")) return "audio/ogg";
  if (e == QLatin1String("mp3")) return "audio/mpeg";
  if (e == QLatin1String("zip")) return "application/zip";
  if (e == QLatin1String("lua") || e == QLatin1String("zol") || e == QLatin1String("txt"))
    return "text/plain; charset=utf-8";
  // Unlisted extensions are served as plain bytes.
  return "application/octet-stream";
}

}  // namespace zvweb
