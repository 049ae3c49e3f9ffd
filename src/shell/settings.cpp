/*
 * Keeps the preferences as class-wide values backed by one config file, and works out interface
 * scales and window sizes. Getters and setters first load the file if that hasn't happened; a
 * setter then stores its value and writes that one key. When the file can't be loaded, the values
 * come from the legacy file, if there is one. Volume and theme are also handed on to the audio
 * server and the stylesheet. The sizing functions turn the screen's data into a display scale, and
 * that into window sizes and a content scale.
 */
#include "shell/settings.h"

#include "engine/audio/audio_server.h"
#include "engine/core/config_file.h"
#include "engine/core/file_util.h"
#include "engine/core/paths.h"
#include "engine/core/variant_util.h"
#include "engine/ui/windows.h"
#include "shell/stylesheet.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const QString kSection = QString::fromLatin1(Settings::SECTION);

double clamp_ui_scale(double v) {
  // Every negative number is stored as the one automatic value, -1.0. Others are limited: 0.5
  // becomes 1.0 and 4.0 becomes 2.5.
  if (v < 0.0) return Settings::UI_SCALE_AUTO;
  return std::clamp(std::max(v, 1.0), 1.0, 2.5);
}

double clamp_sensitivity(double v) {
  return std::clamp(v, Settings::CAMERA_SENSITIVITY_MIN, Settings::CAMERA_SENSITIVITY_MAX);
}

double read_double(const engine::ConfigFile& cfg, const char* key, double fallback) {
  return engine::to_double(cfg.get_value(kSection, QString::fromLatin1(key)), fallback);
}

// A hand-edited "inf" or "nan" would reach the day cycle's arithmetic; negatives are kept as written.
double read_day_length(const engine::ConfigFile& cfg) {
  const double v = read_double(cfg, "day_cycle_length", 240.0);
  return std::isfinite(v) ? v : 240.0;
}

bool read_bool(const engine::ConfigFile& cfg, const char* key, bool fallback) {
  return engine::to_bool(cfg.get_value(kSection, QString::fromLatin1(key)), fallback);
}

bool is_windows() {
#ifdef Q_OS_WIN
  return true;
#else
  return false;
#endif
}

}  // namespace

// --- paths

QString Settings::settings_dir() {
#ifdef Q_OS_LINUX
  // Inside a snap HOME points into the snap's own folder, so the real home is preferred. Either
  // value is cut at "/snap/": "/home/user/snap/app/12" becomes "/home/user".
  QString home = qEnvironmentVariable("SNAP_REAL_HOME");
  if (home.isEmpty()) home = qEnvironmentVariable("HOME");
  const int snap = home.indexOf(QStringLiteral("/snap/"));
  if (snap >= 0) home = home.left(snap);
  if (home.isEmpty()) {
    const QString user = qEnvironmentVariable("USER");
    if (!user.isEmpty()) home = QStringLiteral("/home/") + user;
  }
  if (!home.isEmpty()) return home + QLatin1Char('/') + QString::fromLatin1(engine::Paths::PRODUCT);
#endif
  // Used on other platforms, and on Linux when neither a home nor a user name is known.
  return engine::Paths::user_config();
}

QString Settings::settings_path() { return settings_dir() + QLatin1Char('/') + QString::fromLatin1(FILE_NAME); }

QString Settings::legacy_settings_path() {
  return engine::Paths::user_data() + QLatin1Char('/') + QString::fromLatin1(FILE_NAME);
}

// --- load and write

void Settings::ensure_loaded() {
  if (!loaded) load();
}

// Changes memory only; the file stays as it is. When neither file can be loaded, load leaves most
// fields as they stand, so a new preference needs its default here too.
void Settings::unload() {
  loaded = false;
  fps_counter = false;
  discord_presence = true;
  shadows_enabled = true;
  day_cycle = false;
  day_cycle_length = 240.0;
  master_volume = 1.0;
  camera_sensitivity = 1.0;
  camera_invert_x = false;
  camera_invert_y = false;
  terms_accepted = false;
  ui_scale = 1.0;
  editor_theme = QStringLiteral("dark");
}

