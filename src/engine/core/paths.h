#pragma once

#include <QString>

namespace engine {

// Per-user folders. Derived from the environment at each call so that tests
// can point HOME / XDG_* at a temporary folder.
class Paths {
public:
  static QString home();
  // $XDG_DATA_HOME/Zolvar (default ~/.local/share/Zolvar); created on demand.
  static QString user_data();
  // $XDG_CONFIG_HOME/Zolvar (default ~/.config/Zolvar); created on demand.
  static QString user_config();
  // A path under user_data(): user_data_file("worlds/a.json").
  static QString user_data_file(const QString& relative);
  static QString executable_dir();
  // Product folder name used in every per-user path.
  static constexpr const char* PRODUCT = "Zolvar";
};

}  // namespace engine
