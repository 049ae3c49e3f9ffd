#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

// The user's preferences that both faces share, kept in "settings.cfg" of the
// "Zolvar" folder. Loaded on the first call of any preference getter or
// setter; every setter writes its key at once. Also owns the rules that turn
// the display's scale into a default interface scale and window sizes.
class Settings {
public:
  static constexpr const char* SECTION = "general";
  static constexpr double CAMERA_SENSITIVITY_MIN = 0.1;
  static constexpr double CAMERA_SENSITIVITY_MAX = 3.0;
  static constexpr int TERMS_VERSION = 1;
  static constexpr double UI_SCALE_AUTO = -1.0;
  static constexpr QSize DESIGN_SIZE{1152, 640};
  static constexpr double BASE_DPI = 96.0;
  static constexpr const char* FILE_NAME = "settings.cfg";

  // Class-wide values; they hold the file's values only after some
  // operation of this class has run once.
  static inline bool fps_counter = false;
  static inline bool discord_presence = true;
  static inline bool shadows_enabled = true;
  static inline bool day_cycle = false;
  static inline double day_cycle_length = 240.0;
  static inline double master_volume = 1.0;
  static inline double camera_sensitivity = 1.0;
  static inline bool camera_invert_x = false;
  static inline bool camera_invert_y = false;
  static inline bool terms_accepted = false;
  static inline double ui_scale = 1.0;  // stored form; -1.0 is automatic
  static inline QString editor_theme = QStringLiteral("dark");
  static inline bool loaded = false;

  static double get_master_volume();
  static void set_master_volume(double value);
  static double get_camera_sensitivity();
  static void set_camera_sensitivity(double value);
  static bool get_camera_invert_x();
  static void set_camera_invert_x(bool enabled);
  static bool get_camera_invert_y();
  static void set_camera_invert_y(bool enabled);
  static bool has_accepted_terms();
  static void accept_terms();
  static double get_ui_scale();
  static double get_ui_content_scale();
  static void set_ui_scale(double value);
  static QString get_editor_theme();
  static void set_editor_theme(const QString& value);
  static void apply_theme();
  static bool get_fps_counter();
  static void set_fps_counter(bool enabled);
  static bool get_discord_presence();
  static void set_discord_presence(bool enabled);
  static bool get_shadows();
  static void set_shadows(bool enabled);
  static bool get_day_cycle();
  static void set_day_cycle(bool enabled);
  static double get_day_cycle_length();
  static void set_day_cycle_length(double seconds);

  static void apply_audio();

  // Display and windows (these never load the file).
  static bool uses_embedded_subwindows();
  static bool compositor_scales_window();
  static double get_display_scale();
  static double default_ui_scale();
  static QSize window_size_for(const QSize& base, double scale);
  static QSize target_window_size(double scale);
  static void apply_window_scale(double scale);
  // The same scale for a window the person has sized: the contents follow,
  // the window keeps its size (grown only to the new least size).
  static void apply_content_scale(double scale);

  // The settings folder and file by the platform's rules.
  static QString settings_dir();
  static QString settings_path();
  // The older per-user file the values are migrated from.
  static QString legacy_settings_path();

  // Sub-windows of this build are separate system windows; unset means embedded.
  static inline std::optional<bool> embedded_subwindows_option = false;

  // What the windowing system says of the window's screen; tests may override it.
  struct ScreenInfo {
    double scale_factor = 1.0;
    double dpi = 96.0;
    QRect usable;
  };
  static ScreenInfo screen_info();
  static inline std::optional<ScreenInfo> screen_override;

  // Forgets the loaded values; the next call loads the file again (a new start).
  static void unload();

private:
  static void ensure_loaded();
  static void load();
  static bool migrate();
  static void write_key(const QString& key, const QVariant& value);
};
