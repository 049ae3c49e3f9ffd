#pragma once

#include <QFont>
#include <QString>

namespace engine::ui {

// The shared interface font, shipped among the resources.
class Font {
public:
  static constexpr const char* RESOURCE = "fonts/Montserrat-SemiBold.ttf";
  // The colour emoji font installed with the other dependencies; every
  // control falls back to it for the characters the interface font lacks.
  static constexpr const char* EMOJI_FAMILY = "Noto Color Emoji";

  // Registers the font on first use; its family name, or "" when it cannot be
  // loaded (then the system's default font is used).
  static QString family();
  static bool is_loaded() { return !family().isEmpty(); }
  // The shared font at a size in interface pixels, with the emoji fallback.
  static QFont font(int pixel_size = 16);
  // Makes the shared font the application's default; false when it is missing.
  static bool apply_to_application(int pixel_size = 16);
};

}  // namespace engine::ui
