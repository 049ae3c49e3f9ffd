/*
 * Holds the table of themes, copies the chosen one into the process-wide palette and builds style
 * objects from that palette. apply_theme() is the one place here that writes the palette; the
 * factories read it at the moment they are called, so styles must be built again after a switch.
 * Most factories go through flat() and then add margins or a shadow. Some colours, such as those
 * of the checkboxes and the dialog background, are fixed and stay the same in every theme.
 */
#include "shell/stylesheet.h"

#include <array>

namespace {

using C = engine::Color;
constexpr C grey(float v) { return C(v, v, v); }

// One theme's colours, in the palette's order.
struct Theme {
  // The key identifies the theme in apply_theme() and current_theme; the name is only for display.
  const char* key;
  const char* name;
  // Rows are filled by position and all 18 members have the same type, so a swapped or misplaced
  // colour still compiles. A new colour must go in at the same position in every row of themes().
  C panel_bg, panel_border, button_bg, button_bg_hover, button_bg_pressed, button_border, button_border_hover,
      text, text_hover, popup_bg, popup_border, popup_border_strong, popup_item_hover, popup_item_pressed,
      popup_separator, tree_bg, tree_hover, tree_selected;
};

// Built on the first call and shared from then on, so pointers into it stay valid. The first row
// is the fallback of apply_theme() and must remain "dark"; its values equal the palette's initial
// values in the header, so the look is the same before any theme has been applied.
const std::array<Theme, 5>& themes() {
  static const std::array<Theme, 5> t{{
      {"dark", "Dark", grey(0.08f), grey(0.15f), grey(0.12f), grey(0.25f), grey(0.18f), grey(0.2f), grey(0.35f),
       grey(0.85f), grey(1.0f), grey(0.1f), grey(0.15f), C(0.32f, 0.32f, 0.34f), grey(0.2f), grey(0.15f),
       grey(0.15f), grey(0.08f), grey(0.15f), C(0.2f, 0.2f, 0.25f)},
      {"mint", "Mint", C(0.06f, 0.1f, 0.09f), C(0.12f, 0.22f, 0.18f), C(0.1f, 0.16f, 0.14f), C(0.16f, 0.3f, 0.24f),
       C(0.13f, 0.23f, 0.19f), C(0.16f, 0.3f, 0.24f), C(0.3f, 0.55f, 0.42f), C(0.84f, 0.93f, 0.88f),
       C(0.95f, 1.0f, 0.97f), C(0.08f, 0.13f, 0.11f), C(0.14f, 0.24f, 0.2f), C(0.28f, 0.5f, 0.4f),
       C(0.14f, 0.26f, 0.21f), C(0.11f, 0.2f, 0.16f), C(0.14f, 0.24f, 0.2f), C(0.06f, 0.1f, 0.09f),
       C(0.12f, 0.22f, 0.18f), C(0.14f, 0.32f, 0.25f)},
      {"ice", "Ice", C(0.06f, 0.09f, 0.12f), C(0.14f, 0.2f, 0.28f), C(0.1f, 0.14f, 0.2f), C(0.18f, 0.28f, 0.4f),
       C(0.14f, 0.21f, 0.3f), C(0.18f, 0.28f, 0.38f), C(0.35f, 0.55f, 0.78f), C(0.84f, 0.9f, 0.96f),
       C(0.96f, 0.98f, 1.0f), C(0.08f, 0.12f, 0.17f), C(0.16f, 0.23f, 0.32f), C(0.32f, 0.52f, 0.72f),
       C(0.16f, 0.25f, 0.36f), C(0.12f, 0.19f, 0.27f), C(0.16f, 0.23f, 0.32f), C(0.06f, 0.09f, 0.12f),
       C(0.12f, 0.2f, 0.3f), C(0.16f, 0.3f, 0.46f)},
      {"forest", "Forest", C(0.07f, 0.09f, 0.06f), C(0.16f, 0.22f, 0.13f), C(0.11f, 0.15f, 0.1f),
       C(0.2f, 0.3f, 0.16f), C(0.15f, 0.22f, 0.12f), C(0.2f, 0.28f, 0.16f), C(0.4f, 0.58f, 0.28f),
       C(0.88f, 0.92f, 0.84f), C(0.98f, 1.0f, 0.95f), C(0.09f, 0.12f, 0.08f), C(0.18f, 0.24f, 0.14f),
       C(0.38f, 0.54f, 0.28f), C(0.18f, 0.26f, 0.14f), C(0.13f, 0.19f, 0.1f), C(0.18f, 0.24f, 0.14f),
       C(0.07f, 0.09f, 0.06f), C(0.14f, 0.2f, 0.11f), C(0.2f, 0.34f, 0.16f)},
      {"chocolate", "Chocolate", C(0.11f, 0.08f, 0.06f), C(0.24f, 0.17f, 0.13f), C(0.17f, 0.12f, 0.09f),
       C(0.32f, 0.22f, 0.16f), C(0.24f, 0.17f, 0.12f), C(0.3f, 0.21f, 0.15f), C(0.58f, 0.4f, 0.28f),
       C(0.93f, 0.88f, 0.83f), C(1.0f, 0.97f, 0.94f), C(0.14f, 0.1f, 0.08f), C(0.26f, 0.19f, 0.14f),
       C(0.55f, 0.38f, 0.26f), C(0.28f, 0.2f, 0.14f), C(0.21f, 0.15f, 0.11f), C(0.26f, 0.19f, 0.14f),
       C(0.11f, 0.08f, 0.06f), C(0.22f, 0.16f, 0.12f), C(0.36f, 0.24f, 0.17f)},
  }};
  return t;
}

// The margins stay at -1, so the style writes no padding until a caller sets them. With border 0
// the border colour is stored but not drawn, as has_border() looks only at the widths.
StyleBox flat(const C& bg, int border = 0, const C& border_color = C(0, 0, 0)) {
  StyleBox s;
  s.bg = bg;
  s.border_color = border_color;
  s.set_border_width_all(border);
  s.set_corner_radius_all(0);
  return s;
}

}  // namespace

