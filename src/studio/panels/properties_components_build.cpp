// The component and lighting sections of the properties panel: built once,
// hidden, below the block page; each control writes its key at once.

#include "shell/snap_check.h"
#include "shell/themed_sheet.h"
#include "studio/panels/number_field.h"
#include "studio/panels/properties_panel.h"

#include "studio/panels/color_popup.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QStringList FACES = {"Top", "Bottom", "Front", "Back", "Left", "Right"};
constexpr double INT_MIN_VALUE = -2147483648.0;
constexpr double INT_MAX_VALUE = 2147483647.0;

}  // namespace

const QStringList& PropertiesPanel::faces() { return FACES; }

QWidget* PropertiesPanel::_make_component_section(const QString& title) {
  auto* section = new QWidget(column);
  auto* box = new QVBoxLayout(section);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(3);
  box->addWidget(_make_section_title(title));
  section->setVisible(false);
  _column_box->addWidget(section);
  return section;
}

QWidget* PropertiesPanel::_section_row(QWidget* section, const QString& caption, QWidget* control) {
  QWidget* row = _make_row(section, caption, control);
  section->layout()->addWidget(row);
  return row;
}

QDoubleSpinBox* PropertiesPanel::_section_spin(QWidget* section, const QString& caption, double min, double max,
                                               double step, std::function<void(double)> on_changed, QPointer<QWidget>* row) {
  auto* spin = new NumberField(section);
  spin->setRange(min, max);
  spin->setSingleStep(step);
  _style_spin(spin);
  connect(spin, &QDoubleSpinBox::valueChanged, this, std::move(on_changed));
  QWidget* r = _section_row(section, caption, spin);
  if (row) *row = r;
  return spin;
}

SnapCheck* PropertiesPanel::_section_check(QWidget* section, const QString& caption, std::function<void(bool)> on_toggled,
                                           QPointer<QWidget>* row) {
  auto* holder = new QWidget(section);
  auto* h = new QHBoxLayout(holder);
  h->setContentsMargins(0, 0, 0, 0);
  auto* check = new SnapCheck(holder);
  h->addWidget(check);
  h->addStretch(1);
  connect(check, &SnapCheck::toggled, this, std::move(on_toggled));
  QWidget* r = _section_row(section, caption, holder);
  if (row) *row = r;
  return check;
}

QComboBox* PropertiesPanel::_section_option(QWidget* section, const QString& caption, const QStringList& items,
                                            std::function<void(int)> on_chosen, QPointer<QWidget>* row) {
  auto* option = new QComboBox(section);
  option->addItems(items);
  _style_option_button(option);
  connect(option, qOverload<int>(&QComboBox::activated), this, std::move(on_chosen));
  QWidget* r = _section_row(section, caption, option);
  if (row) *row = r;
  return option;
}

QLineEdit* PropertiesPanel::_section_line(QWidget* section, const QString& caption, const QString& placeholder) {
  auto* edit = new QLineEdit(section);
  edit->setPlaceholderText(placeholder);
  edit->setMinimumWidth(48);
  themed_sheet::set_like(edit, name_edit);
  _section_row(section, caption, edit);
  return edit;
}

QPushButton* PropertiesPanel::_section_swatch(QWidget* section, const QString& caption, std::function<void()> on_click) {
  auto* btn = new QPushButton(section);
  btn->setFocusPolicy(Qt::NoFocus);
  btn->setFixedHeight(22);
  connect(btn, &QPushButton::clicked, this, std::move(on_click));
  _section_row(section, caption, btn);
  return btn;
}

QPushButton* PropertiesPanel::_plain_button(QWidget* parent, const QString& text) {
  auto* btn = new QPushButton(text, parent);
  btn->setFocusPolicy(Qt::NoFocus);
  themed_sheet::set_like(btn, parent_pick_btn);
  return btn;
}

