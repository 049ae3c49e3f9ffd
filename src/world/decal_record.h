#pragma once

#include "world/block_face.h"

#include <QString>
#include <QVariantMap>

// The keys of a Decal entity the decal node reads, with the values it takes
// for missing ones; the face falls back to the front, share and transparency
// are clamped.
struct DecalRecord {
  static constexpr double MIN_SIZE = 0.05;

  QString id;
  QString asset_id;  // trimmed
  BlockFace::Face face = BlockFace::Face::Front;
  double size = 1.0;  // share of the face, MIN_SIZE..1
  bool stretch = true;
  double transparency = 0.0;  // 0..1
  double offset = 0.005;
  bool visible = true;

  static DecalRecord from_entity(const QVariantMap& entity);
};
