/*
 * Builds the settings window and applies a change as soon as it is made, with no confirming step.
 * The frame with its section list is made once, in the constructor. The rows on the right are
 * thrown away and built again from the current settings when the window opens, a section is
 * picked, the theme is refreshed or the interface scale changes. A change handler first stores the
 * new value, then tells the running Studio, often through an optional effects hook. Row sizes go
 * through _px, whose factor is taken anew at the start of each rebuild.
 */
#include "studio/settings_window.h"

#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/directional_light.h"
#include "engine/ui/font.h"
#include "engine/ui/windows.h"
#include "shell/discord_presence.h"
#include "shell/settings.h"
#include "shell/snap_check.h"
#include "shell/stylesheet.h"
#include "shell/themed_sheet.h"
#include "shell/units.h"
#include "studio/viewport/snap_modes.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>

using engine::print;

namespace {

// Values and names are matched by index, so both arrays must keep the same order. The automatic
// entry has to stay first, because scale_index returns 0 for it without searching.
constexpr std::array<double, 6> SCALE_VALUES{Settings::UI_SCALE_AUTO, 1.0, 1.25, 1.5, 1.75, 2.0};
constexpr std::array<const char*, 6> SCALE_NAMES{"Auto (system)", "100%", "125%", "150%", "175%", "200%"};
// The keys are what is stored and the names are what is shown. They are matched by index, so a
// theme must be added at the same place in both.
constexpr std::array<const char*, 5> THEME_KEYS{"dark", "mint", "ice", "forest", "chocolate"};
constexpr std::array<const char*, 5> THEME_NAMES{"Dark", "Mint", "Ice", "Forest", "Chocolate"};

constexpr int SLIDER_MIN = 10, SLIDER_MAX = 300, SLIDER_STEP = 5;
constexpr int LENGTH_MIN = 10, LENGTH_MAX = 3600, LENGTH_STEP = 10;

QString on_off(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

// The slider's value on its steps of 5 counted from its minimum.
int onto_slider_step(double v) {
  // For example, 97 is 17.4 steps above 10, rounds to 17 steps and becomes 95, while 98 rounds to
  // 18 steps and becomes 100. The clamp comes last, so 400 ends at 300.
  const double snapped = std::round((v - SLIDER_MIN) / SLIDER_STEP) * SLIDER_STEP + SLIDER_MIN;
  return int(std::clamp(snapped, double(SLIDER_MIN), double(SLIDER_MAX)));
}

// Turns the stored scale into a dropdown index. A negative number means automatic and gives 0, and
// 1.25 gives 2. A number within 0.01 of no entry, such as 1.1, falls back to index 1, which is
// 100%.
int scale_index(double stored) {
  if (stored < 0.0) return 0;
  for (int i = 1; i < int(SCALE_VALUES.size()); ++i) {
    if (std::abs(SCALE_VALUES[size_t(i)] - stored) <= 0.01) return i;
  }
  return 1;
}

// The colour is read when the rule is made, so a label styled with it takes on a new theme only by
// being built again.
QString label_color_rule(const char* selector) {
  return QStringLiteral("%1 { color: %2; }").arg(QLatin1String(selector), Stylesheet::css(Stylesheet::BUTTON_TEXT));
}

}  // namespace

SettingsWindow::SettingsWindow() : engine::Node(QStringLiteral("SettingsWindow")) { _build_frame(); }

// The window is a child of the main window, not of this node, so it does not go away with the node
// and is deleted here. Deleting null does nothing.
SettingsWindow::~SettingsWindow() { delete _window.data(); }

// Scales a design size to the factor the rows were last built with: 11 at a factor of 1.25 is
// 13.75, which becomes 14.
int SettingsWindow::_px(double v) const { return int(std::lround(v * _built_factor)); }

void SettingsWindow::_build_frame() {
  // The Qt::Window flag makes this a window of its own although it has a parent widget.
  _window = new QWidget(engine::ui::Windows::main_window(), Qt::Window);
  _window->setObjectName(QStringLiteral("SettingsWindow"));
  _window->setWindowTitle(QStringLiteral("Settings"));
  _window->setMinimumSize(WINDOW_MIN);
  _window->resize(WINDOW_SIZE);
  // Sends the window's key presses and resizes through eventFilter below.
  _window->installEventFilter(this);

  auto* outer = new QVBoxLayout(_window);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* panel = new QWidget(_window);
  panel->setObjectName(QStringLiteral("SettingsPanel"));
  panel->setAttribute(Qt::WA_StyledBackground);
  // The sheet is handed over as a function, not as finished text, so that refresh_theme can have
  // it made again with the new colours.
  themed_sheet::set(panel, [] { return Stylesheet::panel_style().rule(QStringLiteral("#SettingsPanel"), false); });
  outer->addWidget(panel);

  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(8, 8, 8, 8);
  row->setSpacing(8);

  _sections = new QListWidget(panel);
  _sections->setObjectName(QStringLiteral("SettingsSections"));
  _sections->addItem(QString::fromLatin1(GENERAL));
  _sections->addItem(QString::fromLatin1(CAMERA));
  _sections->setFont(engine::ui::Font::font(11));
  themed_sheet::set(_sections, [] {
    return Stylesheet::tree_style().rule(QStringLiteral("QListWidget"), false) +
           Stylesheet::tree_style().rule(QStringLiteral("QListWidget:focus"), false) +
           Stylesheet::tree_item_selected().rule(QStringLiteral("QListWidget::item:selected"), false) +
           Stylesheet::tree_item_hover().rule(QStringLiteral("QListWidget::item:hover"), false) +
           QStringLiteral("QListWidget { color: %1; outline: none; } QListWidget::item:selected, QListWidget::item:hover { color: %2; }")
               .arg(Stylesheet::css(Stylesheet::TREE_TEXT), Stylesheet::css(Stylesheet::BUTTON_TEXT_HOVER));
  });
  // Focus would make the first row current before anyone picked one.
  _sections->setFocusPolicy(Qt::NoFocus);
  // No item is highlighted until the person picks one.
  _sections->setCurrentRow(-1);
  // Connected after the row was reset, so building the frame does not select a section.
  connect(_sections, &QListWidget::currentRowChanged, this, [this](int i) { select_section(i); });
  row->addWidget(_sections);

  auto* separator = new QFrame(panel);
  separator->setFrameShape(QFrame::VLine);
  themed_sheet::set(separator,
                    [] { return QStringLiteral("QFrame { color: %1; }").arg(Stylesheet::css(Stylesheet::PANEL_BORDER)); });
  row->addWidget(separator);

  _scroll = new QScrollArea(panel);
  // The rows follow the width of the scroll area. With the horizontal scroll bar off, this is what
  // makes long hints wrap instead of running out of view.
  _scroll->setWidgetResizable(true);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _rows = new QWidget();
  _rows->setObjectName(QStringLiteral("SettingsRows"));
  _rows_box = new QVBoxLayout(_rows);
  _rows_box->setContentsMargins(0, 0, 0, 0);
  _rows_box->setSpacing(6);
  _scroll->setWidget(_rows);
  row->addWidget(_scroll, 1);
  themed_sheet::set(_scroll, [] {
    return QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                          " QScrollBar:vertical { background: %1; width: 10px; margin: 0px; border: none; }"
                          " QScrollBar::handle:vertical { background: %2; min-height: 20px; }"
                          " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: none; }"
                          " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
        .arg(Stylesheet::css(Stylesheet::PANEL_BG), Stylesheet::css(Stylesheet::BUTTON_BORDER_HOVER));
  });
}

// Two steps are needed, because the frame's sheets are registered with themed_sheet while the rows
// carry finished sheets and fonts and must be made again. The rebuild deletes the row widgets, so
// this must not run from inside a signal of one of them.
void SettingsWindow::refresh_theme() {
  themed_sheet::restyle(_window);
  _rebuild_rows();
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event) {
  // Escape that no row took closes the window, as in any dialog.
  if (event->type() == QEvent::KeyPress && watched == _window.data() &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // The event is reported as handled, so it goes no further. Everything else this filter sees is
    // passed on, including the resizes it reacts to.
    _window->close();
    return true;
  }
  // A new interface scale reaches the window as a resize with a new factor:
  // the rows follow it at the end of the frame.
  if (event->type() == QEvent::Resize && watched == _window.data() && !_rebuild_pending &&
      std::abs(engine::ui::Windows::content_scale(_window) - _built_factor) > 1e-3) {
    // Several resizes can arrive before the rebuild has run; the flag keeps them to one rebuild.
    // It is cleared just before the rows are built, so a later change of scale can ask again.
    _rebuild_pending = true;
    auto rebuild = [this] {
      _rebuild_pending = false;
      _rebuild_rows();
    };
    if (engine::SceneTree* t = tree()) {
      t->call_deferred(rebuild, this);
    } else {
      // Without a scene tree there is no frame end to wait for, so the rebuild waits for Qt's
      // event loop instead. Either way it runs after this event has been dealt with.
      QMetaObject::invokeMethod(this, rebuild, Qt::QueuedConnection);
    }
  }
  return false;
}

void SettingsWindow::open_window() {
  // Built on every opening, so the rows show settings that were changed elsewhere while the window
  // was closed.
  _rebuild_rows();
  const QSize size = Settings::window_size_for(WINDOW_SIZE, engine::ui::Windows::content_scale(_window));
  _window->resize(size);
  if (QWidget* main = engine::ui::Windows::main_window()) {
    // The main window's middle is turned into screen coordinates, because a top-level window is
    // moved in those. Half the new size is then taken off to centre this window over it.
    const QPoint centre = main->mapToGlobal(main->rect().center());
    _window->move(centre - QPoint(size.width() / 2, size.height() / 2));
  }
  _window->show();
  // show() does nothing for a window that is already open, so it is also raised and made active in
  // case it lies behind another.
  _window->raise();
  _window->activateWindow();
}

void SettingsWindow::select_section(int index) {
  // The list reports -1 when no row is current; that and any other unknown index leave the shown
  // section as it is.
  if (index != 0 && index != 1) return;
  _current_section = QString::fromLatin1(index == 0 ? GENERAL : CAMERA);
  _rebuild_rows();
}

void SettingsWindow::_rebuild_rows() {
  // Must come before any row is made, since every _px call below uses this factor. eventFilter
  // also compares against it to tell whether the rows are out of date. The lower bound keeps it
  // above zero.
  _built_factor = std::max(engine::ui::Windows::content_scale(_window), 0.01);
  _sections->setFont(engine::ui::Font::font(_px(11)));
  // The section list belongs to the frame and is not built again, so its font and width are
  // brought to the new scale here.
  _sections->setFixedWidth(_px(SECTIONS_W));
  // Nothing of the rows is on the stack here: the rebuilds come from the
  // section list, the opening and the end of a frame.
  while (QLayoutItem* item = _rows_box->takeAt(0)) {
    // takeAt hands the item over to the caller, and deleting the item does not delete its widget,
    // so both are deleted. The stretch at the end has no widget, and deleting null is harmless.
    delete item->widget();
    delete item;
  }
  // These pointed into the rows just deleted. A section sets only those it builds, and the
  // handlers check for null before using them.
  _camera_value_label = nullptr;
  _scale_dropdown = nullptr;
  _theme_dropdown = nullptr;
  if (_current_section == QLatin1String(CAMERA)) {
    _build_camera();
  } else {
    _build_general();
  }
  // Takes up the space left over, so the rows stay together at the top.
  _rows_box->addStretch(1);
}

// ------------------------------------------------------------ section parts

void SettingsWindow::_add_title(const QString& text) {
  auto* title = new QLabel(text, _rows);
  title->setFont(engine::ui::Font::font(_px(14)));
  title->setStyleSheet(label_color_rule("QLabel"));
  _rows_box->addWidget(title);
}

// Starts a row with its label and returns the layout for the caller to fill. The controls are
// created on row->parentWidget(), which is the line widget made here, so they are deleted along
// with the row.
QHBoxLayout* SettingsWindow::_add_row(const QString& label) {
  auto* line = new QWidget(_rows);
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(_px(6));
  auto* name = new QLabel(label, line);
  // A common minimum width lines up the controls of different rows, as long as the labels fit
  // within it.
  name->setMinimumWidth(_px(90));
  name->setFont(engine::ui::Font::font(_px(13)));
  name->setStyleSheet(label_color_rule("QLabel"));
  row->addWidget(name);
  _rows_box->addWidget(line);
  return row;
}

void SettingsWindow::_add_hint(const QString& text) {
  auto* hint = new QLabel(text, _rows);
  // The text is shown as written, with its line breaks, and is never read as rich text.
  hint->setTextFormat(Qt::PlainText);
  hint->setWordWrap(true);
  hint->setFont(engine::ui::Font::font(_px(10)));
  hint->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(Stylesheet::css(engine::Color(0.65f, 0.65f, 0.65f))));
  _rows_box->addWidget(hint);
}

