#pragma once

#include "editor_model/world_snapshot.h"

#include <QByteArray>
#include <QString>
#include <optional>

// A crash backup's file read back: its blocks straight into records, as a
// world snapshot restores them. Null for a file that is no JSON object.
struct BackupFile {
  QString project_path;
  WorldSnapshot world;
  // The elements of the file's block list, objects or not.
  qsizetype listed_blocks = 0;

  static std::optional<BackupFile> parse(const QByteArray& utf8);
};
