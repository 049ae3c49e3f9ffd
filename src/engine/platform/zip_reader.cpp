#include "engine/platform/zip_reader.h"

#include "engine/core/console.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <zip.h>

namespace engine {

namespace {
constexpr zip_uint64_t MAX_ENTRY_SIZE = zip_uint64_t(2) * 1024 * 1024 * 1024;
}

ZipReader::~ZipReader() { close(); }

bool ZipReader::open(const QString& path) {
  close();
  int err = 0;
  _zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!_zip) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, err);
    _error = QString::fromUtf8(zip_error_strerror(&ze));
    zip_error_fini(&ze);
    return false;
  }
  _error.clear();
  return true;
}

void ZipReader::close() {
  if (_zip) {
    zip_discard(_zip);
    _zip = nullptr;
  }
}

QStringList ZipReader::files() const {
  QStringList out;
  if (!_zip) return out;
  const zip_int64_t n = zip_get_num_entries(_zip, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = zip_get_name(_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
    if (name) out << QString::fromUtf8(name);
  }
  return out;
}

bool ZipReader::is_safe_entry_name(const QString& name) {
  if (name.isEmpty()) return false;
  if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))) return false;
  if (name.contains(QLatin1Char(':'))) return false;  // drive letters, alternate streams
  if (name.contains(QChar(0))) return false;
  return !name.contains(QLatin1String(".."));
}

QString ZipReader::check_archive(const Limits& limits) const {
  if (!_zip) return QStringLiteral("no archive open");
  const zip_int64_t n = zip_get_num_entries(_zip, 0);
  if (n > limits.max_entries)
    return QStringLiteral("the archive holds %1 entries, at most %2 are taken").arg(n).arg(limits.max_entries);
  QSet<QString> seen;
  qint64 total = 0;
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0 || !st.name)
      return QStringLiteral("entry %1 cannot be read").arg(i);
    const QString name = QString::fromUtf8(st.name);
    const QString folded = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (seen.contains(folded)) return QStringLiteral("the entry name %1 appears twice").arg(name);
    seen.insert(folded);
    if (!(st.valid & ZIP_STAT_SIZE)) continue;
    if (st.size > MAX_ENTRY_SIZE) return QStringLiteral("entry %1 is too large").arg(name);
    total += qint64(st.size);
    if (total > limits.max_total_bytes)
      return QStringLiteral("the archive unpacks to more than %1 bytes").arg(limits.max_total_bytes);
    if ((st.valid & ZIP_STAT_COMP_SIZE) && qint64(st.size) >= limits.ratio_floor) {
      const double ratio = double(st.size) / double(std::max<zip_uint64_t>(st.comp_size, 1));
      if (ratio > limits.max_ratio)
        return QStringLiteral("entry %1 expands %2 times, at most %3 are taken")
            .arg(name)
            .arg(qint64(ratio))
            .arg(limits.max_ratio);
    }
  }
  return {};
}

template <class Sink> bool ZipReader::stream(const QString& name, Sink&& sink) {
  if (!_zip) {
    _error = QStringLiteral("no archive open");
    return false;
  }
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(_zip, name.toUtf8().constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
    _error = QStringLiteral("no entry %1").arg(name);
    return false;
  }
  if (st.size > MAX_ENTRY_SIZE) {
    _error = QStringLiteral("entry %1 is too large").arg(name);
    return false;
  }
  zip_file_t* f = zip_fopen_index(_zip, st.index, 0);
  if (!f) {
    _error = QString::fromUtf8(zip_strerror(_zip));
    return false;
  }
  constexpr zip_uint64_t CHUNK = 256 * 1024;
  QByteArray buf(qsizetype(std::min<zip_uint64_t>(CHUNK, std::max<zip_uint64_t>(st.size, 1))), Qt::Uninitialized);
  zip_uint64_t total = 0;
  bool sunk = true;
  while (total < st.size) {
    const zip_uint64_t want = std::min<zip_uint64_t>(zip_uint64_t(buf.size()), st.size - total);
    const zip_int64_t n = zip_fread(f, buf.data(), want);
    if (n <= 0) break;
    total += zip_uint64_t(n);
    if (!sink(buf.constData(), qint64(n))) {
      sunk = false;
      break;
    }
  }
  // libzip checks the CRC when the whole entry was read; a mismatch fails the
  // read. A byte past the stated size means the entry lies about its size.
  char extra = 0;
  const zip_int64_t tail = sunk ? zip_fread(f, &extra, 1) : 0;
  const bool bad = sunk && (total != st.size || tail != 0);
  if (bad) {
    _error = tail > 0 ? QStringLiteral("entry %1 is longer than its stated size").arg(name)
                      : QStringLiteral("entry %1 is damaged: %2").arg(name, QString::fromUtf8(zip_file_strerror(f)));
  } else if (!sunk) {
    _error = QStringLiteral("cannot write entry %1").arg(name);
  }
  zip_fclose(f);
  if (bad || !sunk) return false;
  _error.clear();
  return true;
}

