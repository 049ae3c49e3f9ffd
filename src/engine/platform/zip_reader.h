#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

struct zip;

namespace engine {

// Caps an archive must keep before anything of it is read or written. The
// ratio applies to entries of at least ratio_floor bytes, so small runs of
// zeros in ordinary files pass.
struct ZipLimits {
  qint64 max_total_bytes = qint64(4) * 1024 * 1024 * 1024;
  int max_entries = 20000;
  double max_ratio = 200.0;
  qint64 ratio_floor = 1024 * 1024;
};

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

  using Limits = ZipLimits;
  // Empty when the archive keeps the limits and no name appears twice; else why not.
  QString check_archive(const Limits& limits) const;

  // Every entry name as stored (folders end with "/").
  QStringList files() const;
  // The entry's bytes with its CRC checked; empty with error() set on failure.
  QByteArray read_file(const QString& name);
  // Streams the entry to a file (written whole or not at all), CRC checked,
  // never more bytes than the archive states for it. A file whose entry keeps
  // a Unix mode gets its permission bits (so a program stays runnable),
  // always readable and writable by its owner, never set-id, and never
  // writable by group or others.
  bool extract_file(const QString& name, const QString& target);
  // The permission bits a regular file's entry keeps when the archive was
  // made on a Unix system; nothing for other entries and other systems.
  std::optional<int> unix_mode(const QString& name) const;
  // Whether a name may be written below a folder.
  static bool is_safe_entry_name(const QString& name);

  struct ExtractResult {
    int extracted = 0;
    QStringList refused;  // unsafe names, skipped
    QStringList failed;   // safe names that could not be read or written
    QString refused_archive;  // the whole archive broke a limit: nothing was written
    bool ok() const { return refused.isEmpty() && failed.isEmpty() && refused_archive.isEmpty(); }
  };
  // Writes every safe entry below folder (created when missing), after the
  // archive as a whole passed check_archive.
  ExtractResult extract_all(const QString& folder, const Limits& limits = Limits());

private:
  // Feeds the entry's bytes to sink in pieces; false with error() set on failure.
  template <class Sink> bool stream(const QString& name, Sink&& sink);

  zip* _zip = nullptr;
  QString _error;
};

}  // namespace engine
