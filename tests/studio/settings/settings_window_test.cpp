/*
 * Checks the settings window alone in the tree, over a bare menu bar and ribbon, and inside a
 * running studio. The helpers read the settings file from disk, find a row by its label and a
 * control by its type, and imitate a person's choice in a drop-down. A stored change travels from
 * the control to the file and, where the window was given effects, on to the studio, so the tests
 * look at both ends. Theme, units, screen override and loaded settings outlive a test, so the
 * fixtures set them before and after each one.
 */
#include "studio/settings_window.h"
#include "engine/ui/windows.h"

#include "engine/core/config_file.h"
#include "engine/scene/directional_light.h"
#include "shell/settings.h"
#include "shell/snap_check.h"
#include "shell/stylesheet.h"
#include "shell/units.h"
#include "studio/editor_ui_builder.h"
#include "studio/layout.h"
#include "studio/menu_bar_button.h"
#include "studio/output_console.h"
#include "studio/ribbon_alone.h"
#include "studio/root_rig.h"
#include "studio/studio_fixture.h"
#include "studio/studio_toast.h"
#include "studio/tabs_and_windows.h"
#include "studio/viewport/connector.h"
#include "studio/viewport/snap_modes.h"
#include "support/console_capture.h"
#include "world/day_cycle.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <cmath>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// The raw bytes show any rewrite, even one that stores equal values in another form. The marker
// keeps a file that cannot be opened apart from an empty one.
QByteArray settings_bytes() {
  QFile f(Settings::settings_path());
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Loads the file first, so keys that are not in `values` keep what they held. The final unload
// makes the next getter read the new file. A failed save ends only this helper, as a fatal
// assertion returns from the function it stands in; the calling test is marked failed but runs on.
void write_general(const QVariantMap& values) {
  engine::ConfigFile cfg;
  cfg.load(Settings::settings_path());
  for (auto it = values.begin(); it != values.end(); ++it) cfg.set_value(QStringLiteral("general"), it.key(), it.value());
  QDir().mkpath(QFileInfo(Settings::settings_path()).absolutePath());
  ASSERT_TRUE(cfg.save(Settings::settings_path()));
  Settings::unload();
}

// Reads the file through a ConfigFile of its own, past anything Settings holds in memory, so a
// value seen here has reached the disk. A key that was never stored gives an invalid QVariant.
QVariant stored(const char* key) {
  engine::ConfigFile cfg;
  cfg.load(Settings::settings_path());
  return cfg.get_value(QStringLiteral("general"), QString::fromLatin1(key));
}

// The row line whose label reads `label`.
QWidget* row_of(SettingsWindow* w, const QString& label) {
  for (QLabel* l : w->rows_column()->findChildren<QLabel*>()) {
    // A label that sits directly in the column belongs to no row line and is passed over, even if
    // its text matches.
    if (l->text() == label && l->parentWidget() != w->rows_column()) return l->parentWidget();
  }
  return nullptr;
}

// The type picks the control where a row has more than one: "Day cycle" gives its switch as
// SnapCheck and its length as QSpinBox. Null when no row has the label or the row has no such
// child.
template <class T> T* control(SettingsWindow* w, const char* label) {
  QWidget* row = row_of(w, QString::fromUtf8(label));
  return row ? row->findChild<T*>() : nullptr;
}

// The name of each row: the first label of its line.
QStringList row_labels(SettingsWindow* w) {
  QStringList out;
  // Only direct children are lines; a deeper search would also return the controls inside them.
  // Bare labels in the column are skipped, and a line without a label adds nothing.
  for (QWidget* line : w->rows_column()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (qobject_cast<QLabel*>(line)) continue;
    if (QLabel* name = line->findChild<QLabel*>()) out << name->text();
  }
  return out;
}

// Qt emits activated() only when a person picks an entry, not on setCurrentIndex(), so the signal
// is sent by hand after the index is set.
void choose(QComboBox* drop, int index) {
  drop->setCurrentIndex(index);
  Q_EMIT drop->activated(index);
}

// Each test starts from no settings file, the dark theme and centimetres.
void clean_settings() {
  // The file goes before the unload, so that the next read finds no file and falls back to the
  // defaults.
  QFile::remove(Settings::settings_path());
  Settings::unload();
  SnapModes::unload();
  Stylesheet::apply_theme(QStringLiteral("dark"));
  Units::current = Units::Unit::CENTIMETERS;
}

// Leaves the settings file where it is, since clean_settings() removes it before the next test.
// The screen override has to be dropped here, because clean_settings() does not touch it.
void reset_settings() {
  Settings::screen_override.reset();
  Settings::unload();
  SnapModes::unload();
  Units::current = Units::Unit::CENTIMETERS;
  Stylesheet::apply_theme(QStringLiteral("dark"));
}

// Goes through the studio's own command, so the window comes with the effects the studio gives it.
// Null when the tabs object or the window is not there.
SettingsWindow* open_settings(EditorUIBuilder* studio) {
  studio->_open_settings();
  auto* tabs = qobject_cast<EditorTabsAndWindows*>(studio->tabs_and_windows.object());
  return tabs ? tabs->settings_window.data() : nullptr;
}

class SettingsWindowTest : public StudioTest {
protected:
  // Cleaning comes before the base set-up and the reset after the base tear-down, so whatever the
  // base builds lives wholly between the two.
  void SetUp() override {
    clean_settings();
    StudioTest::SetUp();
  }
  void TearDown() override {
    StudioTest::TearDown();
    reset_settings();
  }
};

// The window under the root with its hub, tabs, panels, menu bar and
// ribbon, without the 3D view: what its changes do to the running Studio.
class SettingsOverRoot : public RootRig {
protected:
  // Set in the constructor because it has to stand before RootRig::SetUp() runs.
  SettingsOverRoot() { with_menus = true; }
  void SetUp() override {
    clean_settings();
    RootRig::SetUp();
  }
  void TearDown() override {
    RootRig::TearDown();
    reset_settings();
  }
};

// The window alone in the tree, over a plain main window: what it shows and
// stores needs no Studio behind it.
class SettingsWindowAlone : public SettingsWindowTest {
protected:
  void TearDown() override {
    // The window goes before the base takes its own things down. If it was freed earlier the
    // QPointer is null, and deleting null does nothing.
    delete alone.data();
    SettingsWindowTest::TearDown();
  }
  SettingsWindow* open_alone() {
    // Later calls open the same window again; a new one is made only after the old one was freed,
    // when the QPointer has turned null.
    if (!alone) {
      alone = new SettingsWindow();
      zvtest::tree().root()->add_child(alone);
    }
    alone->open_window();
    return alone;
  }
  QPointer<SettingsWindow> alone;
};

// The window over the menu bar and ribbon on a frame of their own, on a
// controller that never starts: what the interface scale does to the frame.
class SettingsOverRibbon : public SettingsWindowAlone {
protected:
  void TearDown() override {
    // The window goes first, as its effects were given by the controller, then the controller,
    // then the frame under the ribbon. The base deletes `alone` once more, which is harmless
    // because the QPointer is null by then.
    delete alone.data();
    studio.reset();
    delete frame;
    SettingsWindowAlone::TearDown();
  }
  SettingsWindow* open_over_ribbon() {
    // The ribbon is built once per test, while the effects are given again on each call, so a
    // window made anew gets them too.
    if (!studio) build_ribbon_alone(window.get(), frame, studio);
    SettingsWindow* w = open_alone();
    studio->_give_settings_effects(*w);
    return w;
  }
  Layout* frame = nullptr;
  std::unique_ptr<EditorUIBuilder> studio;
};

TEST_F(SettingsWindowAlone, OpeningShowsTheRowsAndStoresNothing) {
  Settings::set_fps_counter(false);  // a file to compare against
  const QByteArray before = settings_bytes();

  SettingsWindow* w = open_alone();
  EXPECT_TRUE(w->window()->isVisible());
  EXPECT_EQ(w->window()->windowTitle(), QStringLiteral("Settings"));
  EXPECT_EQ(w->window()->size(), QSize(460, 420));
  EXPECT_EQ(w->window()->minimumSize(), QSize(360, 220));
  // The distances in x and y are added, so 25 pixels across and 15 down would just pass.
  EXPECT_LE((w->window()->frameGeometry().center() - window->frameGeometry().center()).manhattanLength(), 40);
  // No section is highlighted in the list at first, although the General rows are already shown.
  EXPECT_EQ(w->section_list()->currentRow(), -1);
  EXPECT_EQ(row_labels(w), (QStringList{"Units", "FPS counter", "Discord activity", "UI Scale", "Theme", "Snap to objects",
                                        "Shadows", "Day cycle"}));
  auto* units = control<QComboBox>(w, "Units");
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units->currentText(), QStringLiteral("Centimeters"));
  EXPECT_EQ(units->itemText(0), QStringLiteral("Feet"));
  auto* length = control<QSpinBox>(w, "Day cycle");
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length->minimum(), 10);
  EXPECT_EQ(length->maximum(), 3600);
  EXPECT_EQ(length->singleStep(), 10);
  EXPECT_EQ(length->value(), 240);
  EXPECT_TRUE(length->suffix().endsWith(QLatin1Char('s')));
  // Some frames pass before the second comparison, so that a write put off to a later frame would
  // show as well.
  zvtest::pump_frames(3);
  EXPECT_EQ(settings_bytes(), before);

  // The close button hides the window and keeps it for the next opening.
  QWidget* frame = w->window();
  frame->close();
  EXPECT_FALSE(frame->isVisible());
  EXPECT_EQ(open_alone()->window(), frame);
  EXPECT_TRUE(frame->isVisible());
}