QByteArray ZipReader::read_file(const QString& name) {
  QByteArray data;
  const bool ok = stream(name, [&data](const char* p, qint64 n) {
    data.append(p, qsizetype(n));
    return true;
  });
  if (!ok) return {};
  if (data.isNull()) data = QByteArray("");  // an empty entry read fine
  return data;
}

std::optional<int> ZipReader::unix_mode(const QString& name) const {
  if (!_zip) return std::nullopt;
  const zip_int64_t index = zip_name_locate(_zip, name.toUtf8().constData(), 0);
  if (index < 0) return std::nullopt;
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(_zip, zip_uint64_t(index), 0, &opsys, &attributes) != 0) return std::nullopt;
  if (opsys != ZIP_OPSYS_UNIX) return std::nullopt;
  const zip_uint32_t mode = attributes >> 16;
  // A regular file, or an archiver that wrote the bits without the type.
  const zip_uint32_t type = mode & 0170000;
  if (mode == 0 || (type != 0 && type != 0100000)) return std::nullopt;
  return int(mode & 07777);
}

namespace {

// Owner read and write always, no set-id bits, and never writable by others:
// what an archive asks beyond that is not given.
void apply_mode(const QString& target, int mode) {
#ifdef Q_OS_UNIX
  const int bits = (mode & 0755) | 0600;
  std::error_code ec;
  std::filesystem::permissions(std::filesystem::path(target.toStdU16String()), std::filesystem::perms(bits),
                               std::filesystem::perm_options::replace, ec);
  if (ec) print_warning(QStringLiteral("⚠️ Zip: cannot set the mode of %1").arg(target));
#else
  Q_UNUSED(target);
  Q_UNUSED(mode);
#endif
}

}  // namespace

bool ZipReader::extract_file(const QString& name, const QString& target) {
  QDir().mkpath(QFileInfo(target).absolutePath());
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly)) {
    _error = QStringLiteral("cannot write %1").arg(target);
    return false;
  }
  const bool ok = stream(name, [&out](const char* p, qint64 n) { return out.write(p, n) == n; });
  if (!ok) {
    out.cancelWriting();
    return false;
  }
  if (!out.commit()) {
    _error = QStringLiteral("cannot write %1").arg(target);
    return false;
  }
  if (const std::optional<int> mode = unix_mode(name)) apply_mode(target, *mode);
  return true;
}

ZipReader::ExtractResult ZipReader::extract_all(const QString& folder, const Limits& limits) {
  ExtractResult r;
  if (!_zip) return r;
  r.refused_archive = check_archive(limits);
  if (!r.refused_archive.isEmpty()) {
    _error = r.refused_archive;
    print_warning(QStringLiteral("⚠️ Zip: archive refused: %1").arg(r.refused_archive));
    return r;
  }
  QDir root(folder);
  if (!root.mkpath(QStringLiteral("."))) {
    _error = QStringLiteral("cannot create %1").arg(folder);
    return r;
  }
  const QString base = QFileInfo(root.absolutePath()).canonicalFilePath();
  for (const QString& name : files()) {
    if (!is_safe_entry_name(name)) {
      print_warning(QStringLiteral("⚠️ Zip: refused entry %1").arg(name));
      r.refused << name;
      continue;
    }
    // Archives made on Windows may separate folders with backslashes.
    const QString rel = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString target = QDir::cleanPath(base + QLatin1Char('/') + rel);
    if (!target.startsWith(base + QLatin1Char('/'))) {
      r.refused << name;
      continue;
    }
    if (rel.endsWith(QLatin1Char('/'))) {
      if (!QDir().mkpath(target)) r.failed << name;
      continue;
    }
    if (!extract_file(name, target)) {
      r.failed << name;
      continue;
    }
    ++r.extracted;
  }
  return r;
}

}  // namespace engine
