#pragma once

#include "engine/math/color.h"
#include "shell/style_box.h"

#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

// Factories of the player application's controls in one look, on top of the
// style kit. Holds no state; every call returns a new control or style that
// the caller owns and places. Sizes are in interface pixels.
class ClientUiKit {
public:
  using Color = engine::Color;

  // A panel at least min_width wide; its children go into its vertical layout.
  static QFrame* make_panel(int min_width = 420);
  static StyleBox menu_panel_style(int padding = 14);
  static StyleBox hud_panel_style(double alpha = 0.5, int padding = 8);
  // Text over the game view: size, colour, a black outline; lets the mouse through.
  static void style_overlay_label(QLabel* label, int size = 12, const Color& color = Color(0.88f, 0.9f, 0.88f));
  static QWidget* make_box(int separation = 8);
  static QLabel* make_title(const QString& text, int size = 18);
  static QLabel* make_label(const QString& text, int size = 12, const Color& color = Color(0.75f, 0.78f, 0.75f));
  static QPushButton* make_button(const QString& text, int min_height = 34);
  static QLineEdit* make_edit(const QString& placeholder, bool secret = false);
  static QWidget* make_field_row(const QString& caption, QWidget* edit, int caption_width = 108);
  static QWidget* make_spacer(int height);
  static QFrame* make_separator();
  static StyleBox slider_track(int height = 5);
  static StyleBox slider_fill();

  // The style sheet of a panel, button or text field built from style boxes
  // (exposed so screens can restyle a control in the same way).
  static QString panel_sheet(const StyleBox& style);
  static QString button_sheet(const StyleBox& normal, const StyleBox& hover, const StyleBox& pressed,
                              const Color& text, const Color& text_hover);
  static QString edit_sheet(const StyleBox& normal, const StyleBox& focus, const Color& text);
};