void Stylesheet::apply_theme(const QString& name) {
  // Starting from the first row means a name that matches nothing ends up as "dark". The
  // comparison is exact and case-sensitive, so "Mint" also falls back while "mint" matches.
  const Theme* chosen = &themes()[0];
  for (const Theme& t : themes()) {
    if (name == QLatin1String(t.key)) chosen = &t;
  }
  const Theme& t = *chosen;
  // Stores the key of the row really used, not the argument: after apply_theme("light") this reads
  // "dark".
  current_theme = QString::fromLatin1(t.key);
  PANEL_BG = t.panel_bg;
  PANEL_BORDER = t.panel_border;
  BUTTON_BG = t.button_bg;
  BUTTON_BG_HOVER = t.button_bg_hover;
  BUTTON_BG_PRESSED = t.button_bg_pressed;
  BUTTON_BORDER = t.button_border;
  BUTTON_BORDER_HOVER = t.button_border_hover;
  // A theme has one text colour and one hover text colour, shared by buttons, popups and, for the
  // plain one, the tree.
  BUTTON_TEXT = POPUP_TEXT = TREE_TEXT = t.text;
  BUTTON_TEXT_HOVER = POPUP_TEXT_HOVER = t.text_hover;
  POPUP_BG = t.popup_bg;
  POPUP_BORDER = t.popup_border;
  POPUP_BORDER_STRONG = t.popup_border_strong;
  POPUP_ITEM_HOVER = t.popup_item_hover;
  POPUP_ITEM_PRESSED = t.popup_item_pressed;
  POPUP_SEPARATOR = t.popup_separator;
  TREE_BG = t.tree_bg;
  TREE_HOVER = t.tree_hover;
  TREE_SELECTED = t.tree_selected;

  // The aliases are copies, not references, so they must be assigned after the colours above. Code
  // that sets PANEL_BG directly leaves PANEL_BG_COLOR at its old value.
  LABEL_COLOR = BUTTON_TEXT;
  PANEL_BG_COLOR = PANEL_BG;
  PANEL_BORDER_COLOR = PANEL_BORDER;
  POPUP_BG_COLOR = POPUP_BG;
  POPUP_BORDER_COLOR = POPUP_BORDER;
  POPUP_HOVER_COLOR = POPUP_ITEM_HOVER;
  POPUP_TEXT_COLOR = POPUP_TEXT;
  TREE_BG_COLOR = TREE_BG;
  TREE_HOVER_COLOR = TREE_HOVER;
  TREE_SELECTED_COLOR = TREE_SELECTED;
  TREE_TEXT_COLOR = TREE_TEXT;
}

