#pragma once

#include <QString>
#include <QStringList>

// Where the Studio looks for the player application it starts for Play.
class ClientFinder {
public:
  // The name the build gives the Client; looked for beside the Studio first.
  static constexpr const char* BUILT_NAME = "zolvar-client";
  // The installed names, in the order they are tried within one folder.
  static const QStringList& names();
  // The folders in search order; the first two need the Studio's own folder,
  // the last two a home folder.
  static QStringList folders(const QString& studio_dir, const QString& home);
  // The first runnable Client: the built name beside the Studio, then every
  // folder with every name, then the launcher script in ~/.local/bin; "" when none.
  static QString find(const QString& studio_executable, const QString& home);
  // Only a regular file with execute permission can be started as the Client.
  static bool is_runnable(const QString& path);
};
