#pragma once

// A multipart/form-data body for the Studio's uploads: text fields first, in
// the order they were added, then the file parts, each read from disk when the
// body is built. A file part whose path is empty or names no file is left out.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class MultipartBody {
public:
  static constexpr const char* BOUNDARY_PREFIX = "----ZolvarStudio";

  // The prefix, the microseconds since start and a random non-negative 32-bit number.
  static QByteArray new_boundary();

  explicit MultipartBody(const QByteArray& boundary = new_boundary()) : _boundary(boundary) {}

  void add_field(const QString& name, const QString& value) { _fields.append({name, value}); }
  void add_file(const QString& name, const QString& path) { _files.append({name, path}); }

  QByteArray boundary() const { return _boundary; }
  QByteArray content_type() const { return "multipart/form-data; boundary=" + _boundary; }
  QByteArray build() const;

  // By the extension, in any case.
  static QByteArray media_type(const QString& path);
  // The path's last component; quotes become apostrophes, control characters "_".
  static QString file_name(const QString& path);

private:
  QByteArray _boundary;
  QList<QPair<QString, QString>> _fields;
  QList<QPair<QString, QString>> _files;
};