void Settings::load() {
  // Set before anything else: apply_theme below calls ensure_loaded, which would otherwise start
  // load again without end.
  loaded = true;
  engine::ensure_dir(settings_dir());
  engine::ConfigFile cfg;
  if (cfg.load(settings_path()) != engine::ConfigFile::LoadResult::Ok) {
    // The result is not needed: without a legacy file the fields keep their defaults. Interface
    // scale, theme and accepted terms are not among the migrated values.
    migrate();
    ui_scale = 1.0;
    apply_audio();
    return;
  }
  fps_counter = read_bool(cfg, "fps_counter", false);
  discord_presence = read_bool(cfg, "discord_presence", true);
  day_cycle = read_bool(cfg, "day_cycle", false);
  shadows_enabled = read_bool(cfg, "shadows_enabled", true);
  day_cycle_length = read_day_length(cfg);
  editor_theme = cfg.get_value(kSection, QStringLiteral("editor_theme"), QStringLiteral("dark")).toString();
  master_volume = std::clamp(read_double(cfg, "master_volume", 1.0), 0.0, 1.0);
  camera_sensitivity = clamp_sensitivity(read_double(cfg, "camera_sensitivity", 1.0));
  camera_invert_x = read_bool(cfg, "camera_invert_x", false);
  camera_invert_y = read_bool(cfg, "camera_invert_y", false);
  const bool accepted = read_bool(cfg, "terms_accepted", false);
  const qint64 version = engine::to_int(cfg.get_value(kSection, QStringLiteral("terms_version")), 0);
  // Acceptance counts only for the current terms or later ones. If TERMS_VERSION were raised to 2,
  // a stored 1 would give false; a missing version reads as 0.
  terms_accepted = accepted && version >= TERMS_VERSION;
  ui_scale = clamp_ui_scale(read_double(cfg, "ui_scale", 1.0));
  apply_theme();
  // On Windows a file without the marker key has its scale reset to 1.0. Saving the marker along
  // with it keeps later loads from overwriting a scale chosen afterwards.
  if (is_windows() && !read_bool(cfg, "ui_scale_windows_v2", false)) {
    ui_scale = 1.0;
    cfg.set_value(kSection, QStringLiteral("ui_scale"), 1.0);
    cfg.set_value(kSection, QStringLiteral("ui_scale_windows_v2"), true);
    cfg.save(settings_path());
  }
  apply_audio();
}

// Returns false and changes nothing when the legacy file can't be loaded. The values pass through
// the same helpers and limits as in load, so both files are read by the same rules.
bool Settings::migrate() {
  engine::ConfigFile old;
  if (old.load(legacy_settings_path()) != engine::ConfigFile::LoadResult::Ok) return false;
  fps_counter = read_bool(old, "fps_counter", false);
  discord_presence = read_bool(old, "discord_presence", true);
  day_cycle = read_bool(old, "day_cycle", false);
  shadows_enabled = read_bool(old, "shadows_enabled", true);
  day_cycle_length = read_day_length(old);
  master_volume = std::clamp(read_double(old, "master_volume", 1.0), 0.0, 1.0);
  camera_sensitivity = clamp_sensitivity(read_double(old, "camera_sensitivity", 1.0));
  camera_invert_x = read_bool(old, "camera_invert_x", false);
  camera_invert_y = read_bool(old, "camera_invert_y", false);
  // The migrated set goes into the new file as a whole: written one key at a
  // time by later setters, every other migrated value would be lost.
  engine::ConfigFile cfg;
  cfg.set_value(kSection, QStringLiteral("fps_counter"), fps_counter);
  cfg.set_value(kSection, QStringLiteral("discord_presence"), discord_presence);
  cfg.set_value(kSection, QStringLiteral("day_cycle"), day_cycle);
  cfg.set_value(kSection, QStringLiteral("shadows_enabled"), shadows_enabled);
  cfg.set_value(kSection, QStringLiteral("day_cycle_length"), day_cycle_length);
  cfg.set_value(kSection, QStringLiteral("master_volume"), master_volume);
  cfg.set_value(kSection, QStringLiteral("camera_sensitivity"), camera_sensitivity);
  cfg.set_value(kSection, QStringLiteral("camera_invert_x"), camera_invert_x);
  cfg.set_value(kSection, QStringLiteral("camera_invert_y"), camera_invert_y);
  cfg.save(settings_path());
  return true;
}