// Returns keys, in table order, ready to pass to apply_theme(); theme_display_name() gives the
// text to show for each.
QStringList Stylesheet::get_theme_names() {
  QStringList out;
  for (const Theme& t : themes()) out.push_back(QString::fromLatin1(t.key));
  return out;
}

QString Stylesheet::theme_display_name(const QString& key) {
  for (const Theme& t : themes()) {
    if (key == QLatin1String(t.key)) return QString::fromLatin1(t.name);
  }
  return QString();
}

StyleBox Stylesheet::panel_style() { return flat(PANEL_BG, 1, PANEL_BORDER); }

// The normal, hover and pressed styles share a 1 px border and the same padding, so a button keeps
// its size as its state changes. Change the three together.
StyleBox Stylesheet::button_normal() {
  StyleBox s = flat(BUTTON_BG, 1, BUTTON_BORDER);
  s.set_content_margins(BTN_PAD_H, BTN_PAD_V);
  return s;
}

StyleBox Stylesheet::button_hover() {
  StyleBox s = flat(BUTTON_BG_HOVER, 1, BUTTON_BORDER_HOVER);
  s.set_content_margins(BTN_PAD_H, BTN_PAD_V);
  return s;
}

StyleBox Stylesheet::button_pressed() {
  StyleBox s = flat(BUTTON_BG_PRESSED, 1, BUTTON_BORDER);
  s.set_content_margins(BTN_PAD_H, BTN_PAD_V);
  return s;
}

// Pressed wins over hover; while pressed, hover only selects the brighter border. At rest the
// background is fully transparent and the border width 0, so BUTTON_BORDER is passed but not
// drawn.
StyleBox Stylesheet::menu_button_style(bool hover, bool pressed) {
  StyleBox s;
  if (pressed) {
    s = flat(BUTTON_BG_PRESSED, 1, hover ? BUTTON_BORDER_HOVER : BUTTON_BORDER);
  } else if (hover) {
    s = flat(BUTTON_BG_HOVER, 1, BUTTON_BORDER_HOVER);
  } else {
    s = flat(C(0, 0, 0, 0), 0, BUTTON_BORDER);
  }
  s.set_content_margins(6, 2);
  return s;
}

// No margins are set, so declarations() writes no padding for the menu. The shadow is not part of
// the style sheet text either; it shows only if the caller also installs the result of
// make_shadow_effect().
StyleBox Stylesheet::popup_menu_style() {
  StyleBox s = flat(POPUP_BG, 1, POPUP_BORDER_STRONG);
  s.shadow_color = C(0, 0, 0, 0.5f);
  s.shadow_size = 6;
  s.shadow_offset = QPointF(2, 3);
  return s;
}

StyleBox Stylesheet::popup_window_style() {
  StyleBox s = flat(POPUP_BG, 2, POPUP_BORDER_STRONG);
  s.set_content_margins(8, 8);
  s.shadow_color = C(0, 0, 0, 0.6f);
  s.shadow_size = 10;
  s.shadow_offset = QPointF(0, 3);
  return s;
}