// The current entry is set before the caller connects anything. Callers listen to activated, which
// Qt emits when a person picks an entry and not when code sets the index.
QComboBox* SettingsWindow::_add_dropdown(QHBoxLayout* row, const QStringList& items, int current, bool units_list) {
  auto* drop = new QComboBox(row->parentWidget());
  drop->addItems(items);
  drop->setCurrentIndex(current);
  drop->setFocusPolicy(Qt::NoFocus);
  // The row's width decides, not the longest choice.
  drop->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // The dropdown asks for room for four characters only; the stretch it gets in the row makes it
  // wider.
  drop->setMinimumContentsLength(4);
  drop->setMinimumHeight(_px(26));
  drop->setFont(engine::ui::Font::font(_px(11)));
  // The opened list is a view of its own, so its font is set separately.
  drop->view()->setFont(engine::ui::Font::font(_px(11)));
  QString sheet = Stylesheet::button_normal().rule(QStringLiteral("QComboBox")) +
                  Stylesheet::button_normal().rule(QStringLiteral("QComboBox:focus")) +
                  Stylesheet::button_hover().rule(QStringLiteral("QComboBox:hover")) +
                  Stylesheet::button_pressed().rule(QStringLiteral("QComboBox:on")) +
                  QStringLiteral("QComboBox { color: %1; } QComboBox:hover { color: %2; }")
                      .arg(Stylesheet::css(Stylesheet::BUTTON_TEXT), Stylesheet::css(Stylesheet::BUTTON_TEXT_HOVER)) +
                  Stylesheet::popup_menu_style().rule(QStringLiteral("QComboBox QAbstractItemView"), false) +
                  Stylesheet::popup_item_hover().rule(QStringLiteral("QComboBox QAbstractItemView::item:hover"), false) +
                  Stylesheet::popup_item_hover().rule(QStringLiteral("QComboBox QAbstractItemView::item:selected"), false) +
                  QStringLiteral("QComboBox QAbstractItemView { color: %1; outline: none; }"
                                 " QComboBox QAbstractItemView::item:hover, QComboBox QAbstractItemView::item:selected { color: %2; }")
                      .arg(Stylesheet::css(Stylesheet::POPUP_TEXT), Stylesheet::css(Stylesheet::POPUP_TEXT_HOVER));
  // The units list also gets a line under each entry, in the thickness and colour of the popup
  // menu separators.
  if (units_list) {
    const LineStyle sep = Stylesheet::popup_separator();
    sheet += QStringLiteral(" QComboBox QAbstractItemView::item { border-bottom: %1px solid %2; }")
                 .arg(sep.thickness)
                 .arg(Stylesheet::css(sep.color));
  }
  drop->setStyleSheet(sheet);
  row->addWidget(drop, 1);
  return drop;
}