// Loads the file afresh and saves it whole, so that the other keys survive. After a failed load,
// the saved file holds this key alone.
void Settings::write_key(const QString& key, const QVariant& value) {
  engine::ensure_dir(settings_dir());
  engine::ConfigFile cfg;
  if (cfg.load(settings_path()) != engine::ConfigFile::LoadResult::Ok) cfg.clear();
  // A value stored already (a window and the controller it informs both
  // store some) leaves the file alone.
  else if (cfg.has_section_key(kSection, key) && cfg.get_value(kSection, key) == value) return;
  cfg.set_value(kSection, key, value);
  cfg.save(settings_path());
}

// --- preferences

double Settings::get_master_volume() {
  ensure_loaded();
  return master_volume;
}

void Settings::set_master_volume(double value) {
  ensure_loaded();
  // std::clamp would let NaN through, so it becomes full volume first. The limited value is what
  // gets stored: 1.7 is written as 1.0.
  master_volume = std::clamp(std::isnan(value) ? 1.0 : value, 0.0, 1.0);
  write_key(QStringLiteral("master_volume"), master_volume);
  apply_audio();
}

double Settings::get_camera_sensitivity() {
  ensure_loaded();
  return camera_sensitivity;
}

void Settings::set_camera_sensitivity(double value) {
  ensure_loaded();
  camera_sensitivity = clamp_sensitivity(std::isnan(value) ? 1.0 : value);
  write_key(QStringLiteral("camera_sensitivity"), camera_sensitivity);
}

bool Settings::get_camera_invert_x() {
  ensure_loaded();
  return camera_invert_x;
}

void Settings::set_camera_invert_x(bool enabled) {
  ensure_loaded();
  camera_invert_x = enabled;
  write_key(QStringLiteral("camera_invert_x"), enabled);
}

bool Settings::get_camera_invert_y() {
  ensure_loaded();
  return camera_invert_y;
}

void Settings::set_camera_invert_y(bool enabled) {
  ensure_loaded();
  camera_invert_y = enabled;
  write_key(QStringLiteral("camera_invert_y"), enabled);
}

bool Settings::has_accepted_terms() {
  ensure_loaded();
  return terms_accepted;
}

// Flag and version go out in one save, because load needs both: the flag without a version would
// read back as not accepted.
void Settings::accept_terms() {
  ensure_loaded();
  terms_accepted = true;
  engine::ensure_dir(settings_dir());
  engine::ConfigFile cfg;
  if (cfg.load(settings_path()) != engine::ConfigFile::LoadResult::Ok) cfg.clear();
  cfg.set_value(kSection, QStringLiteral("terms_accepted"), true);
  cfg.set_value(kSection, QStringLiteral("terms_version"), TERMS_VERSION);
  cfg.save(settings_path());
}

double Settings::get_ui_scale() {
  ensure_loaded();
  // The automatic scale is worked out anew on each call, so it follows the screen's current data
  // and is never written as a fixed number.
  if (ui_scale < 0.0) return default_ui_scale();
  return std::clamp(ui_scale, 1.0, 2.5);
}

double Settings::get_ui_content_scale() { return get_ui_scale(); }