StyleBox Stylesheet::window_panel_style() {
  StyleBox s = flat(PANEL_BG, 1, POPUP_BORDER_STRONG);
  s.set_content_margins(2, 2);
  return s;
}

// The background is fixed, so a theme switch does not change it. Only the border comes from the
// caller.
StyleBox Stylesheet::dialog_window_style(const Color& border_color) {
  StyleBox s = flat(C(0.09f, 0.09f, 0.1f), 2, border_color);
  s.set_content_margins(2, 2);
  s.shadow_color = C(0, 0, 0, 0.65f);
  s.shadow_size = 12;
  s.shadow_offset = QPointF(0, 4);
  return s;
}

// The item styles have neither border nor margins: they write "border: none", square corners and
// no padding, and the states differ in background alone.
StyleBox Stylesheet::popup_item_normal() { return flat(POPUP_BG); }
StyleBox Stylesheet::popup_item_hover() { return flat(POPUP_ITEM_HOVER); }
StyleBox Stylesheet::popup_item_pressed() { return flat(POPUP_ITEM_PRESSED); }
StyleBox Stylesheet::tree_style() { return flat(TREE_BG, 0, PANEL_BORDER); }
StyleBox Stylesheet::tree_item_normal() { return flat(TREE_BG); }
StyleBox Stylesheet::tree_item_hover() { return flat(TREE_HOVER); }
StyleBox Stylesheet::tree_item_selected() { return flat(TREE_SELECTED); }

// The field background is fixed and only the border follows the theme; in the focused style the
// border is fixed as well. Both use the same border width and padding, so the text does not shift
// when focus arrives.
StyleBox Stylesheet::line_edit_normal() {
  StyleBox s = flat(grey(0.07f), 1, BUTTON_BORDER);
  s.set_content_margins(4, 2);
  return s;
}

StyleBox Stylesheet::line_edit_focus() {
  StyleBox s = flat(grey(0.07f), 1, C(0.4f, 0.4f, 0.45f));
  s.set_content_margins(4, 2);
  return s;
}

// arg() applies to the second literal only and fills both of its %1 places with the text colour.
// The list's background and selection colours are fixed, while the text and border colours are
// those of the palette at the time of the call, so the rules must be built again after a theme
// change.
QString Stylesheet::dark_combo_rules() {
  return line_edit_normal().rule(QStringLiteral(" QComboBox")) +
         QStringLiteral(" QComboBox { color: %1; } QComboBox QAbstractItemView { background: #1b1b1e; "
                        "color: %1; selection-background-color: #3a3a40; }")
             .arg(css(BUTTON_TEXT));
}

// The checkbox styles use fixed colours in every theme. All have a 1 px border, so checking or
// hovering does not change the size.
StyleBox Stylesheet::checkbox_normal() { return flat(grey(0.14f), 1, grey(0.3f)); }
StyleBox Stylesheet::checkbox_hover() { return flat(grey(0.16f), 1, grey(0.4f)); }
StyleBox Stylesheet::checkbox_pressed() { return flat(grey(0.12f), 1, grey(0.4f)); }
StyleBox Stylesheet::checkbox_checked() { return flat(C(0.2f, 0.32f, 0.45f), 1, C(0.45f, 0.58f, 0.7f)); }
StyleBox Stylesheet::checkbox_checked_hover() { return flat(C(0.25f, 0.37f, 0.5f), 1, C(0.5f, 0.63f, 0.75f)); }

LineStyle Stylesheet::popup_separator() { return LineStyle{POPUP_SEPARATOR, 1}; }

// Gives the same text as the file-local rgba() behind StyleBox::declarations(); keep the two in
// step so that a colour looks alike through either path.
QString Stylesheet::css(const Color& c) {
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(Color::to_byte(c.r))
      .arg(Color::to_byte(c.g))
      .arg(Color::to_byte(c.b))
      .arg(Color::to_byte(c.a));
}
