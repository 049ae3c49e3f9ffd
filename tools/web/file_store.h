#pragma once

// Files kept in the data file: worlds, covers, screenshots, assets,
// cosmetics and update packages. A file is found by its id, never by a path.

#include "web_db.h"
#include "web_records.h"

#include <optional>

namespace zvweb {

class FileStore {
public:
  explicit FileStore(WebDb& db) : _db(db) {}

  // Stores the bytes under a new id; the extension must already be checked.
  std::optional<StoredFile> add(const QByteArray& data, const QString& ext, qint64 now);
  // The file named "<id>.<ext>" as its address gives it.
  std::optional<StoredFile> by_name(const QString& file_name);
  std::optional<StoredFile> by_id(const QString& id);
  qint64 size_of(const QString& id);
  QString ext_of(const QString& id);
  void remove(const QString& id);

  // "/uploads/<id>.<ext>", or "" for no file.
  static QString upload_url(const QString& id, const QString& ext);

private:
  WebDb& _db;
};

// The media type a file is served with.
QByteArray media_type_for(const QString& ext);

}  // namespace zvweb