SnapCheck* SettingsWindow::_add_switch(QHBoxLayout* row, bool on) {
  // Set before anything listens; only a click emits.
  auto* toggle = new SnapCheck(row->parentWidget());
  toggle->set_checked(on);
  toggle->setFixedSize(_px(20), _px(20));
  row->addWidget(toggle);
  return toggle;
}

void SettingsWindow::_add_switch_row(const QString& label, bool on, void (SettingsWindow::*slot)(bool),
                                     const QString& hint) {
  // The hint is added after the row is complete, which places it directly below its switch.
  QHBoxLayout* row = _add_row(label);
  SnapCheck* toggle = _add_switch(row, on);
  row->addStretch(1);
  connect(toggle, &SnapCheck::toggled, this, slot);
  _add_hint(hint);
}

// ------------------------------------------------------------ the sections

void SettingsWindow::_build_general() {
  _add_title(QString::fromLatin1(GENERAL));

  // Units, in the order of all_units.
  {
    QHBoxLayout* row = _add_row(QStringLiteral("Units"));
    const QList<Units::Unit> units = Units::all_units();
    QStringList names;
    for (Units::Unit u : units) names << Units::display_name(u);
    // indexOf gives -1 for a unit that is not in the list, and the first entry is then shown.
    const int at = std::max(0, int(units.indexOf(Units::current)));
    QComboBox* drop = _add_dropdown(row, names, at, true);
    connect(drop, qOverload<int>(&QComboBox::activated), this, &SettingsWindow::_on_units);
    _add_hint(QStringLiteral("Applies to Move, Resize and Properties."));
  }
  _add_switch_row(QStringLiteral("FPS counter"), Settings::get_fps_counter(), &SettingsWindow::_on_fps_counter,
                  QStringLiteral("Shows frames per second in the corner of the viewport."));
  _add_switch_row(QStringLiteral("Discord activity"), Settings::get_discord_presence(), &SettingsWindow::_on_presence,
                  QStringLiteral("Shows the open project in Discord (standalone Studio only)."));
  {
    QHBoxLayout* row = _add_row(QStringLiteral("UI Scale"));
    QStringList names;
    QVariantList values;
    for (size_t i = 0; i < SCALE_NAMES.size(); ++i) {
      names << QString::fromUtf8(SCALE_NAMES[i]);
      values << SCALE_VALUES[i];
    }
    Settings::get_ui_scale();  // loads the stored form
    // The stored number is matched, not the one get_ui_scale returns, because only the stored one
    // can say that the choice is automatic.
    _scale_dropdown = _add_dropdown(row, names, scale_index(Settings::ui_scale));
    _scale_dropdown->setObjectName(QStringLiteral("UIScaleDropdown"));
    // The factors travel with the dropdown in the order of its entries, so _on_ui_scale can look
    // up the picked index without knowing how the list was made.
    _scale_dropdown->setProperty("ui_values", values);
    connect(_scale_dropdown, qOverload<int>(&QComboBox::activated), this, &SettingsWindow::_on_ui_scale);
    _add_hint(QStringLiteral("Default 100%. Scales panels, fonts and toolbars; 3D stays full resolution."));
  }
  {
    QHBoxLayout* row = _add_row(QStringLiteral("Theme"));
    QStringList names, keys;
    for (size_t i = 0; i < THEME_KEYS.size(); ++i) {
      names << QString::fromLatin1(THEME_NAMES[i]);
      keys << QString::fromLatin1(THEME_KEYS[i]);
    }
    // A stored key that is not in the list shows as the first theme. Nothing is stored until the
    // person picks an entry.
    _theme_dropdown = _add_dropdown(row, names, std::max(0, int(keys.indexOf(Settings::get_editor_theme()))));
    _theme_dropdown->setProperty("theme_keys", keys);
    connect(_theme_dropdown, qOverload<int>(&QComboBox::activated), this, &SettingsWindow::_on_theme);
    _add_hint(QStringLiteral("Editor color theme."));
  }
  _add_switch_row(QStringLiteral("Snap to objects"), SnapModes::is_snap_to_objects(), &SettingsWindow::_on_snap,
                  QStringLiteral("Blocks stick to edges, slopes and sizes of neighbours.\n"
                                 "Off by default: may cause lag on large scenes."));
  _add_switch_row(QStringLiteral("Shadows"), Settings::get_shadows(), &SettingsWindow::_on_shadows,
                  QStringLiteral("Sun shadows. Turn off for flat lighting and better performance."));
  {
    QHBoxLayout* row = _add_row(QStringLiteral("Day cycle"));
    SnapCheck* toggle = _add_switch(row, Settings::get_day_cycle());
    auto* length = new QSpinBox(row->parentWidget());
    length->setObjectName(QStringLiteral("DayLengthField"));
    length->setRange(LENGTH_MIN, LENGTH_MAX);
    length->setSingleStep(LENGTH_STEP);
    length->setSuffix(QStringLiteral(" s"));
    length->setMinimumWidth(_px(90));
    length->setFont(engine::ui::Font::font(_px(12)));
    // A typed number is taken once, not digit by digit.
    length->setKeyboardTracking(false);
    // The range is set before the value, because a spin box clamps to its current range: a stored
    // 5 shows as 10. The handler is connected further down, so filling the field does not store
    // the clamped number.
    length->setValue(int(std::lround(Settings::get_day_cycle_length())));
    length->setStyleSheet(Stylesheet::line_edit_normal().rule(QStringLiteral("QSpinBox"), false) +
                          Stylesheet::line_edit_focus().rule(QStringLiteral("QSpinBox:focus"), false) +
                          label_color_rule("QSpinBox"));
    row->addWidget(length);
    row->addStretch(1);
    connect(toggle, &SnapCheck::toggled, this, &SettingsWindow::_on_day_cycle);
    connect(length, qOverload<int>(&QSpinBox::valueChanged), this, &SettingsWindow::_on_day_length);
    _add_hint(QStringLiteral("Sun and sky move smoothly through the day.\nLength — seconds per full 24h cycle."));
  }
}

