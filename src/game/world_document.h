#pragma once

// One world as the game scene receives it from a world file or the Studio's
// hand-over: block, entity and script records and the lighting record.

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

struct WorldDocument {
  // Only a `blocks` list makes a world; everything else may be missing.
  bool has_blocks = false;
  QVariantList blocks;
  QVariantList entities;
  QVariantList scripts;
  // As found: a dictionary with `time`, or anything else (which lights nothing).
  QVariant lighting;
  // The project file a Studio play-test came from ("" when none is named).
  QString project_path;

  static WorldDocument from_map(const QVariantMap& doc);
  // The JSON object of a world file; an empty map when the file is missing,
  // cannot be opened or holds no JSON object. Prints the file's size and
  // the time taken.
  static QVariantMap read_file(const QString& path);
};