// The Studio keeps one window under its root: closed or hidden it comes back
// as it was; freed, a new one is made at General.
TEST_F(SettingsOverRoot, TheStudioKeepsOneWindowAndMakesItAnewOnceFreed) {
  EditorUIBuilder* studio = open();
  ASSERT_NE(studio, nullptr);
  SettingsWindow* w = open_settings(studio);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->parent_node(), studio);
  // All seven effects must be set on a window the studio made; a window made on its own has none
  // until they are given.
  const SettingsWindow::Effects& e = w->effects;
  EXPECT_TRUE(e.units && e.fps_counter && e.ui_scale && e.theme && e.shadows && e.day_cycle && e.day_length);
  EXPECT_TRUE(w->window()->isVisible());
  w->window()->close();
  EXPECT_FALSE(w->window()->isVisible());
  EXPECT_EQ(open_settings(studio), w);
  EXPECT_TRUE(w->window()->isVisible());

  w->select_section(1);
  w->window()->hide();
  EXPECT_EQ(open_settings(studio), w);
  EXPECT_EQ(w->_current_section, QStringLiteral("Camera"));
  EXPECT_EQ(row_labels(w), (QStringList{"Sensitivity", "Invert X", "Invert Y"}));

  // queue_free() only marks the window, and the pumped frame frees it. From then on `w` dangles,
  // so the checks below use the new pointer.
  w->queue_free();
  zvtest::pump_frames(1);
  SettingsWindow* fresh = open_settings(studio);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->parent_node(), studio);
  EXPECT_EQ(fresh->_current_section, QStringLiteral("General"));
  EXPECT_TRUE(row_labels(fresh).contains(QStringLiteral("Units")));
}

