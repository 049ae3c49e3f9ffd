#pragma once

// A benchmark's own home and data folders, so that it neither reads nor
// writes the user's settings, projects or credentials. Made before the
// application object.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

struct PrivateHome {
  QTemporaryDir dir;
  PrivateHome() {
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/cfg").toUtf8());
    qputenv("XDG_DATA_HOME", (dir.path() + "/data").toUtf8());
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
  }
  QString path() const { return dir.path(); }
};
