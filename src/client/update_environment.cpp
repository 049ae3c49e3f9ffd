/*
 * Gathers the facts about the running process into one value and derives the install folder,
 * forwarded arguments and platform name from it. The platform is fixed at compile time, while the
 * environment lookup and the quit are stored as functions and act only when called.
 */
#include "client/update_environment.h"

#include "engine/core/scene_tree.h"
#include "engine/platform/os.h"

#include <QFileInfo>

UpdateEnvironment UpdateEnvironment::current() {
  UpdateEnvironment e;
#if defined(Q_OS_WIN)
  e.platform = UpdateScripts::Platform::WINDOWS;
#elif defined(Q_OS_MACOS)
  e.platform = UpdateScripts::Platform::MACOS;
#elif defined(Q_OS_LINUX)
  e.platform = UpdateScripts::Platform::LINUX;
#endif
  e.executable_path = engine::Os::executable_path();
  e.arguments = engine::Os::all_args();
  e.pid = engine::Os::process_id();
  e.environment = [](const QString& name) { return engine::Os::get_environment(name); };
  e.quit = [] {
    // The tree is looked up at the moment of quitting. Without one the call does nothing.
    if (engine::SceneTree* tree = engine::SceneTree::instance()) tree->quit(0);
  };
  return e;
}

QString UpdateEnvironment::install_dir() const { return QFileInfo(executable_path).absolutePath(); }

QStringList UpdateEnvironment::forward_args() const {
  QStringList out;
  for (const QString& a : arguments) {
    // For example, "a", "--no-update", "b", "a" is forwarded as "a", "b".
    if (a == QLatin1String("--no-update") || out.contains(a)) continue;
    out << a;
  }
  return out;
}

QString UpdateEnvironment::platform_key() const {
  if (!platform) return {};
  switch (*platform) {
    case UpdateScripts::Platform::WINDOWS: return QStringLiteral("windows");
    case UpdateScripts::Platform::MACOS: return QStringLiteral("macos");
    case UpdateScripts::Platform::LINUX: return QStringLiteral("linux");
  }
  return {};
}
