/*
 * Builds the bytes of a form upload from the fields and file paths collected beforehand. The
 * boundary is fixed at construction and used both in content_type() and in build(), so header and
 * body of one upload must come from the same object. Files are read whole into memory during
 * build(), so their content is that of the moment of the call.
 */
#include "studio/online/multipart_body.h"

#include "engine/core/clock.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

QByteArray MultipartBody::new_boundary() {
  const quint32 random = QRandomGenerator::global()->generate();
  return QByteArray(BOUNDARY_PREFIX) + QByteArray::number(engine::Clock::usec()) + QByteArray::number(random);
}

// Just the last suffix counts, so "a.b.PNG" is image/png; an unknown or absent one falls back to
// plain bytes.
QByteArray MultipartBody::media_type(const QString& path) {
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == QLatin1String("png")) return "image/png";
  if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return "image/jpeg";
  if (ext == QLatin1String("webp")) return "image/webp";
  if (ext == QLatin1String("gif")) return "image/gif";
  if (ext == QLatin1String("zvproj") || ext == QLatin1String("json")) return "application/json";
  if (ext == QLatin1String("zip")) return "application/zip";
  return "application/octet-stream";
}

QString MultipartBody::file_name(const QString& path) {
  QString name = QFileInfo(path).fileName();
  // The name is placed between double quotes in the part's header, where a quote of its own would
  // end it early.
  name.replace(QLatin1Char('"'), QLatin1Char('\''));
  // A line break in the name would start a header line of its own.
  for (QChar& c : name) {
    if (c.category() == QChar::Other_Control) c = QLatin1Char('_');
  }
  return name;
}

QByteArray MultipartBody::build() const {
  static const QByteArray CRLF = "\r\n";
  QByteArray out;
  for (const auto& [name, value] : _fields) {
    out += "--" + _boundary + CRLF;
    out += "Content-Disposition: form-data; name=\"" + name.toUtf8() + "\"" + CRLF;
    // The empty line ends the part's headers; what follows is its content.
    out += CRLF;
    out += value.toUtf8() + CRLF;
  }
  for (const auto& [name, path] : _files) {
    if (path.isEmpty()) continue;
    QFile file(path);
    // A file that cannot be opened is skipped before its boundary is written, so no half part is
    // left in the body.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) continue;
    out += "--" + _boundary + CRLF;
    out += "Content-Disposition: form-data; name=\"" + name.toUtf8() + "\"; filename=\"" + file_name(path).toUtf8() +
           "\"" + CRLF;
    out += "Content-Type: " + media_type(path) + CRLF;
    out += CRLF;
    out += file.readAll() + CRLF;
  }
  // The two dashes after the boundary mark the end of the body; it is written even when there are
  // no parts.
  out += "--" + _boundary + "--" + CRLF;
  return out;
}