void PropertiesPanel::_build_component_sections() {
  // Light
  light_section = _make_component_section(QStringLiteral("Light"));
  light_type_option = _section_option(light_section, QStringLiteral("Type"), {"Point", "Spot"},
                                      [this](int i) { _on_light_type_selected(i); });
  light_range_spin = _section_spin(light_section, QStringLiteral("Range"), 0.5, 200.0, 0.5,
                                   [this](double v) { _apply_component_prop("light", "Range", v); });
  light_brightness_spin = _section_spin(light_section, QStringLiteral("Brightness"), 0.0, 10.0, 0.1,
                                        [this](double v) { _apply_component_prop("light", "Brightness", v); });
  light_color_btn = _section_swatch(light_section, QStringLiteral("Color"), [this] { _open_component_color_popup("light"); });
  light_color_btn->setObjectName(QStringLiteral("LightColorButton"));
  light_angle_spin = _section_spin(light_section, QStringLiteral("Angle"), 1.0, 89.0, 1.0,
                                   [this](double v) { _apply_component_prop("light", "Angle", v); }, &light_angle_row);
  light_facing_option = _section_option(
      light_section, QStringLiteral("Facing"), FACES,
      [this](int i) { _apply_component_prop("light", "Facing", FACES.value(i)); }, &light_facing_row);
  light_rot_x_spin = _section_spin(light_section, QStringLiteral("Rot X"), -90.0, 90.0, 1.0,
                                   [this](double v) { _apply_component_prop("light", "RotX", v); }, &light_rot_x_row);
  light_rot_y_spin = _section_spin(light_section, QStringLiteral("Rot Y"), -180.0, 180.0, 1.0,
                                   [this](double v) { _apply_component_prop("light", "RotY", v); }, &light_rot_y_row);

  // Sound
  sound_section = _make_component_section(QStringLiteral("Sound"));
  sound_asset_edit = _section_line(sound_section, QStringLiteral("AssetID"), QStringLiteral("astid:900001"));
  connect(sound_asset_edit, &QLineEdit::returnPressed, this, [this] { _on_asset_submitted("sound"); });
  sound_volume_spin = _section_spin(sound_section, QStringLiteral("Volume"), 0.0, 1.0, 0.05,
                                    [this](double v) { _apply_component_prop("sound", "Volume", v); });
  sound_range_spin = _section_spin(sound_section, QStringLiteral("Range"), 0.0, 500.0, 1.0,
                                   [this](double v) { _apply_component_prop("sound", "Range", v); });
  sound_enabled_check = _section_check(sound_section, QStringLiteral("Enabled"),
                                       [this](bool on) { _apply_component_prop("sound", "Enabled", on); });
  sound_looped_check = _section_check(sound_section, QStringLiteral("Looped"),
                                      [this](bool on) { _apply_component_prop("sound", "Looped", on); });
  {
    auto* buttons = new QWidget(sound_section);
    auto* h = new QHBoxLayout(buttons);
    h->setContentsMargins(0, 0, 0, 0);
    sound_preview_btn = _plain_button(buttons, QStringLiteral("▶ Preview"));
    sound_stop_btn = _plain_button(buttons, QStringLiteral("■ Stop"));
    h->addWidget(sound_preview_btn, 1);
    h->addWidget(sound_stop_btn, 1);
    connect(sound_preview_btn, &QPushButton::clicked, this, [this] { _on_sound_preview(); });
    connect(sound_stop_btn, &QPushButton::clicked, this, [this] { _on_sound_stop(); });
    sound_section->layout()->addWidget(buttons);
  }

  // TextLabel
  text_section = _make_component_section(QStringLiteral("TextLabel"));
  text_edit = _section_line(text_section, QStringLiteral("Text"), QString());
  connect(text_edit, &QLineEdit::returnPressed, this, [this] { _apply_component_prop("text", "Text", text_edit->text()); });
  text_face_option = _section_option(text_section, QStringLiteral("Face"), FACES,
                                     [this](int i) { _apply_component_prop("text", "Face", FACES.value(i)); });
  text_color_btn = _section_swatch(text_section, QStringLiteral("Color"), [this] { _open_component_color_popup("text"); });
  text_font_option = _section_option(text_section, QStringLiteral("Font"), {"Default", "Mono", "Serif", "Handwritten", "Arial"},
                                     [this](int i) { _apply_component_prop("text", "Font", font_key(i)); });
  text_size_spin = _section_spin(text_section, QStringLiteral("Font Size"), 8.0, 100000.0, 1.0,
                                 [this](double v) { _apply_component_prop("text", "FontSize", qint64(std::llround(v))); });
  text_size_spin->setDecimals(0);
  text_bold_check = _section_check(text_section, QStringLiteral("Bold"), [this](bool on) { _apply_component_prop("text", "Bold", on); });
  text_align_option = _section_option(text_section, QStringLiteral("Align"), {"Left", "Center", "Right"}, [this](int i) {
    _apply_component_prop("text", "Align", text_align_option->itemText(i));
  });
  QPointer<QWidget> row;
  text_stretch_check = _section_check(text_section, QStringLiteral("Stretch"),
                                      [this](bool on) { _apply_component_prop("text", "Stretch", on); }, &row);
  row->setToolTip(QStringLiteral("Stretch the text across the whole face width (may distort letters)"));
  text_autoscale_check = _section_check(text_section, QStringLiteral("AutoScale"),
                                        [this](bool on) { _apply_component_prop("text", "AutoScale", on); }, &row);
  row->setToolTip(QStringLiteral("Fit the text into the face, keeping letter proportions"));
  text_border_check = _section_check(text_section, QStringLiteral("Border"),
                                     [this](bool on) { _apply_component_prop("text", "BorderEnabled", on); });
  text_border_check->set_checked(true);
  text_border_color_btn = _section_swatch(text_section, QStringLiteral("Border Color"),
                                          [this] { _open_component_color_popup("border"); });
  text_offset_spin = _section_spin(text_section, QStringLiteral("Offset"), 0.0, 10.0, 0.05,
                                   [this](double v) { _apply_component_prop("text", "Offset", v); });
  text_rotation_spin = _section_spin(text_section, QStringLiteral("Rotation"), -360.0, 360.0, 1.0,
                                     [this](double v) { _apply_component_prop("text", "Rotation", v); });
  text_visible_check = _section_check(text_section, QStringLiteral("Visible"),
                                      [this](bool on) { _apply_component_prop("text", "Visible", on); });
  _set_button_color(text_color_btn, _text_color_value);
  _set_button_color(text_border_color_btn, _text_border_color_value);

  // ClickDetector
  click_section = _make_component_section(QStringLiteral("ClickDetector"));
  click_left_check = _section_check(click_section, QStringLiteral("Left Click"),
                                    [this](bool on) { _apply_component_prop("click", "LeftClick", on); });
  click_right_check = _section_check(click_section, QStringLiteral("Right Click"),
                                     [this](bool on) { _apply_component_prop("click", "RightClick", on); });
  click_wheel_check = _section_check(click_section, QStringLiteral("Wheel Click"),
                                     [this](bool on) { _apply_component_prop("click", "WheelClick", on); });
  click_distance_spin = _section_spin(click_section, QStringLiteral("Max Distance"), 1.0, 500.0, 1.0,
                                      [this](double v) { _apply_component_prop("click", "MaxDistance", v); });

  // Decal
  decal_section = _make_component_section(QStringLiteral("Decal"));
  decal_asset_edit = _section_line(decal_section, QStringLiteral("AssetID"), QStringLiteral("astid:900002"));
  connect(decal_asset_edit, &QLineEdit::returnPressed, this, [this] { _on_asset_submitted("decal"); });
  decal_face_option = _section_option(decal_section, QStringLiteral("Face"), FACES,
                                      [this](int i) { _apply_component_prop("decal", "Face", FACES.value(i)); });
  decal_size_spin = _section_spin(decal_section, QStringLiteral("Size"), 0.05, 1.0, 0.05,
                                  [this](double v) { _apply_component_prop("decal", "Size", v); });
  decal_stretch_check = _section_check(decal_section, QStringLiteral("Stretch"),
                                       [this](bool on) { _apply_component_prop("decal", "Stretch", on); });
  decal_transparency_spin = _section_spin(decal_section, QStringLiteral("Transparency"), 0.0, 1.0, 0.05,
                                          [this](double v) { _apply_component_prop("decal", "Transparency", v); });
  decal_visible_check = _section_check(decal_section, QStringLiteral("Visible"),
                                       [this](bool on) { _apply_component_prop("decal", "Visible", on); });

  // PhysicsMove
  physicsmove_section = _make_component_section(QStringLiteral("PhysicsMove"));
  static const char* LOOK[3] = {"Look X", "Look Y", "Look Z"};
  for (int i = 0; i < 3; ++i) {
    look_spin[i] = _section_spin(physicsmove_section, QString::fromLatin1(LOOK[i]), -100.0, 100.0, 0.01,
                                 [this](double) { _on_look_changed(); });
  }
  move_force_spin = _section_spin(physicsmove_section, QStringLiteral("Force"), -100000.0, 100000.0, 0.5,
                                  [this](double v) { _apply_component_prop("physicsmove", "Force", v); });
  move_speed_spin = _section_spin(physicsmove_section, QStringLiteral("Speed"), 0.0, 10000.0, 0.1,
                                  [this](double v) { _apply_component_prop("physicsmove", "Speed", v); });
  auto move_check = [this](const QString& caption, const QString& key) {
    return _section_check(physicsmove_section, caption, [this, key](bool on) { _apply_component_prop("physicsmove", key, on); });
  };
  move_enabled_check = move_check(QStringLiteral("Enabled"), QStringLiteral("Enabled"));
  move_own_dir_check = move_check(QStringLiteral("Use Own Direction"), QStringLiteral("UseOwnDirection"));
  move_rails_check = move_check(QStringLiteral("Follow Rails"), QStringLiteral("FollowRails"));
  move_anti_gravity_check = move_check(QStringLiteral("Anti Gravity"), QStringLiteral("AntiGravity"));
  move_ignore_world_check = move_check(QStringLiteral("Ignore World"), QStringLiteral("IgnoreWorld"));
  move_align_check = move_check(QStringLiteral("Align To Direction"), QStringLiteral("AlignToDirection"));

  // Weld
  weld_section = _make_component_section(QStringLiteral("Weld"));
  auto weld_row = [this](const QString& caption, const QString& field, QPointer<QLabel>& label, QPointer<QPushButton>& btn) {
    auto* holder = new QWidget(weld_section);
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    label = new QLabel(QStringLiteral("—"), holder);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(parent_label->styleSheet());
    btn = _plain_button(holder, QStringLiteral("Pick"));
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    btn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    h->addWidget(label, 1);
    h->addWidget(btn);
    connect(btn, &QPushButton::clicked, this, [this, field] { _on_weld_pick(field); });
    _section_row(weld_section, caption, holder);
  };
  weld_row(QStringLiteral("C0 (attach to)"), QStringLiteral("C0"), weld_c0_label, weld_c0_pick_btn);
  weld_row(QStringLiteral("C1 (attached)"), QStringLiteral("C1"), weld_c1_label, weld_c1_pick_btn);

  // Value
  value_section = _make_component_section(QStringLiteral("Value"));
  value_type_option = _section_option(value_section, QStringLiteral("Type"), {"Bool", "Int", "String"},
                                      [this](int i) { _on_value_type_selected(i); });
  value_bool_check = _section_check(value_section, QStringLiteral("Value"), [this](bool on) { _on_value_written(on); },
                                    &value_bool_row);
  value_int_spin = _section_spin(value_section, QStringLiteral("Value"), INT_MIN_VALUE, INT_MAX_VALUE, 1.0,
                                 [this](double v) { _on_value_written(qint64(std::trunc(v))); }, &value_int_row);
  value_int_spin->setDecimals(0);
  value_string_edit = _section_line(value_section, QStringLiteral("Value"), QString());
  value_string_row = value_string_edit->parentWidget();
  // Enter and leaving the field both count; an untouched field writes nothing.
  connect(value_string_edit, &QLineEdit::editingFinished, this, [this] {
    if (!value_string_edit->isModified()) return;
    value_string_edit->setModified(false);
    _on_value_written(value_string_edit->text());
  });

  // Lighting
  lighting_section = _make_component_section(QStringLiteral("Lighting"));
  auto* hour = new QDoubleSpinBox(lighting_section);
  hour->setRange(0.0, 24.0);
  hour->setSingleStep(0.25);
  hour->setDecimals(2);
  hour->setSuffix(QStringLiteral(" h"));
  _style_spin(hour);
  connect(hour, &QDoubleSpinBox::valueChanged, this, [this](double h) { _on_time_of_day_changed(h); });
  _section_row(lighting_section, QStringLiteral("Time Of Day"), hour);
  time_of_day_spin = hour;
}

QFrame* PropertiesPanel::_make_component_palette(const QString& name, const QString& which) {
  auto* popup = new ColorPopup(name, [this, which](const QColor& c) {
    _on_component_color_changed(which, engine::Color::from_qcolor(c));
  });
  popup->installEventFilter(this);
  connect(popup, &QObject::destroyed, this, [this] { _end_color_session(); });
  return popup;
}