TEST_F(SettingsWindowAlone, StoredValuesShowWithoutBeingRewritten) {
  struct Case {
    QVariantMap file;
    const char* row;
    QString shown;
  };
  // A value off the list must still show something sensible: 1.255 lies close enough to 1.25 to
  // read 125%, while 2.5 falls back to 100% and "purple" to Dark.
  const Case cases[] = {
      {{{"ui_scale", -1.0}}, "UI Scale", "Auto (system)"},
      {{{"ui_scale", 2.5}}, "UI Scale", "100%"},
      {{{"ui_scale", 1.255}}, "UI Scale", "125%"},
      {{{"editor_theme", "purple"}}, "Theme", "Dark"},
      {{{"editor_theme", "forest"}}, "Theme", "Forest"},
  };
  for (const Case& c : cases) {
    // write_general() merges, so the theme cases still carry ui_scale 1.255 from the case before.
    // The same window is opened for each case and has to read the values anew each time.
    write_general(c.file);
    const QByteArray before = settings_bytes();
    SettingsWindow* w = open_alone();
    auto* drop = control<QComboBox>(w, c.row);
    ASSERT_NE(drop, nullptr) << c.row;
    EXPECT_EQ(drop->currentText(), c.shown) << c.row << " " << c.file.first().toString().toStdString();
    EXPECT_EQ(settings_bytes(), before) << c.shown.toStdString();
  }
  EXPECT_EQ(Settings::get_editor_theme(), QStringLiteral("forest"));

  // Sensitivity 1.23 sits on the slider's steps of 5.
  write_general({{"camera_sensitivity", 1.23}});
  const QByteArray before = settings_bytes();
  SettingsWindow* w = open_alone();
  w->select_section(1);
  auto* slider = control<QSlider>(w, "Sensitivity");
  ASSERT_NE(slider, nullptr);
  // 1.23 is 123 percent; 123 / 5 = 24.6 rounds to 25 steps, which is 125. Only the display is
  // rounded, and the file keeps 1.23.
  EXPECT_EQ(slider->value(), 125);
  EXPECT_EQ(w->camera_value_label()->text(), QStringLiteral("125%"));
  EXPECT_EQ(settings_bytes(), before);
}

