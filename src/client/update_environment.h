#pragma once

#include "client/update_scripts.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// What an updater reads of its process and the system, and how it ends the
// program: read once at start, replaceable as a whole (tests).
struct UpdateEnvironment {
  // None: a system without updates.
  std::optional<UpdateScripts::Platform> platform;
  QString executable_path;  // absolute
  QStringList arguments;    // before "--", then after it; the separator left out
  qint64 pid = 0;
  std::function<QString(const QString&)> environment;
  // Ends the program once the apply script or the wrapper runs.
  std::function<void()> quit;

  // This process, ended through the tree's quit.
  static UpdateEnvironment current();

  QString env(const QString& name) const { return environment ? environment(name) : QString(); }
  QString install_dir() const;
  // Handed to the restarted program: each value once, at its first place,
  // without "--no-update".
  QStringList forward_args() const;
  // "windows", "linux", "macos", or "" on other systems.
  QString platform_key() const;
};
