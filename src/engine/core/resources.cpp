/*
 * Turns a relative resource name into something that can be opened, by trying a list of plain
 * folders and then the packed Qt resources. read() and exists() both go through path(), so they
 * agree on which copy wins, while list() merges the names from all places.
 */
#include "engine/core/resources.h"

#include "engine/core/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace engine {

namespace {
// A local static is built at first use, so start-up order between source files does not matter.
QString& override_dir() {
  static QString d;
  return d;
}

// The order is the precedence: path() stops at the first root that has the file.
QStringList plain_roots() {
  QStringList roots;
  if (!override_dir().isEmpty()) roots << override_dir();
  roots << Paths::executable_dir() + QStringLiteral("/resources");
  roots << Paths::executable_dir() + QStringLiteral("/../resources");
#ifdef ZV_SOURCE_DIR
  roots << QStringLiteral(ZV_SOURCE_DIR "/resources");
#endif
  return roots;
}

QString clean(const QString& relative) {
  QString r = relative;
  if (r.startsWith(QStringLiteral(":/"))) r = r.mid(2);
  if (r.startsWith(QStringLiteral("res://"))) r = r.mid(6);
  while (r.startsWith(QLatin1Char('/'))) r = r.mid(1);
  return r;
}
}  // namespace

void Resources::set_override_dir(const QString& dir) { override_dir() = dir; }

QString Resources::path(const QString& relative) {
  const QString r = clean(relative);
  // The test is on the text, so a name such as "a..b" is refused too.
  if (r.isEmpty() || r.contains(QStringLiteral(".."))) return QString();
  for (const QString& root : plain_roots()) {
    const QString p = root + QLatin1Char('/') + r;
    if (QFileInfo::exists(p)) return QFileInfo(p).absoluteFilePath();
  }
  const QString packed = QStringLiteral(":/") + r;
  if (QFileInfo::exists(packed)) return packed;
  return QString();
}

bool Resources::exists(const QString& relative) { return !path(relative).isEmpty(); }

std::optional<QByteArray> Resources::read(const QString& relative) {
  const QString p = path(relative);
  if (p.isEmpty()) return std::nullopt;
  QFile f(p);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  return f.readAll();
}

QStringList Resources::list(const QString& relative_dir) {
  const QString r = clean(relative_dir);
  // A set, since the same name may exist in several roots.
  QSet<QString> names;
  QStringList dirs = plain_roots();
  for (QString& d : dirs) d += QLatin1Char('/') + r;
  dirs << QStringLiteral(":/") + r;
  for (const QString& d : dirs) {
    const QDir dir(d);
    if (!dir.exists()) continue;
    for (const QString& n : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) names.insert(n);
  }
  QStringList out(names.begin(), names.end());
  out.sort();
  return out;
}

}  // namespace engine