TEST_F(SettingsOverRoot, EachChangeIsStoredAndActsAtOnce) {
  EditorUIBuilder* studio = open();
  ASSERT_NE(studio, nullptr);
  Connector* hub = studio->_ensure_connector();
  ASSERT_NE(hub, nullptr);
  ASSERT_NE(hub->sun(), nullptr);
  SettingsWindow* w = open_settings(studio);
  ASSERT_NE(w, nullptr);
  // The capture has to exist before the first choice, or the log lines checked below would be
  // missed.
  zvtest::ConsoleCapture log;

  // Units: not stored; the ribbon's unit label follows.
  choose(control<QComboBox>(w, "Units"), 1);
  EXPECT_EQ(Units::current, Units::Unit::METERS);
  EXPECT_TRUE(log.has(QStringLiteral("Units: Meters")));
  // The ribbon's label is reached through the studio's metadata, where it is kept as a QObject,
  // hence the cast back to QLabel.
  auto* unit_label = qobject_cast<QLabel*>(studio->get_meta(QStringLiteral("snap_unit_label")).value<QObject*>());
  ASSERT_NE(unit_label, nullptr);
  EXPECT_EQ(unit_label->text(), QStringLiteral("m"));
  EXPECT_FALSE(stored("units").isValid());

  // Theme: stored, the palette and the toast follow.
  choose(control<QComboBox>(w, "Theme"), 1);
  EXPECT_EQ(stored("editor_theme").toString(), QStringLiteral("mint"));
  EXPECT_EQ(Stylesheet::current_theme, QStringLiteral("mint"));
  ASSERT_NE(studio->toast(), nullptr);
  EXPECT_EQ(studio->toast()->text(), QStringLiteral("Theme: mint"));

  // Shadows: every sun at once.
  control<SnapCheck>(w, "Shadows")->toggle();
  EXPECT_FALSE(stored("shadows_enabled").toBool());
  EXPECT_FALSE(hub->sun()->shadow_enabled());
  EXPECT_TRUE(log.has(QStringLiteral("Shadows: false")));

  // Switches stored with their log lines.
  control<SnapCheck>(w, "FPS counter")->toggle();
  EXPECT_TRUE(stored("fps_counter").toBool());
  EXPECT_TRUE(log.has(QStringLiteral("FPS counter: true")));
  control<SnapCheck>(w, "Discord activity")->toggle();
  EXPECT_FALSE(stored("discord_presence").toBool());
  EXPECT_TRUE(log.has(QStringLiteral("Discord activity: false")));
  control<SnapCheck>(w, "Snap to objects")->toggle();
  EXPECT_FALSE(SnapModes::is_snap_to_objects());
  EXPECT_TRUE(log.has(QStringLiteral("Snap to objects: false")));

  // Day cycle: the window's line, then the controller's; the cycle runs.
  DayCycle* cycle = studio->day_cycle;
  ASSERT_NE(cycle, nullptr);
  EXPECT_TRUE(cycle->paused());
  control<SnapCheck>(w, "Day cycle")->toggle();
  EXPECT_TRUE(stored("day_cycle").toBool());
  EXPECT_FALSE(cycle->paused());
  // The window must log before the controller does. indexOf() gives -1 for a line that is not
  // there, so the first check rules out a missing window line and the second a missing controller
  // line.
  const int window_line = log.lines.indexOf(log.first(QStringLiteral("Day cycle: true")));
  const int hub_line = log.lines.indexOf(log.first(QStringLiteral("🌅 Day cycle: true")));
  EXPECT_GE(window_line, 0);
  EXPECT_GT(hub_line, window_line);
  const double hour = cycle->hour();
  zvtest::pump_frames(60);
  // A day of 240 seconds moves 24 / 240 = 0.1 hours each second, so the 60 pumped frames are
  // expected to amount to about one second.
  EXPECT_NEAR(cycle->hour() - hour, 0.1, 0.01);
  EXPECT_NEAR(hub->time_of_day, cycle->hour(), 0.01);

  control<QSpinBox>(w, "Day cycle")->setValue(600);
  EXPECT_DOUBLE_EQ(stored("day_cycle_length").toDouble(), 600.0);
  EXPECT_DOUBLE_EQ(cycle->day_length, 600.0);
}

