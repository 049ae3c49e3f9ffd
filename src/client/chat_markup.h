#pragma once

// The chat's own light markup and the colours of a chat line. Text from other
// players is only ever cut into plain runs here, never read as HTML.

#include "engine/math/color.h"

#include <QList>
#include <QString>
#include <optional>

namespace chat_markup {

enum class Style { Plain, Bold, Underline, Code, Italic };

struct Run {
  QString text;
  Style style = Style::Plain;
  bool operator==(const Run&) const = default;
};

// Splits a line at its markers ("**", "__", "~~", "*", "`"): the first marker
// by position wins, at one position the earlier in that order; pairs do not
// nest; an unclosed marker leaves the rest of the line plain, marker and all.
QList<Run> parse(const QString& text);

// The sender's colour from the line's colour text, or none when it is empty
// or not a hexadecimal colour. Greys get a fixed light colour, others are
// brightened to stay readable on the dark box.
std::optional<engine::Color> color_from_text(const QString& text);
// The same colour for the same name, every time.
engine::Color color_from_name(const QString& name);
engine::Color sender_color(const QString& from, const QString& color_text);

}  // namespace chat_markup