void SettingsWindow::_build_camera() {
  _add_title(QString::fromLatin1(CAMERA));
  {
    QHBoxLayout* row = _add_row(QStringLiteral("Sensitivity"));
    auto* slider = new QSlider(Qt::Horizontal, row->parentWidget());
    slider->setObjectName(QStringLiteral("SensitivitySlider"));
    slider->setRange(SLIDER_MIN, SLIDER_MAX);
    slider->setSingleStep(SLIDER_STEP);
    slider->setPageStep(SLIDER_STEP);
    slider->setMinimumHeight(_px(24));
    // The stored factor becomes a percentage on a slider step: 1.0 gives 100 and 0.97 gives 95.
    // The signal is connected later, so opening the section does not overwrite 0.97 with the
    // stepped value.
    const int value = onto_slider_step(std::round(Settings::get_camera_sensitivity() * 100.0));
    slider->setValue(value);
    row->addWidget(slider, 1);
    _camera_value_label = new QLabel(QStringLiteral("%1%").arg(value), row->parentWidget());
    _camera_value_label->setMinimumWidth(_px(44));
    _camera_value_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _camera_value_label->setFont(engine::ui::Font::font(_px(12)));
    _camera_value_label->setStyleSheet(label_color_rule("QLabel"));
    row->addWidget(_camera_value_label);
    // Dragging can stop between steps. At 103 the slider is set to 105, which emits valueChanged
    // again; 105 is already on a step, so the inner call stores it and the outer one returns. The
    // setting is therefore only given stepped values.
    connect(slider, &QSlider::valueChanged, this, [this, slider](int v) {
      const int stepped = onto_slider_step(v);
      if (stepped != v) {
        slider->setValue(stepped);  // comes back here with the stepped value
        return;
      }
      _on_sensitivity(v);
    });
    _add_hint(QStringLiteral("Mouse look speed in Play and the game client."));
  }
  _add_switch_row(QStringLiteral("Invert X"), Settings::get_camera_invert_x(), &SettingsWindow::_on_invert_x,
                  QStringLiteral("Swaps left and right mouse look."));
  _add_switch_row(QStringLiteral("Invert Y"), Settings::get_camera_invert_y(), &SettingsWindow::_on_invert_y,
                  QStringLiteral("Swaps up and down mouse look."));
}