TEST_F(SettingsOverRibbon, ScaleChoiceScalesTheContentsAndKeepsTheWindowsSize) {
  // A made-up screen of 1600 by 900 at scale 1.0 keeps the result independent of the machine the
  // test runs on.
  Settings::screen_override = Settings::ScreenInfo{1.0, 96.0, QRect(0, 0, 1600, 900)};
  // The size and place the person gave the window.
  window->setGeometry(QRect(40, 30, 1300, 760));
  // Read back from the window rather than repeated, so the later comparison is with the geometry
  // it really took.
  const QRect mine = window->geometry();
  SettingsWindow* w = open_over_ribbon();
  zvtest::ConsoleCapture log;
  auto* drop = control<QComboBox>(w, "UI Scale");
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(drop->objectName(), QStringLiteral("UIScaleDropdown"));
  choose(drop, 2);
  EXPECT_DOUBLE_EQ(stored("ui_scale").toDouble(), 1.25);
  EXPECT_TRUE(log.has(QStringLiteral("UI scale: 1.25")));
  EXPECT_EQ(window->geometry(), mine);
  EXPECT_NEAR(engine::ui::Windows::content_scale(window.get()), 1.25, 1e-9);
  // An index past the list stores nothing.
  const QByteArray before = settings_bytes();
  // Emitted directly, because choose() would first change the current index of the drop-down.
  Q_EMIT drop->activated(9);
  EXPECT_EQ(settings_bytes(), before);
}

TEST_F(SettingsWindowAlone, AChosenThemeRestylesTheSettingsWindowItself) {
  SettingsWindow* w = open_alone();
  auto* panel = w->window()->findChild<QWidget*>(QStringLiteral("SettingsPanel"));
  ASSERT_NE(panel, nullptr);
  const QString dark = panel->styleSheet();
  choose(control<QComboBox>(w, "Theme"), 1);
  // The panel is the same widget before and after, but its rows are rebuilt, so the drop-down is
  // looked up afresh afterwards and not kept in a variable.
  zvtest::pump_frames(1);
  EXPECT_NE(panel->styleSheet(), dark);
  EXPECT_TRUE(panel->styleSheet().contains(Stylesheet::css(Stylesheet::PANEL_BG)));
  // The rows were made again in the new colours and still show the choice.
  EXPECT_EQ(control<QComboBox>(w, "Theme")->currentIndex(), 1);
}