void Settings::set_ui_scale(double value) {
  ensure_loaded();
  // Comparisons with NaN are false, so clamp_ui_scale would hand it back unchanged; it is replaced
  // by 1.0 first.
  ui_scale = clamp_ui_scale(std::isnan(value) ? 1.0 : value);
  write_key(QStringLiteral("ui_scale"), ui_scale);
}

QString Settings::get_editor_theme() {
  ensure_loaded();
  return editor_theme;
}

void Settings::set_editor_theme(const QString& value) {
  ensure_loaded();
  editor_theme = value;
  write_key(QStringLiteral("editor_theme"), value);
  // Must follow the assignment, since apply_theme takes the name from the field.
  apply_theme();
}

void Settings::apply_theme() {
  ensure_loaded();
  Stylesheet::apply_theme(editor_theme);
}

bool Settings::get_fps_counter() {
  ensure_loaded();
  return fps_counter;
}

void Settings::set_fps_counter(bool enabled) {
  ensure_loaded();
  fps_counter = enabled;
  write_key(QStringLiteral("fps_counter"), enabled);
}

bool Settings::get_discord_presence() {
  ensure_loaded();
  return discord_presence;
}

void Settings::set_discord_presence(bool enabled) {
  ensure_loaded();
  discord_presence = enabled;
  write_key(QStringLiteral("discord_presence"), enabled);
}

bool Settings::get_shadows() {
  ensure_loaded();
  return shadows_enabled;
}

void Settings::set_shadows(bool enabled) {
  ensure_loaded();
  shadows_enabled = enabled;
  write_key(QStringLiteral("shadows_enabled"), enabled);
}

bool Settings::get_day_cycle() {
  ensure_loaded();
  return day_cycle;
}

void Settings::set_day_cycle(bool enabled) {
  ensure_loaded();
  day_cycle = enabled;
  write_key(QStringLiteral("day_cycle"), enabled);
}

double Settings::get_day_cycle_length() {
  ensure_loaded();
  return day_cycle_length;
}

void Settings::set_day_cycle_length(double seconds) {
  ensure_loaded();
  // NaN and negative lengths become 0.0 here, whereas a negative length read from the file is
  // kept.
  day_cycle_length = std::isnan(seconds) ? 0.0 : std::max(seconds, 0.0);
  write_key(QStringLiteral("day_cycle_length"), day_cycle_length);
}

// --- audio

void Settings::apply_audio() {
  // The audio server is the master bus; it keeps the values while silent.
  engine::AudioServer* bus = engine::AudioServer::instance();
  // Mute and floor share one threshold, which also keeps log10 away from zero. A volume of 1.0
  // gives 0 dB, 0.5 about -6 dB, and 0.001 or less -60 dB with the bus muted.
  bus->set_master_mute(master_volume <= 0.001);
  bus->set_master_volume_db(float(20.0 * std::log10(std::max(master_volume, 0.001))));
}

// --- display and windows

bool Settings::uses_embedded_subwindows() { return embedded_subwindows_option.value_or(true); }

// True where the scale functions below must answer 1.0, so that the window isn't scaled twice. The
// prefix test also covers variants such as "wayland-egl".
bool Settings::compositor_scales_window() {
  const QString p = QGuiApplication::platformName().toLower();
  return p.startsWith(QStringLiteral("wayland")) || p == QStringLiteral("cocoa") || p == QStringLiteral("android");
}

Settings::ScreenInfo Settings::screen_info() {
  if (screen_override) return *screen_override;
  // Without a screen the defaults stay, and their empty rectangle means no size limit to
  // target_window_size.
  ScreenInfo info;
  if (QScreen* s = engine::ui::Windows::screen_of(engine::ui::Windows::main_window())) {
    info.scale_factor = s->devicePixelRatio();
    info.dpi = s->logicalDotsPerInch();
    info.usable = s->availableGeometry();
  }
  return info;
}