// ------------------------------------------------------------ changes

void SettingsWindow::_on_units(int index) {
  // The index counts in the order of all_units, the same order the dropdown was filled in.
  const QList<Units::Unit> units = Units::all_units();
  if (index < 0 || index >= units.size()) return;
  Units::current = units[index];
  // Called after the unit has changed, so whatever the hook redraws already reads the new one.
  if (effects.units) effects.units();
  print(QStringLiteral("📏 Units: %1").arg(Units::display_name(Units::current)));
}

void SettingsWindow::_on_fps_counter(bool on) {
  Settings::set_fps_counter(on);
  if (effects.fps_counter) effects.fps_counter(on);
  print(QStringLiteral("📊 FPS counter: %1").arg(on_off(on)));
}

void SettingsWindow::_on_presence(bool on) {
  Settings::set_discord_presence(on);
  // The setting is stored by now. If the presence node is found in the running tree, it is told to
  // apply the setting at once; without a tree or that node, storing it is all that happens.
  if (engine::SceneTree* t = tree()) {
    if (auto* presence = qobject_cast<DiscordPresence*>(
            t->root()->find_child(QString::fromLatin1(DiscordPresence::NODE_NAME), false))) {
      presence->apply_settings();
    }
  }
  print(QStringLiteral("💬 Discord activity: %1").arg(on_off(on)));
}