TEST_F(SettingsOverRibbon, TheRibbonsButtonsScaleWithTheRest) {
  Settings::screen_override = Settings::ScreenInfo{1.0, 96.0, QRect(0, 0, 1600, 900)};
  SettingsWindow* w = open_over_ribbon();
  QToolButton* tool = nullptr;
  for (QToolButton* b : window->findChildren<QToolButton*>())
    if (b->text() == QStringLiteral("Select")) tool = b;
  ASSERT_NE(tool, nullptr);
  const QSize small = tool->minimumSize();
  const int small_font = tool->font().pixelSize();
  choose(control<QComboBox>(w, "UI Scale"), 3);  // 150%
  zvtest::pump_frames(3);
  // Sizes are whole pixels, so one pixel of slack absorbs the rounding: a height of 25 would have
  // to become 37.5.
  EXPECT_NEAR(tool->minimumSize().height(), small.height() * 1.5, 1.0);
  EXPECT_NEAR(tool->minimumSize().width(), small.width() * 1.5, 1.0);
  EXPECT_NEAR(tool->font().pixelSize(), small_font * 1.5, 1.0);
}

// The ribbon buttons narrower than their captions need ("Un...up"): the
// caption within the look's padding and border; the drop-downs have no
// padding and one of them shows its caption beside the icon.
std::string cut_ribbon_buttons(QWidget* window) {
  // An empty result means that all captions fit. A missing ribbon returns a text of its own, so
  // that it cannot pass for success.
  QStringList cut;
  auto* ribbon = window->findChild<QWidget*>(QStringLiteral("ToolBarContainer"));
  if (!ribbon) return "<no ribbon>";
  for (QToolButton* b : ribbon->findChildren<QToolButton*>()) {
    const int caption = b->fontMetrics().horizontalAdvance(b->text());
    const bool drop_down = b->popupMode() == QToolButton::InstantPopup;
    const int beside = b->toolButtonStyle() == Qt::ToolButtonTextBesideIcon ? b->iconSize().width() + 4 : 0;
    // Padding and border lie on both sides and count twice. With a caption of 40, a padding of 6
    // and a border of 1, a plain button needs 40 + 2 * 7 = 54 and a drop-down without an icon
    // beside its text 42.
    const int need = caption + beside + 2 * ((drop_down ? 0 : Stylesheet::BTN_PAD_H) + Stylesheet::PANEL_BORDER_WIDTH);
    if (b->width() < need) cut << QStringLiteral("%1 %2 < %3").arg(b->text()).arg(b->width()).arg(need);
  }
  return cut.join(QStringLiteral("; ")).toStdString();
}

TEST_F(SettingsOverRibbon, RibbonCaptionsStayWholeAtEveryScaleAndInANarrowWindow) {
  Settings::screen_override = Settings::ScreenInfo{1.0, 96.0, QRect(0, 0, 1600, 900)};
  SettingsWindow* w = open_over_ribbon();
  ASSERT_NE(control<QComboBox>(w, "UI Scale"), nullptr);
  // The list is copied before the loop because the drop-down itself is rebuilt as scales are
  // chosen. Its positions match the entries, so `i` serves for both.
  const QVariantList scales = control<QComboBox>(w, "UI Scale")->property("ui_values").toList();
  for (int i = 0; i < scales.size(); ++i) {
    if (scales[i].toDouble() < 0) continue;  // automatic: one of the others
    for (const int width : {1152, 700}) {
      SCOPED_TRACE(QStringLiteral("%1 at %2 px").arg(scales[i].toDouble()).arg(width).toStdString());
      // The width is set before the scale is chosen, so the ribbon is rebuilt at the width under
      // test.
      window->resize(width, 640);
      // The rows are built again at each new scale.
      choose(control<QComboBox>(w, "UI Scale"), i);
      zvtest::pump_frames(3);
      QApplication::processEvents();
      EXPECT_EQ(cut_ribbon_buttons(window.get()), "");
    }
  }
}

