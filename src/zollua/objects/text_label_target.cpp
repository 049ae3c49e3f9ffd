/*
 * Describes the script fields of a text label as data. The class converts nothing itself, so a row
 * marked Special would also need overrides such as those in PhysicsMoveTarget.
 */
#include "zollua/objects/text_label_target.h"

namespace {
// Must be initialised before the first call of fields(), which puts it in the table.
const QStringList FACES = {QStringLiteral("Top"), QStringLiteral("Bottom"), QStringLiteral("Front"),
                           QStringLiteral("Back"), QStringLiteral("Left"), QStringLiteral("Right")};
}

const std::vector<ComponentTarget::Field>& TextLabelTarget::fields() const {
  // Built once and shared by every label. Font size starts at 48 within 8 to 512, while offset
  // starts at 0.1 and has no bounds.
  static const std::vector<Field> f = {
      {{"text"}, "Text", Rule::Text, 0, -NO_LIMIT, NO_LIMIT, "Text", {}, "get_text", "set_text"},
      {{"face"}, "Face", Rule::Choice, 0, -NO_LIMIT, NO_LIMIT, "Top", FACES, "get_face", "set_face"},
      {{"color"}, "Color", Rule::Colour, 0, -NO_LIMIT, NO_LIMIT, "#FFFFFF", {}, "get_color", "set_color"},
      {{"font"}, "Font", Rule::Lower, 0, -NO_LIMIT, NO_LIMIT, "default", {"default", "mono", "serif", "hand"},
       "get_font", "set_font"},
      {{"fontsize"}, "FontSize", Rule::Whole, 48, 8, 512, {}, {}, "get_fontsize", "set_fontsize"},
      {{"bold"}, "Bold", Rule::Flag, 0, -NO_LIMIT, NO_LIMIT, {}, {}, "get_bold", "set_bold"},
      {{"italic"}, "Italic", Rule::Flag, 0, -NO_LIMIT, NO_LIMIT, {}, {}, "get_italic", "set_italic"},
      {{"offset"}, "Offset", Rule::Number, 0.1, -NO_LIMIT, NO_LIMIT, {}, {}, "get_offset", "set_offset"},
      {{"visible"}, "Visible", Rule::Flag, 1, -NO_LIMIT, NO_LIMIT, {}, {}, "get_visible", "set_visible"},
  };
  return f;
}