void SettingsWindow::_on_ui_scale(int index) {
  const QVariantList values = _scale_dropdown ? _scale_dropdown->property("ui_values").toList() : QVariantList();
  if (index < 0 || index >= values.size()) return;
  // Stored first and then read back, because the automatic entry is not a usable factor itself.
  // The factor that comes back is the one applied and printed.
  Settings::set_ui_scale(values[index].toDouble());
  const double effective = Settings::get_ui_scale();
  // The window stays as the person sized it; only its contents scale.
  Settings::apply_content_scale(effective);
  if (effects.ui_scale) effects.ui_scale();
  print(QStringLiteral("🔍 UI scale: %1").arg(effective));
}

void SettingsWindow::_on_theme(int index) {
  const QStringList keys = _theme_dropdown ? _theme_dropdown->property("theme_keys").toStringList() : QStringList();
  if (index < 0 || index >= keys.size()) return;
  // The key must be stored before the hook and the refresh run, since both are there to show the
  // theme just chosen.
  Settings::set_editor_theme(keys[index]);
  if (effects.theme) effects.theme();
  // The window that made the change shows it too; its rows are built anew
  // at the end of the frame, not under the dropdown that is still answering.
  if (engine::SceneTree* t = tree()) t->call_deferred([this] { refresh_theme(); }, this);
  else refresh_theme();
}

