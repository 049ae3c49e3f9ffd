#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct zip;

namespace engine {

// Reads ZIP archives (libzip). Entry names are checked before anything is
// written: absolute names and names holding ".." or ":" (drive letters) are
// refused; backslashes separate folders like slashes.
class ZipReader {
public:
  ZipReader() = default;
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  bool open(const QString& path);
  void close();
  bool is_open() const { return _zip != nullptr; }
  QString error() const { return _error; }

  // Every entry name as stored (folders end with "/").
  QStringList files() const;
  // The entry's bytes with its CRC checked; empty with error() set on failure.
  QByteArray read_file(const QString& name);
  // Whether a name may be written below a folder.
  static bool is_safe_entry_name(const QString& name);

  struct ExtractResult {
    int extracted = 0;
    QStringList refused;  // unsafe names, skipped
    QStringList failed;   // safe names that could not be read or written
    bool ok() const { return refused.isEmpty() && failed.isEmpty(); }
  };
  // Writes every safe entry below folder (created when missing).
  ExtractResult extract_all(const QString& folder);

private:
  zip* _zip = nullptr;
  QString _error;
};

}  // namespace engine
