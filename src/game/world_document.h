#pragma once

// One world as the game scene receives it from a world file or the Studio's
// hand-over: block, entity and script records and the lighting record.

#include "world/world_blocks.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

struct WorldDocument {
  // Only a `blocks` list makes a world; everything else may be missing.
  bool has_blocks = false;
  WorldBlocks blocks;
  QVariantList entities;
  QVariantList scripts;
  // As found: a dictionary with `time`, or anything else (which lights nothing).
  QVariant lighting;
  // The project file a Studio play-test came from ("" when none is named).
  QString project_path;

  static WorldDocument from_map(const QVariantMap& doc);
  // A world file, its blocks read as typed records; no world when the file
  // is missing, cannot be opened or holds no JSON object. Prints the file's
  // size and the time taken.
  static WorldDocument read(const QString& path);
};
