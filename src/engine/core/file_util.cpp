/*
 * Writes and reads whole files, reporting failure through the return value and, if the caller
 * passes one, an error string that stays untouched on success.
 */
#include "engine/core/file_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace engine {

bool ensure_dir(const QString& dir) { return QDir().mkpath(dir); }

bool write_file_atomic(const QString& path, const QByteArray& data, QString* error) {
  const QFileInfo info(path);
  if (!ensure_dir(info.absolutePath())) {
    if (error) *error = QStringLiteral("cannot create folder ") + info.absolutePath();
    return false;
  }
  QSaveFile f(path);
  // With the fallback on, Qt could write straight into the target when no temporary file can be
  // made beside it.
  f.setDirectWriteFallback(false);
  if (!f.open(QIODevice::WriteOnly)) {
    if (error) *error = f.errorString();
    return false;
  }
  if (f.write(data) != data.size()) {
    if (error) *error = f.errorString();
    f.cancelWriting();
    return false;
  }
  if (!f.commit()) {
    if (error) *error = f.errorString();
    return false;
  }
  return true;
}

// An empty file gives an empty array, while nullopt means the file could not be opened.
std::optional<QByteArray> read_file(const QString& path, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = f.errorString();
    return std::nullopt;
  }
  return f.readAll();
}

}  // namespace engine