double Settings::get_display_scale() {
  if (is_windows() || compositor_scales_window()) return 1.0;
  const double f = screen_info().scale_factor;
  // Written as a negation so that NaN is caught along with zero and negatives.
  if (!(f > 0.0)) return 1.0;
  return std::max(f, 1.0);
}

double Settings::default_ui_scale() {
  if (compositor_scales_window()) return 1.0;
  const ScreenInfo info = screen_info();
  double guess = get_display_scale();
  // Matters on Windows, where get_display_scale answers 1.0 whatever the screen's factor is.
  if (info.scale_factor > 0.0) guess = std::max(guess, info.scale_factor);
  if (info.dpi > 0.0) guess = std::max(guess, info.dpi / BASE_DPI);
  guess = std::clamp(guess, 1.0, 2.0);
  // Rounds to the nearest quarter: a factor of 1.4 gives floor(6.1) / 4 = 1.5, and 120 dpi at
  // factor 1.0 gives 1.25.
  return std::floor(guess * 4.0 + 0.5) / 4.0;
}

QSize Settings::window_size_for(const QSize& base, double scale) {
  // Dividing by the display scale leaves out the part the display already adds. A base of 1152x640
  // at scale 1.5 on a display scale of 2.0 has the factor 0.75 and gives 864x480.
  const double f = std::clamp(scale, 0.5, 3.0) / get_display_scale();
  return QSize(std::max(1, int(std::lround(base.width() * f))), std::max(1, int(std::lround(base.height() * f))));
}

QSize Settings::target_window_size(double scale) {
  QSize size = window_size_for(DESIGN_SIZE, scale);
  const QRect usable = screen_info().usable;
  // Each side is limited to nine tenths of the usable area by itself, so the proportions may
  // change: a usable width of 1000 allows 900.
  if (usable.width() > 0) size.setWidth(std::min(size.width(), int(usable.width() * 0.9)));
  if (usable.height() > 0) size.setHeight(std::min(size.height(), int(usable.height() * 0.9)));
  return size;
}

namespace {
// The contents at the scale and the least window size for it. Returns that
// size, or nothing when the window's state (maximized, minimized, full
// screen) decides its size.
std::optional<QSize> scale_contents(QWidget* win, double scale) {
  const double s = std::clamp(scale, 0.5, 3.0);
  // Limited a second time because the division can leave the range: 1.0 on a display scale of 3.0
  // gives 0.33, raised to 0.5.
  engine::ui::Windows::set_content_scale(win, std::clamp(s / Settings::get_display_scale(), 0.5, 3.0));
  const QSize design = Settings::DESIGN_SIZE;
  // Half the design size each way: 576x320 when both scales are 1.0.
  const QSize min = Settings::window_size_for(QSize(design.width() / 2, design.height() / 2), s);
  win->setMinimumSize(min);
  // Tested after the content scale and least size are set, so those take effect in these states
  // too.
  if (win->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) return std::nullopt;
  return min;
}
}  // namespace

void Settings::apply_content_scale(double scale) {
  QWidget* win = engine::ui::Windows::main_window();
  if (!win) return;
  // expandedTo takes the larger value of each side, so the window never shrinks here: 800x300 with
  // a least size of 576x320 becomes 800x320.
  if (const auto min = scale_contents(win, scale)) win->resize(win->size().expandedTo(*min));
}

void Settings::apply_window_scale(double scale) {
  QWidget* win = engine::ui::Windows::main_window();
  if (!win) return;
  const auto min = scale_contents(win, scale);
  if (!min) return;
  // The least size wins over the nine-tenths limit, so on a small screen the window may exceed
  // that share.
  const QSize target = target_window_size(scale).expandedTo(*min);
  win->resize(target);
  const QRect area = screen_info().usable;
  // The area's own corner is added because it need not be at zero. An area of 1920x1040 at (0, 40)
  // and a target of 1152x640 give (384, 240).
  win->move(area.topLeft() + QPoint((area.width() - target.width()) / 2, (area.height() - target.height()) / 2));
}
