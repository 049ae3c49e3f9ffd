/*
 * Checks how Settings finds its file, loads, limits and saves values, takes over an older file,
 * and passes volume, theme and scale on to the rest of the program. Settings keeps its values in
 * static state and loads them on the first read after unload(), so a test writes its file first
 * and then calls a getter. The helpers read the file directly from disk, which separates what was
 * saved from what is merely in memory. Screen facts come from screen_override, so the results do
 * not depend on the machine.
 */
#include "engine/audio/audio_server.h"
#include "engine/core/config_file.h"
#include "engine/core/paths.h"
#include "engine/ui/windows.h"
#include "shell/settings.h"
#include "shell/stylesheet.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <optional>

namespace {

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
public:
  // Only the first call for a name saves the old value; a later one would save the test's own. An
  // empty optional means "not set", which is kept apart from "set but empty" because the home
  // rules are tested with both.
  void set(const char* name, const std::optional<QByteArray>& value) {
    if (!_saved.count(name)) {
      _saved[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    }
    if (value) qputenv(name, *value);
    else qunsetenv(name);
  }
  // Puts the old values back and removes the variables that did not exist before.
  ~EnvGuard() {
    for (auto& [name, value] : _saved) {
      if (value) qputenv(name.c_str(), *value);
      else qunsetenv(name.c_str());
    }
  }

private:
  std::map<std::string, std::optional<QByteArray>> _saved;
};

// The result of load() is not looked at, so a missing file simply gives a config without keys.
engine::ConfigFile read_cfg(const QString& path) {
  engine::ConfigFile cfg;
  cfg.load(path);
  return cfg;
}

// A fatal assertion leaves only this helper. The calling test goes on, with the failure already
// recorded.
void write_general(const QString& path, const QVariantMap& values) {
  engine::ConfigFile cfg;
  for (auto it = values.begin(); it != values.end(); ++it) cfg.set_value(QStringLiteral("general"), it.key(), it.value());
  QDir().mkpath(QFileInfo(path).absolutePath());
  ASSERT_TRUE(cfg.save(path));
}

engine::AudioServer* bus() { return engine::AudioServer::instance(); }

// Goes to the disk each time, so it shows what a setter really saved. A key that is not in the
// file gives an invalid QVariant.
QVariant stored(const QString& key) {
  return read_cfg(Settings::settings_path()).get_value(QStringLiteral("general"), key);
}

class SettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Drops the loaded values, so that the next getter reads the file of the current test and not
    // what an earlier one left in memory.
    Settings::unload();
    Settings::screen_override.reset();
    // The theme lives in Stylesheet and not in Settings, so unload() alone is not relied on to
    // reset it.
    Stylesheet::apply_theme(QStringLiteral("dark"));
    // Each case starts without the files another case wrote.
    QFile::remove(Settings::settings_path());
    QFile::remove(Settings::legacy_settings_path());
  }
  void TearDown() override {
    Settings::unload();
    Settings::screen_override.reset();
    engine::ui::Windows::set_main_window(nullptr);
  }
};

TEST_F(SettingsTest, FolderFollowsHomeRules) {
  struct Case {
    std::optional<QByteArray> snap_real_home, home, user;
    QString expected;
  };
  // Taken before the loop changes HOME, because the folder may depend on it.
  const QString config_dir = engine::Paths::user_config();
  // The home path is cut at its first "/snap/" part, so /home/cy/snap/a/snap/b becomes /home/cy.
  // SNAP_REAL_HOME goes before HOME, and an empty value counts as not set. USER is the next
  // choice, and the config folder is the last.
  const std::vector<Case> cases = {
      {std::nullopt, QByteArray("/home/ann/snap/zolvar/12"), std::nullopt, "/home/ann/Zolvar/settings.cfg"},
      {QByteArray(""), QByteArray("/home/ann/snap/zolvar/12"), std::nullopt, "/home/ann/Zolvar/settings.cfg"},
      {QByteArray("/home/bob"), QByteArray("/home/ann/snap/x/1"), std::nullopt, "/home/bob/Zolvar/settings.cfg"},
      {QByteArray("/home/cy/snap/a/snap/b"), QByteArray("/x"), std::nullopt, "/home/cy/Zolvar/settings.cfg"},
      {std::nullopt, QByteArray(""), QByteArray("ann"), "/home/ann/Zolvar/settings.cfg"},
      {std::nullopt, std::nullopt, QByteArray("ann"), "/home/ann/Zolvar/settings.cfg"},
      // A home that is nothing but a snap folder is cut to empty; USER takes over.
      {std::nullopt, QByteArray("/snap/zolvar/1"), QByteArray("dee"), "/home/dee/Zolvar/settings.cfg"},
      {std::nullopt, QByteArray(""), QByteArray(""), config_dir + "/settings.cfg"},
  };
  for (const Case& c : cases) {
    // Created inside the loop, so each row starts from the real environment and TearDown finds the
    // real paths again.
    EnvGuard env;
    env.set("SNAP_REAL_HOME", c.snap_real_home);
    env.set("HOME", c.home);
    env.set("USER", c.user);
    EXPECT_EQ(Settings::settings_path(), c.expected) << c.home.value_or("<unset>").constData();
  }
}