void SettingsWindow::_on_snap(bool on) {
  SnapModes::set_snap_to_objects(on);
  print(QStringLiteral("🧲 Snap to objects: %1").arg(on_off(on)));
}

// Walks the whole tree below root and switches every directional light it meets, root included. It
// goes on below a light as well, and a null root simply ends the call.
void SettingsWindow::set_sun_shadows(engine::Node* root, bool enabled) {
  if (!root) return;
  if (auto* sun = qobject_cast<engine::DirectionalLight*>(root)) sun->set_shadow_enabled(enabled);
  for (engine::Node* child : root->children()) set_sun_shadows(child, enabled);
}

void SettingsWindow::_on_shadows(bool on) {
  Settings::set_shadows(on);
  // The lights already in the scene are switched directly; the hook below then lets the rest of
  // the Studio follow.
  if (engine::SceneTree* t = tree()) set_sun_shadows(t->root(), on);
  if (effects.shadows) effects.shadows(on);
  print(QStringLiteral("🌑 Shadows: %1").arg(on_off(on)));
}

void SettingsWindow::_on_day_cycle(bool on) {
  Settings::set_day_cycle(on);
  print(QStringLiteral("☀ Day cycle: %1").arg(on_off(on)));
  if (effects.day_cycle) effects.day_cycle(on);
}

// Takes whole seconds from the spin box, which keeps them between 10 and 3600. A typed number
// arrives once the entry is finished, and an arrow click changes it by 10.
void SettingsWindow::_on_day_length(int seconds) {
  Settings::set_day_cycle_length(seconds);
  if (effects.day_length) effects.day_length(seconds);
}

void SettingsWindow::_on_sensitivity(int value) {
  // The slider counts in percent and the setting is a factor, so 150 is stored as 1.5.
  // _build_camera multiplies by 100 to go back.
  Settings::set_camera_sensitivity(value / 100.0);
  if (_camera_value_label) _camera_value_label->setText(QStringLiteral("%1%").arg(value));
}

void SettingsWindow::_on_invert_x(bool on) {
  // Storing is all that happens here and in the handler for Y; neither calls an effects hook.
  Settings::set_camera_invert_x(on);
  print(QStringLiteral("🖱 Camera invert X: %1").arg(on_off(on)));
}

void SettingsWindow::_on_invert_y(bool on) {
  Settings::set_camera_invert_y(on);
  print(QStringLiteral("🖱 Camera invert Y: %1").arg(on_off(on)));
}