TEST_F(SettingsWindowTest, AChosenThemeReachesEveryPanelAtOnce) {
  EditorUIBuilder* studio = open();
  ASSERT_NE(studio, nullptr);
  auto* tabs = qobject_cast<EditorTabsAndWindows*>(studio->tabs_and_windows.object());
  ASSERT_TRUE(tabs && tabs->console);
  // Both are opened before the theme changes, since the test is about widgets that already exist
  // being restyled.
  studio->_open_asset_box();
  studio->_open_curve_maker();
  zvtest::pump_frames(2);
  QWidget* props = studio->layout->props_container;
  auto named = [&](const char* name) { return window->findChild<QWidget*>(QString::fromLatin1(name)); };
  QToolButton* select = nullptr;
  for (QToolButton* b : window->findChildren<QToolButton*>())
    if (b->text() == QStringLiteral("Select")) select = b;
  MenuBarButton* file = nullptr;
  for (MenuBarButton* b : window->findChildren<MenuBarButton*>())
    if (b->text() == QStringLiteral("File")) file = b;
  ASSERT_TRUE(select && file);
  // The pointers are taken once and used again after the theme change, so these widgets have to be
  // restyled in place; one that was deleted and made anew would leave a dangling pointer here.
  const std::vector<std::pair<const char*, QWidget*>> parts = {
      {"frame: explorer panel", named("ExplorerPanel")},
      {"frame: properties panel", named("PropertiesPanel")},
      {"frame: tool bar", named("ToolBar")},
      {"frame: explorer search", named("ExplorerSearchEdit")},
      {"ribbon: Select", select},
      {"ribbon: separator", named("RibbonSeparator")},
      {"menu bar: File", file},
      {"menu bar: File popup", file->get_popup()},
      {"properties: a number field", props->findChild<QDoubleSpinBox*>()},
      {"properties: a choice", props->findChild<QComboBox*>()},
      {"properties: the name", props->findChild<QLineEdit*>()},
      {"console: content", tabs->console->content()},
      {"console: window", tabs->console->window()},
      {"console: menu button", tabs->console->menu_button()},
      {"console: menu", tabs->console->header_menu()},
      {"asset library", named("AssetBox")},
      {"curve maker", named("CurveMaker")},
      {"script editor", named("ScriptEditor")},
  };
  QStringList dark;
  for (const auto& [what, widget] : parts) {
    ASSERT_NE(widget, nullptr) << what;
    dark << widget->styleSheet();
  }
  SettingsWindow* w = open_settings(studio);
  choose(control<QComboBox>(w, "Theme"), 1);  // Mint
  // css() gives the colours of the current theme, so this list must be built after the choice. No
  // frame is pumped in between, which holds the panels to changing at once.
  const QStringList mint_colours = {Stylesheet::css(Stylesheet::PANEL_BG), Stylesheet::css(Stylesheet::BUTTON_BG),
                                    Stylesheet::css(Stylesheet::BUTTON_TEXT), Stylesheet::css(Stylesheet::BUTTON_BORDER_HOVER),
                                    Stylesheet::css(Stylesheet::POPUP_BG), Stylesheet::css(Stylesheet::POPUP_TEXT)};
  for (int i = 0; i < int(parts.size()); ++i) {
    const QString sheet = parts[i].second->styleSheet();
    EXPECT_NE(sheet, dark[i]) << parts[i].first;
    // A sheet that merely differs from the dark one is not enough: it must also contain at least
    // one of the six new colours.
    EXPECT_TRUE(std::any_of(mint_colours.begin(), mint_colours.end(), [&](const QString& c) { return sheet.contains(c); }))
        << parts[i].first << ": " << sheet.toStdString();
  }
}