TEST_F(SettingsTest, DefaultsWithoutAnyFileAndNothingWritten) {
  EXPECT_FALSE(Settings::get_fps_counter());
  EXPECT_TRUE(Settings::get_discord_presence());
  EXPECT_FALSE(Settings::get_day_cycle());
  EXPECT_TRUE(Settings::get_shadows());
  EXPECT_DOUBLE_EQ(Settings::get_day_cycle_length(), 240.0);
  EXPECT_EQ(Settings::get_editor_theme(), "dark");
  EXPECT_DOUBLE_EQ(Settings::get_master_volume(), 1.0);
  EXPECT_DOUBLE_EQ(Settings::get_camera_sensitivity(), 1.0);
  EXPECT_FALSE(Settings::get_camera_invert_x());
  EXPECT_FALSE(Settings::get_camera_invert_y());
  EXPECT_FALSE(Settings::has_accepted_terms());
  EXPECT_DOUBLE_EQ(Settings::get_ui_scale(), 1.0);
  EXPECT_TRUE(QDir(Settings::settings_dir()).exists());
  // Reading defaults must not create the file; it appears once a setter saves.
  EXPECT_FALSE(QFile::exists(Settings::settings_path()));
}

// Each setter limits its value first and then saves it, so memory and file hold the same number.
// Volume stays within 0 to 1 and sensitivity within 0.1 to 3, while the day length only has a
// lower limit of 0 here.
TEST_F(SettingsTest, SettersClampAndWriteAtOnce) {
  Settings::set_master_volume(1.4);
  EXPECT_DOUBLE_EQ(Settings::get_master_volume(), 1.0);
  EXPECT_DOUBLE_EQ(stored("master_volume").toDouble(), 1.0);
  Settings::set_master_volume(-2);
  EXPECT_DOUBLE_EQ(stored("master_volume").toDouble(), 0.0);

  Settings::set_camera_sensitivity(0);
  EXPECT_DOUBLE_EQ(Settings::get_camera_sensitivity(), 0.1);
  EXPECT_DOUBLE_EQ(stored("camera_sensitivity").toDouble(), 0.1);
  Settings::set_camera_sensitivity(7);
  EXPECT_DOUBLE_EQ(stored("camera_sensitivity").toDouble(), 3.0);

  Settings::set_day_cycle_length(-5);
  EXPECT_DOUBLE_EQ(Settings::get_day_cycle_length(), 0.0);
  EXPECT_DOUBLE_EQ(stored("day_cycle_length").toDouble(), 0.0);

  // Positive scales are held between 1.0 and 2.5. A negative one is not clamped to 1.0 but becomes
  // -1.0, the stored mark for automatic scaling.
  const std::vector<std::pair<double, double>> scales = {{0.8, 1.0}, {3.0, 2.5}, {1.75, 1.75}, {-0.5, -1.0}};
  for (auto [in, out] : scales) {
    Settings::set_ui_scale(in);
    EXPECT_DOUBLE_EQ(Settings::ui_scale, out) << in;
    EXPECT_DOUBLE_EQ(stored("ui_scale").toDouble(), out) << in;
  }

  Settings::set_fps_counter(true);
  Settings::set_camera_invert_y(true);
  EXPECT_EQ(stored("fps_counter"), QVariant(true));
  EXPECT_EQ(stored("camera_invert_y"), QVariant(true));
  // A new start reads back what was written.
  Settings::unload();
  EXPECT_TRUE(Settings::get_fps_counter());
  EXPECT_TRUE(Settings::get_camera_invert_y());
  EXPECT_DOUBLE_EQ(Settings::get_camera_sensitivity(), 3.0);
}

