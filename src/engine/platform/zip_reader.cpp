#include "engine/platform/zip_reader.h"

#include "engine/core/console.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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

QByteArray ZipReader::read_file(const QString& name) {
  if (!_zip) {
    _error = QStringLiteral("no archive open");
    return {};
  }
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(_zip, name.toUtf8().constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
    _error = QStringLiteral("no entry %1").arg(name);
    return {};
  }
  if (st.size > MAX_ENTRY_SIZE) {
    _error = QStringLiteral("entry %1 is too large").arg(name);
    return {};
  }
  zip_file_t* f = zip_fopen_index(_zip, st.index, 0);
  if (!f) {
    _error = QString::fromUtf8(zip_strerror(_zip));
    return {};
  }
  QByteArray data;
  data.resize(qsizetype(st.size));
  zip_int64_t total = 0;
  while (total < zip_int64_t(st.size)) {
    const zip_int64_t n = zip_fread(f, data.data() + total, st.size - zip_uint64_t(total));
    if (n <= 0) break;
    total += n;
  }
  // libzip checks the CRC when the whole entry was read; a mismatch fails the read.
  char extra = 0;
  const zip_int64_t tail = zip_fread(f, &extra, 1);
  const bool bad = total != zip_int64_t(st.size) || tail < 0;
  if (bad) _error = QStringLiteral("entry %1 is damaged: %2").arg(name, QString::fromUtf8(zip_file_strerror(f)));
  zip_fclose(f);
  if (bad) return {};
  _error.clear();
  return data;
}

ZipReader::ExtractResult ZipReader::extract_all(const QString& folder) {
  ExtractResult r;
  if (!_zip) return r;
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
    const QByteArray data = read_file(name);
    if (data.isNull() && !_error.isEmpty()) {
      r.failed << name;
      continue;
    }
    QDir().mkpath(QFileInfo(target).absolutePath());
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) {
      r.failed << name;
      continue;
    }
    ++r.extracted;
  }
  return r;
}

}  // namespace engine
