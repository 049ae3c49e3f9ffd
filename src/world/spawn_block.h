#pragma once

#include <QString>

// The spawn pad: a flat block on which players appear, with an icon on top.
class SpawnBlock {
public:
  static constexpr double THICKNESS = 0.1;
  static constexpr double DECAL_OFFSET = 0.006;
  static constexpr double WHITE_CUTOFF = 0.75;
  static inline const QString TEXTURE_NAME = QStringLiteral("spawn");
};