TEST_F(SettingsTest, ReadRulesOfTheFile) {
  write_general(Settings::settings_path(), {{"master_volume", 5.0},
                                            {"camera_sensitivity", 0.0},
                                            {"day_cycle_length", -10.0},
                                            {"terms_accepted", true},
                                            {"ui_scale", 0.8},
                                            {"editor_theme", "ice"}});
  EXPECT_DOUBLE_EQ(Settings::get_master_volume(), 1.0);
  EXPECT_DOUBLE_EQ(Settings::get_camera_sensitivity(), 0.1);
  // Loading is more lenient than setting here: the file's -10 is kept, whereas
  // set_day_cycle_length would turn a negative value into 0.
  EXPECT_DOUBLE_EQ(Settings::get_day_cycle_length(), -10.0);
  EXPECT_FALSE(Settings::has_accepted_terms()) << "accepted without a version does not count";
  EXPECT_DOUBLE_EQ(Settings::get_ui_scale(), 1.0);
  EXPECT_EQ(Stylesheet::current_theme, "ice") << "the load applies the theme";

  // Acceptance is saved together with the current version of the terms, so it still holds after
  // the reload below.
  Settings::accept_terms();
  EXPECT_TRUE(Settings::has_accepted_terms());
  EXPECT_EQ(stored("terms_accepted"), QVariant(true));
  EXPECT_EQ(stored("terms_version").toInt(), Settings::TERMS_VERSION);
  Settings::unload();
  EXPECT_TRUE(Settings::has_accepted_terms());
}

