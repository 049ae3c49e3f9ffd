#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace engine {

// Shipped resources. A plain file under "resources/" beside the executable
// (or in the source tree, for runs from the build folder) wins; else the
// packed Qt resource ":/<relative>".
class Resources {
public:
  // The path to open, or an empty text when the resource exists nowhere.
  static QString path(const QString& relative);
  static bool exists(const QString& relative);
  static std::optional<QByteArray> read(const QString& relative);
  // Entries of a resource folder (names only, sorted), from both places.
  static QStringList list(const QString& relative_dir);
  // Extra folder searched first (tests).
  static void set_override_dir(const QString& dir);
};

}  // namespace engine