TEST_F(SettingsWindowAlone, EscapeClosesTheWindow) {
  SettingsWindow* w = open_alone();
  ASSERT_TRUE(w->window()->isVisible());
  // A row that does not take Escape hands it on to the window.
  QWidget* row = w->rows_column();
  // A key event starts out accepted, so it is set to ignored to arrive in the state a child widget
  // leaves it in when it passes the key on.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  press.ignore();
  QApplication::sendEvent(w->window(), &press);
  EXPECT_FALSE(w->window()->isVisible());
  ASSERT_NE(row, nullptr);
  open_alone();
  EXPECT_TRUE(w->window()->isVisible());
}

TEST_F(SettingsWindowAlone, CameraSectionAndItsSlider) {
  SettingsWindow* w = open_alone();
  w->select_section(1);
  w->window()->hide();
  w = open_alone();
  EXPECT_EQ(row_labels(w), (QStringList{"Sensitivity", "Invert X", "Invert Y"}));
  w->select_section(7);  // ignored
  EXPECT_EQ(w->_current_section, QStringLiteral("Camera"));

  auto* slider = control<QSlider>(w, "Sensitivity");
  ASSERT_NE(slider, nullptr);
  struct Case {
    int moved_to, shown;
    double stored;
  };
  // Moving to 123 must leave the slider itself at 125, so the snapped value is written back to it.
  // The file holds the shown percentage divided by 100, here 1.25.
  for (const Case& c : {Case{10, 10, 0.1}, Case{300, 300, 3.0}, Case{123, 125, 1.25}}) {
    slider->setValue(c.moved_to);
    EXPECT_EQ(slider->value(), c.shown);
    EXPECT_EQ(w->camera_value_label()->text(), QStringLiteral("%1%").arg(c.shown));
    EXPECT_DOUBLE_EQ(stored("camera_sensitivity").toDouble(), c.stored);
  }
  zvtest::ConsoleCapture log;
  control<SnapCheck>(w, "Invert X")->toggle();
  EXPECT_TRUE(stored("camera_invert_x").toBool());
  EXPECT_TRUE(log.has(QStringLiteral("Camera invert X: true")));
}

TEST_F(SettingsWindowTest, WithoutTheStudioValuesAreStillStored) {
  // This window has no parent and was given no effects, so its controls must store their values
  // with nothing behind them to act on.
  SettingsWindow w;
  w.open_window();
  control<SnapCheck>(&w, "Day cycle")->toggle();
  control<SnapCheck>(&w, "Shadows")->toggle();
  choose(control<QComboBox>(&w, "Theme"), 2);
  EXPECT_TRUE(stored("day_cycle").toBool());
  EXPECT_FALSE(stored("shadows_enabled").toBool());
  EXPECT_EQ(stored("editor_theme").toString(), QStringLiteral("ice"));
  w.window()->hide();
}

TEST_F(SettingsWindowTest, StartUpDayCycleAndLaterWindowsScaled) {
  // Written before open(), so the studio already finds the scale when it starts.
  write_general({{"ui_scale", 1.25}});
  EditorUIBuilder* studio = open();
  ASSERT_NE(studio, nullptr);
  DayCycle* cycle = studio->day_cycle;
  ASSERT_NE(cycle, nullptr);
  EXPECT_EQ(cycle->objectName(), QStringLiteral("DayCycle"));
  EXPECT_EQ(cycle->parent_node(), studio);
  EXPECT_TRUE(cycle->paused());
  EXPECT_DOUBLE_EQ(cycle->day_length, 240.0);
  EXPECT_DOUBLE_EQ(studio->_ensure_connector()->time_of_day, 8.0);
  zvtest::pump_frames(4);

  SettingsWindow* w = open_settings(studio);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->window()->size(), QSize(460, 420));
  zvtest::pump_frames(1);
  // The window opens at its unscaled size and takes the scaled one a frame later, hence a check on
  // either side of the pumped frame. Plain multiplication by 1.25 would give 575 by 525; the test
  // takes its figure from window_size_for().
  EXPECT_EQ(w->window()->size(), Settings::window_size_for(QSize(460, 420), 1.25));
}

}  // namespace
