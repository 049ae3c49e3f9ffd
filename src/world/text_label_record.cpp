/*
 * Turns an entity's key map into a typed record, normalising names, alignment, colours and font
 * size on the way. A missing key falls back on the struct's own default, or on a literal where the
 * text must be parsed first.
 */
#include "world/text_label_record.h"

#include "engine/core/variant_util.h"
#include "zollua/objects/zollua_api.h"

#include <algorithm>

TextLabelRecord TextLabelRecord::from_entity(const QVariantMap& e) {
  TextLabelRecord r;
  r.id = engine::vget_string(e, QStringLiteral("Id"));
  r.text = engine::vget_string(e, QStringLiteral("Text"), r.text);
  r.color = ZolLuaAPI::parse_color(engine::vget_string(e, QStringLiteral("Color"), QStringLiteral("#FFFFFF")));
  // Only the lower bound is applied here: 3 becomes 8, while 2000 stays in the record and is
  // capped when the node draws it.
  r.font_size = std::max<qint64>(engine::vget_int(e, QStringLiteral("FontSize"), r.font_size), MIN_FONT_SIZE);
  r.visible = engine::vget_bool(e, QStringLiteral("Visible"), r.visible);
  // The label node compares font names in lower case.
  r.font = engine::vget_string(e, QStringLiteral("Font"), r.font).toLower();
  r.bold = engine::vget_bool(e, QStringLiteral("Bold"), r.bold);
  // Any word other than left or right, a misspelt one included, means Center.
  const QString align = engine::vget_string(e, QStringLiteral("Align"), QStringLiteral("Center")).toLower();
  r.align = align == QLatin1String("left")    ? Align::Left
            : align == QLatin1String("right") ? Align::Right
                                              : Align::Center;
  r.stretch = engine::vget_bool(e, QStringLiteral("Stretch"), r.stretch);
  r.auto_scale = engine::vget_bool(e, QStringLiteral("AutoScale"), r.auto_scale);
  r.border_enabled = engine::vget_bool(e, QStringLiteral("BorderEnabled"), r.border_enabled);
  r.border_color = ZolLuaAPI::parse_color(engine::vget_string(e, QStringLiteral("BorderColor"), QStringLiteral("#000000")));
  // A missing key gives Top, but an unknown name gives no face, which the node fits differently.
  r.face = BlockFace::from_name(engine::vget_string(e, QStringLiteral("Face"), QStringLiteral("Top")));
  r.offset = engine::vget_double(e, QStringLiteral("Offset"), r.offset);
  r.rotation = engine::vget_double(e, QStringLiteral("Rotation"), r.rotation);
  return r;
}