TEST_F(SettingsTest, ABadLineInTheFileCostsNoOtherValue) {
  const QString path = Settings::settings_path();
  QDir().mkpath(QFileInfo(path).absolutePath());
  const QByteArray text = "[general]\nfps_counter=true\nthis line has no equals sign\n"
                          "camera_sensitivity=2.5\nday_cycle_length=inf\n";
  {
    // The inner block closes the file, which flushes the text to disk before the first getter
    // loads it.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  EXPECT_TRUE(Settings::get_fps_counter());
  EXPECT_DOUBLE_EQ(Settings::get_camera_sensitivity(), 2.5);
  EXPECT_DOUBLE_EQ(Settings::get_day_cycle_length(), 240.0);  // a text "inf" is no length
  // This save rewrites a file that was only partly readable. The good values must survive it, and
  // the original text must be found unchanged in the ".broken" copy.
  Settings::set_camera_invert_x(true);
  EXPECT_EQ(stored("fps_counter"), QVariant(true));
  EXPECT_DOUBLE_EQ(stored("camera_sensitivity").toDouble(), 2.5);
  EXPECT_EQ(stored("camera_invert_x"), QVariant(true));
  QFile broken(path + ".broken");
  ASSERT_TRUE(broken.open(QIODevice::ReadOnly));
  EXPECT_EQ(broken.readAll(), text);
}

TEST_F(SettingsTest, StoredScaleRules) {
  // At 192 dpi the automatic scale is 2.0. That differs from both limits, so the -0.5 row can
  // reach its expected value only by the automatic route.
  Settings::screen_override = Settings::ScreenInfo{1.0, 192.0, QRect(0, 0, 1920, 1080)};
  const std::vector<std::pair<double, double>> cases = {{0.8, 1.0}, {3.0, 2.5}, {1.25, 1.25}, {-0.5, 2.0}};
  for (auto [in, out] : cases) {
    write_general(Settings::settings_path(), {{"ui_scale", in}});
    Settings::unload();
    EXPECT_DOUBLE_EQ(Settings::get_ui_scale(), out) << in;
    EXPECT_DOUBLE_EQ(Settings::get_ui_content_scale(), out) << in;
  }
  // The last row was the negative one: the variable keeps the automatic mark, while the getters
  // return the scale worked out from it.
  EXPECT_DOUBLE_EQ(Settings::ui_scale, Settings::UI_SCALE_AUTO);
}

TEST_F(SettingsTest, WritingOneKeyKeepsOtherProcessesKeys) {
  Settings::set_camera_sensitivity(2.0);
  // Another process adds a key after this one loaded.
  engine::ConfigFile other = read_cfg(Settings::settings_path());
  other.set_value("general", "fps_counter", true);
  other.set_value("snap", "grid", 0.5);
  ASSERT_TRUE(other.save(Settings::settings_path()));

  // The setter has to merge its one key into the file as it is now. Writing out the values loaded
  // earlier would wipe the other process's fps_counter and its "snap" section.
  Settings::set_shadows(false);
  const engine::ConfigFile now = read_cfg(Settings::settings_path());
  EXPECT_EQ(now.get_value("general", "fps_counter"), QVariant(true));
  EXPECT_EQ(now.get_value("snap", "grid").toDouble(), 0.5);
  EXPECT_EQ(now.get_value("general", "shadows_enabled"), QVariant(false));
  EXPECT_DOUBLE_EQ(now.get_value("general", "camera_sensitivity").toDouble(), 2.0);
  // In-memory values of untouched keys are not written.
  EXPECT_FALSE(now.has_section_key("general", "master_volume"));
  EXPECT_FALSE(Settings::get_fps_counter()) << "a running process does not see the other's change";
}

// Only part of the older file is taken over. Volume and day cycle come across, and the sensitivity
// is limited from 9 to 3. Theme, scale and accepted terms stay at their defaults, so the user has
// to accept the terms again.
TEST_F(SettingsTest, MigrationTakesTheOlderFileAndKeepsItWhole) {
  write_general(Settings::legacy_settings_path(), {{"master_volume", 0.5},
                                                   {"editor_theme", "ice"},
                                                   {"ui_scale", 2.0},
                                                   {"terms_accepted", true},
                                                   {"terms_version", 1},
                                                   {"camera_sensitivity", 9.0},
                                                   {"day_cycle", true}});
  EXPECT_DOUBLE_EQ(Settings::get_master_volume(), 0.5);
  EXPECT_EQ(Settings::get_editor_theme(), "dark");
  EXPECT_EQ(Stylesheet::current_theme, "dark");
  EXPECT_DOUBLE_EQ(Settings::get_ui_scale(), 1.0);
  EXPECT_FALSE(Settings::has_accepted_terms());
  EXPECT_DOUBLE_EQ(Settings::get_camera_sensitivity(), 3.0);
  EXPECT_TRUE(Settings::get_day_cycle());
  EXPECT_NEAR(bus()->master_volume_db(), 20.0 * std::log10(0.5), 1e-4) << "the migration applies the volume";

  // One later setter must not drop the other migrated values.
  Settings::set_fps_counter(true);
  // After this the values can come only from what was saved, which shows that the migrated ones
  // reached the disk along with fps_counter.
  Settings::unload();
  EXPECT_DOUBLE_EQ(Settings::get_master_volume(), 0.5);
  EXPECT_TRUE(Settings::get_day_cycle());
  EXPECT_TRUE(Settings::get_fps_counter());
  EXPECT_EQ(Settings::get_editor_theme(), "dark");
  // The values that were left behind must not show up in the new file either, or a later load
  // would bring them back.
  EXPECT_FALSE(stored("ui_scale").isValid());
  EXPECT_FALSE(stored("terms_accepted").isValid());
}

TEST_F(SettingsTest, DamagedFileMigratesToo) {
  QDir().mkpath(Settings::settings_dir());
  QFile f(Settings::settings_path());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("this is [[ not a settings file");
  // Closed before the first getter, so that the loader sees the damaged text. It holds no usable
  // setting, and the volume has to come from the older file.
  f.close();
  write_general(Settings::legacy_settings_path(), {{"master_volume", 0.25}});
  EXPECT_DOUBLE_EQ(Settings::get_master_volume(), 0.25);
}

TEST_F(SettingsTest, VolumeGoesToTheMasterBus) {
  write_general(Settings::settings_path(), {{"master_volume", 0.1}});
  EXPECT_DOUBLE_EQ(Settings::get_master_volume(), 0.1);
  // The bus works in decibels: 20 * log10(0.1) = -20.
  EXPECT_NEAR(bus()->master_volume_db(), -20.0, 1e-4) << "the load applies the volume";
  struct Case {
    double volume;
    bool muted;
    double db;
  };
  // The level never goes below -60 dB, which is 20 * log10(0.001), and at that volume or less the
  // bus is muted as well. Values outside 0 to 1 are limited first, so 1.4 plays at 0 dB and -1 is
  // muted.
  const std::vector<Case> cases = {{0.0, true, -60.0}, {0.001, true, -60.0}, {0.5, false, -6.0206},
                                   {1.0, false, 0.0},  {1.4, false, 0.0},    {-1.0, true, -60.0}};
  for (const Case& c : cases) {
    Settings::set_master_volume(c.volume);
    EXPECT_EQ(bus()->is_master_muted(), c.muted) << c.volume;
    EXPECT_NEAR(bus()->master_volume_db(), c.db, 1e-3) << c.volume;
  }
}

TEST_F(SettingsTest, ThemeIsHandedToTheStyleKit) {
  Settings::set_editor_theme("forest");
  EXPECT_EQ(Stylesheet::current_theme, "forest");
  // An unknown name falls back to dark for the display only. The setting and the file keep the
  // name as it was given.
  Settings::set_editor_theme("no-such-theme");
  EXPECT_EQ(Stylesheet::current_theme, "dark");
  EXPECT_EQ(Settings::get_editor_theme(), "no-such-theme");
  EXPECT_EQ(stored("editor_theme").toString(), "no-such-theme");
}

TEST_F(SettingsTest, DefaultScaleFromTheScreen) {
  struct Case {
    double factor, dpi, expected;
  };
  // The dpi is divided by 96 and the result goes to the nearest quarter between 1.0 and 2.0. So
  // 130 / 96 = 1.35 gives 1.25, 114 / 96 = 1.19 also gives 1.25, and 300 / 96 = 3.1 is held at
  // 2.0. A screen factor of 1.5 counts even at 96 dpi, and zeros fall back to 1.0.
  const std::vector<Case> cases = {{1.0, 96, 1.0},  {1.0, 130, 1.25}, {1.0, 144, 1.5}, {1.0, 192, 2.0},
                                   {1.0, 300, 2.0}, {1.5, 96, 1.5},   {0.0, 0, 1.0},   {1.1, 0, 1.0},
                                   {1.0, 114, 1.25}, {0.5, 60, 1.0}};
  for (const Case& c : cases) {
    Settings::screen_override = Settings::ScreenInfo{c.factor, c.dpi, QRect(0, 0, 1920, 1080)};
    EXPECT_DOUBLE_EQ(Settings::default_ui_scale(), c.expected) << c.factor << " " << c.dpi;
  }
  // Factors below 1 and values that are not numbers both count as 1, so sizes are never divided by
  // something useless.
  Settings::screen_override = Settings::ScreenInfo{0.5, 96, QRect()};
  EXPECT_DOUBLE_EQ(Settings::get_display_scale(), 1.0);
  Settings::screen_override = Settings::ScreenInfo{std::nan(""), 96, QRect()};
  EXPECT_DOUBLE_EQ(Settings::get_display_scale(), 1.0);
}

TEST_F(SettingsTest, WindowSizes) {
  Settings::screen_override = Settings::ScreenInfo{1.0, 96, QRect(0, 0, 1280, 720)};
  EXPECT_EQ(Settings::window_size_for(QSize(400, 300), 1.5), QSize(600, 450));
  EXPECT_EQ(Settings::window_size_for(QSize(400, 300), 9.0), QSize(1200, 900)) << "scale capped at 3";
  // Neither side may drop below one pixel, even when the base size is 0.
  EXPECT_EQ(Settings::window_size_for(QSize(0, 1), 0.1), QSize(1, 1));
  // The target is limited to nine tenths of the screen, and 1280 x 720 gives 1152 x 648. At scale
  // 1.0 the wanted 1152 x 640 fits below that and is kept.
  EXPECT_EQ(Settings::target_window_size(1.5), QSize(1152, 648));
  EXPECT_EQ(Settings::target_window_size(1.0), QSize(1152, 640));

  Settings::screen_override = Settings::ScreenInfo{2.0, 192, QRect(0, 0, 3840, 2160)};
  // A screen factor of 2 halves the result, as the system enlarges the window by that factor
  // itself.
  EXPECT_EQ(Settings::window_size_for(Settings::DESIGN_SIZE, 1.0), QSize(576, 320));
}

TEST_F(SettingsTest, ApplyWindowScaleSizesAndCentresTheMainWindow) {
  Settings::apply_window_scale(1.5);  // no main window: nothing
  // The screen does not start at 0,0, so centring that forgot the screen's own offset would be
  // noticed.
  Settings::screen_override = Settings::ScreenInfo{1.0, 96, QRect(100, 50, 1280, 720)};
  QWidget win;
  win.resize(300, 200);
  engine::ui::Windows::set_main_window(&win);
  Settings::apply_window_scale(1.5);
  // The minimum follows the scale: 576 x 320 times 1.5 is 864 x 480.
  EXPECT_EQ(win.minimumSize(), QSize(864, 480));
  EXPECT_EQ(win.size(), QSize(1152, 648));
  // Half of the free space on each axis, (1280 - 1152) / 2 = 64 and (720 - 648) / 2 = 36, added to
  // the screen's corner.
  EXPECT_EQ(win.pos(), QPoint(100 + 64, 50 + 36));
  EXPECT_DOUBLE_EQ(engine::ui::Windows::content_scale(&win), 1.5);

  QWidget maxed;
  maxed.resize(700, 500);
  maxed.setWindowState(Qt::WindowMaximized);
  engine::ui::Windows::set_main_window(&maxed);
  // A maximized window gets the new minimum but keeps its size, since resizing it would work
  // against the window state.
  Settings::apply_window_scale(1.0);
  EXPECT_EQ(maxed.minimumSize(), QSize(576, 320));
  EXPECT_EQ(maxed.size(), QSize(700, 500));
}

}  // namespace
