#pragma once

class QWidget;

// Short interface animations: contents fading in, a popup menu sliding into
// place, and the hover glow of buttons. A new animation of the same kind on
// the same target stops the running one.
class PopupFade {
public:
  static constexpr double DURATION = 0.12;
  static constexpr double MENU_DURATION = 0.2;
  static constexpr double TOOLTIP_DURATION = 0.16;
  static constexpr double HOVER_DURATION = 0.12;
  static constexpr double HOVER_BRIGHTEN = 1.35;
  static constexpr int MENU_SLIDE = 14;

  static void fade_contents(QWidget* panel);
  static void popup_menu_fade(QWidget* menu);
  static void fade_tooltip(QWidget* panel);
  static void animate_button_hover(QWidget* button, bool focused);
  static void install_button_hover_anim(QWidget* button);

  // The button's current colour multiplier (1.0 without a glow).
  static double hover_multiplier(const QWidget* button);

private:
  static void fade_children(QWidget* panel, double seconds, const char* tween);
};
