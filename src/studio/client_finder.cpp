/*
 * Searches the disk for the player program, first under its build name beside the Studio, then
 * under the installed names, and last as a launcher in the home folder. The first runnable hit
 * ends the search, so the order of the lists is the order of preference.
 */
#include "studio/client_finder.h"

#include <QDir>
#include <QFileInfo>

const QStringList& ClientFinder::names() {
  static const QStringList list{QStringLiteral("ZolvarClient.x86_64"), QStringLiteral("ZolvarClient.exe"),
                                QStringLiteral("ZolvarClient.bin"), QStringLiteral("ZolvarClient")};
  return list;
}

QStringList ClientFinder::folders(const QString& studio_dir, const QString& home) {
  QStringList out;
  // An empty path must not reach QDir, which would take it for the working directory and search
  // there.
  if (!studio_dir.isEmpty()) {
    // A Studio in /opt/z/bin also searches /opt/z/bin/../share/zolvar, which find() returns as
    // /opt/z/share/zolvar.
    out << studio_dir << QDir(studio_dir).filePath(QStringLiteral("../share/zolvar"));
  }
  if (!home.isEmpty()) {
    out << QDir(home).filePath(QStringLiteral(".local/share/zolvar")) << QDir(home).filePath(QStringLiteral(".local/bin"));
  }
  return out;
}

bool ClientFinder::is_runnable(const QString& path) {
  // A folder or a plain data file of the same name is no program; symbolic
  // links count by what they point at.
  const QFileInfo info(path);
  return info.exists() && info.isFile() && info.isExecutable();
}

QString ClientFinder::find(const QString& studio_executable, const QString& home) {
  const QString studio_dir = studio_executable.isEmpty() ? QString() : QFileInfo(studio_executable).absolutePath();
  if (!studio_dir.isEmpty()) {
    const QString built = QDir(studio_dir).filePath(QString::fromLatin1(BUILT_NAME));
    if (is_runnable(built)) return built;
  }
  // Folders go outside and names inside, so the last name in an earlier folder beats the first
  // name in a later one.
  for (const QString& folder : folders(studio_dir, home)) {
    for (const QString& name : names()) {
      const QString path = QDir(folder).filePath(name);
      if (is_runnable(path)) return QDir::cleanPath(path);
    }
  }
  if (!home.isEmpty()) {
    const QString launcher = QDir(home).filePath(QStringLiteral(".local/bin/zolvar-client"));
    if (is_runnable(launcher)) return launcher;
  }
  return {};
}
