/*
 * Builds per-user folder paths from environment variables, with defaults below the home folder,
 * and finds the folder of the running program.
 */
#include "engine/core/paths.h"

#include <QCoreApplication>
#include <QDir>

namespace engine {

namespace {
// A variable that is set but empty counts as unset.
QString env_dir(const char* var, const QString& fallback) {
  const QString v = qEnvironmentVariable(var);
  return v.isEmpty() ? fallback : v;
}
}  // namespace

QString Paths::home() {
  const QString h = qEnvironmentVariable("HOME");
  return h.isEmpty() ? QDir::homePath() : h;
}

QString Paths::user_data() {
  const QString dir = env_dir("XDG_DATA_HOME", home() + QStringLiteral("/.local/share")) + QLatin1Char('/') +
                      QLatin1String(PRODUCT);
  QDir().mkpath(dir);
  return dir;
}

QString Paths::user_config() {
  const QString dir =
      env_dir("XDG_CONFIG_HOME", home() + QStringLiteral("/.config")) + QLatin1Char('/') + QLatin1String(PRODUCT);
  QDir().mkpath(dir);
  return dir;
}

QString Paths::user_data_file(const QString& relative) { return user_data() + QLatin1Char('/') + relative; }

QString Paths::executable_dir() {
  // Qt knows the program's folder only once an application object exists; before that the working
  // directory stands in.
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  return QDir::currentPath();
}

}  // namespace engine
