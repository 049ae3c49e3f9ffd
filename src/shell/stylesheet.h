#pragma once

#include "engine/math/color.h"
#include "shell/line_style.h"
#include "shell/style_box.h"

#include <QString>
#include <QStringList>

// One flat, square-cornered look for both faces: the palette (process-wide,
// switched by theme) and factories of style objects built from it. Every
// factory returns a new object; a theme change affects only styles built and
// colours read after it.
class Stylesheet {
public:
  using Color = engine::Color;

  static inline Color PANEL_BG{0.08f, 0.08f, 0.08f};
  static inline Color PANEL_BORDER{0.15f, 0.15f, 0.15f};
  static inline Color BUTTON_BG{0.12f, 0.12f, 0.12f};
  static inline Color BUTTON_BG_HOVER{0.25f, 0.25f, 0.25f};
  static inline Color BUTTON_BG_PRESSED{0.18f, 0.18f, 0.18f};
  static inline Color BUTTON_BORDER{0.2f, 0.2f, 0.2f};
  static inline Color BUTTON_BORDER_HOVER{0.35f, 0.35f, 0.35f};
  static inline Color BUTTON_TEXT{0.85f, 0.85f, 0.85f};
  static inline Color BUTTON_TEXT_HOVER{1.0f, 1.0f, 1.0f};
  static inline Color POPUP_BG{0.1f, 0.1f, 0.1f};
  static inline Color POPUP_BORDER{0.15f, 0.15f, 0.15f};
  static inline Color POPUP_BORDER_STRONG{0.32f, 0.32f, 0.34f};
  static inline Color POPUP_TEXT{0.85f, 0.85f, 0.85f};
  static inline Color POPUP_TEXT_HOVER{1.0f, 1.0f, 1.0f};
  static inline Color POPUP_ITEM_HOVER{0.2f, 0.2f, 0.2f};
  static inline Color POPUP_ITEM_PRESSED{0.15f, 0.15f, 0.15f};
  static inline Color POPUP_SEPARATOR{0.15f, 0.15f, 0.15f};
  static inline Color TREE_BG{0.08f, 0.08f, 0.08f};
  static inline Color TREE_HOVER{0.15f, 0.15f, 0.15f};
  static inline Color TREE_SELECTED{0.2f, 0.2f, 0.25f};
  static inline Color TREE_TEXT{0.85f, 0.85f, 0.85f};

  // Aliases, refreshed by apply_theme.
  static inline Color LABEL_COLOR = BUTTON_TEXT;
  static inline Color PANEL_BG_COLOR = PANEL_BG;
  static inline Color PANEL_BORDER_COLOR = PANEL_BORDER;
  static inline Color POPUP_BG_COLOR = POPUP_BG;
  static inline Color POPUP_BORDER_COLOR = POPUP_BORDER;
  static inline Color POPUP_HOVER_COLOR = POPUP_ITEM_HOVER;
  static inline Color POPUP_TEXT_COLOR = POPUP_TEXT;
  static inline Color TREE_BG_COLOR = TREE_BG;
  static inline Color TREE_HOVER_COLOR = TREE_HOVER;
  static inline Color TREE_SELECTED_COLOR = TREE_SELECTED;
  static inline Color TREE_TEXT_COLOR = TREE_TEXT;

  static constexpr int PANEL_BORDER_WIDTH = 1;
  static constexpr int BTN_PAD_H = 8;
  static constexpr int BTN_PAD_V = 4;

  static inline QString current_theme = QStringLiteral("dark");

  // Unknown names (and "light") give "dark".
  static void apply_theme(const QString& name);
  static QStringList get_theme_names();
  // Display name of a theme key ("Dark", ...); "" for an unknown key.
  static QString theme_display_name(const QString& key);

  static StyleBox panel_style();
  static StyleBox button_normal();
  static StyleBox button_hover();
  static StyleBox button_pressed();
  static StyleBox menu_button_style(bool hover = false, bool pressed = false);
  static StyleBox popup_menu_style();
  static StyleBox popup_window_style();
  static StyleBox window_panel_style();
  static StyleBox dialog_window_style(const Color& border_color = Color(0.42f, 0.18f, 0.18f));
  static StyleBox popup_item_normal();
  static StyleBox popup_item_hover();
  static StyleBox popup_item_pressed();
  static StyleBox tree_style();
  static StyleBox tree_item_normal();
  static StyleBox tree_item_hover();
  static StyleBox tree_item_selected();
  static StyleBox line_edit_normal();
  static StyleBox line_edit_focus();
  // Rules that give the drop-downs inside a dark window (the rules' owner) the
  // fields' look, with a dark list.
  static QString dark_combo_rules();
  static StyleBox checkbox_normal();
  static StyleBox checkbox_hover();
  static StyleBox checkbox_pressed();
  static StyleBox checkbox_checked();
  static StyleBox checkbox_checked_hover();
  static LineStyle popup_separator();

  // "rgba(r, g, b, a)" for style sheet text.
  static QString css(const Color& c);
};
