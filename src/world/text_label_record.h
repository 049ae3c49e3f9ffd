#pragma once

#include "engine/math/color.h"
#include "world/block_face.h"

#include <QString>
#include <QVariantMap>
#include <optional>

// The keys of a TextLabel entity the text label node reads, with the values it
// takes for missing ones. Colours are read the way scripts read them.
struct TextLabelRecord {
  enum class Align { Left, Center, Right };
  static constexpr int MIN_FONT_SIZE = 8;

  QString id;
  QString text = QStringLiteral("Text");
  engine::Color color{1, 1, 1, 1};
  qint64 font_size = 48;  // at least MIN_FONT_SIZE
  bool visible = true;
  QString font = QStringLiteral("default");  // lower case
  bool bold = false;
  Align align = Align::Center;
  bool stretch = false;
  bool auto_scale = false;
  bool border_enabled = true;
  engine::Color border_color{0, 0, 0, 1};
  // None for a name outside the six: placed as on the top, fitted to sx × sy.
  std::optional<BlockFace::Face> face = BlockFace::Face::Top;
  double offset = 0.02;
  double rotation = 0.0;  // degrees, counter-clockwise seen from outside

  static TextLabelRecord from_entity(const QVariantMap& entity);
};
