// The component and lighting pages of the properties panel: showing an
// entity's record in its section and writing each control's key through the
// hub, one undo step per field interaction.

#include "editor_model/game_main.h"
#include "engine/core/console.h"
#include "engine/core/variant_util.h"
#include "engine/math/color_text.h"
#include "shell/snap_check.h"
#include "studio/panels/properties_panel.h"
#include "studio/viewport/connector.h"
#include "world/asset_loader.h"

#include "studio/panels/color_popup.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

using engine::vget_bool;
using engine::vget_double;
using engine::vget_string;

namespace {

const QString S_NAME = QStringLiteral("Name");
const QString S_TYPE = QStringLiteral("Type");
const QString S_PARENT = QStringLiteral("ParentId");
const QStringList FONT_KEYS = {"default", "mono", "serif", "hand", "arial"};

void select_silent(QComboBox* option, int index) {
  if (!option) return;
  const QSignalBlocker quiet(option);
  option->setCurrentIndex(std::max(0, index));
}

// The index of the text among the items (letter case counts), else `fallback`.
int index_or(const QStringList& items, const QString& text, int fallback) {
  const int i = int(items.indexOf(text));
  return i < 0 ? fallback : i;
}

void set_text_silent(QLineEdit* edit, const QString& text) {
  if (!edit) return;
  const QSignalBlocker quiet(edit);
  edit->setText(text);
  edit->setModified(false);
}

int font_index(const QString& font) {
  const QString f = font.toLower();
  if (f == QLatin1String("ariel")) return 4;
  return std::max(0, int(FONT_KEYS.indexOf(f)));
}

// A look vector from {x, y, z} (or {X, Y, Z}), or three numbers; else up.
engine::vec3 read_look(const QVariant& v) {
  const engine::vec3 up(0.0f, 1.0f, 0.0f);
  if (engine::is_map(v)) {
    const QVariantMap m = v.toMap();
    engine::vec3 out = up;
    static const char* LOWER[3] = {"x", "y", "z"};
    static const char* UPPER[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
      const QString lo = QString::fromLatin1(LOWER[i]), hi = QString::fromLatin1(UPPER[i]);
      if (m.contains(lo)) out[i] = float(engine::to_double(m.value(lo), up[i]));
      else if (m.contains(hi)) out[i] = float(engine::to_double(m.value(hi), up[i]));
    }
    return out;
  }
  if (v.typeId() == QMetaType::QVariantList) {
    const QVariantList l = v.toList();
    if (l.size() == 3) {
      return engine::vec3(float(engine::to_double(l[0])), float(engine::to_double(l[1])), float(engine::to_double(l[2])));
    }
  }
  return up;
}

// The Value editors' type: letter case ignored, the other names folded in.
QString value_editor_type(const QVariant& v) {
  const QString t = v.toString().trimmed().toLower();
  if (t == QLatin1String("int") || t == QLatin1String("integer") || t == QLatin1String("number")) return QStringLiteral("Int");
  if (t == QLatin1String("string") || t == QLatin1String("text")) return QStringLiteral("String");
  return QStringLiteral("Bool");
}

bool value_as_bool(const QVariant& v) {
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  if (engine::is_number(v)) return v.toDouble() != 0.0;
  const QString s = v.toString().trimmed().toLower();
  return s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("yes") || s == QLatin1String("on");
}

double value_as_int(const QVariant& v) {
  if (v.typeId() != QMetaType::Bool && engine::is_number(v)) {
    const double d = v.toDouble();
    return std::isfinite(d) ? std::trunc(d) : 0.0;
  }
  if (engine::is_string(v)) {
    bool ok = false;
    const qint64 i = v.toString().trimmed().toLongLong(&ok);
    return ok ? double(i) : 0.0;
  }
  return 0.0;
}

QString value_as_text(const QVariant& v) {
  if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return v.toString();
}

}  // namespace

QString PropertiesPanel::font_key(int index) { return FONT_KEYS.value(index, FONT_KEYS.first()); }

// ------------------------------------------------------------ page frame

QString& PropertiesPanel::_current_id_of(const QString& kind) {
  if (kind == QLatin1String("light")) return current_light_id;
  if (kind == QLatin1String("sound")) return current_sound_id;
  if (kind == QLatin1String("text")) return current_text_id;
  if (kind == QLatin1String("click")) return current_click_id;
  if (kind == QLatin1String("decal")) return current_decal_id;
  if (kind == QLatin1String("physicsmove")) return current_physicsmove_id;
  if (kind == QLatin1String("weld")) return current_weld_id;
  return current_value_id;
}

void PropertiesPanel::_hide_component_sections(const QString& keep) {
  const struct {
    const char* kind;
    QWidget* section;
    QString* id;
  } kinds[] = {{"sound", sound_section, &current_sound_id},
               {"text", text_section, &current_text_id},
               {"click", click_section, &current_click_id},
               {"decal", decal_section, &current_decal_id},
               {"physicsmove", physicsmove_section, &current_physicsmove_id},
               {"weld", weld_section, &current_weld_id},
               {"value", value_section, &current_value_id}};
  for (const auto& k : kinds) {
    if (keep == QLatin1String(k.kind)) continue;
    if (k.section) k.section->setVisible(false);
    k.id->clear();
  }
  if (light_section) light_section->setVisible(false);
  if (lighting_section) lighting_section->setVisible(false);
}

void PropertiesPanel::_begin_component_page(const QString& kind, const QString& entity_id, const QVariantMap& data,
                                            const QString& type) {
  current_entity_id = entity_id;
  _current_id_of(kind) = entity_id;
  entity_mode = true;
  _multi_active = false;
  _multi_ref_block = nullptr;
  _hide_component_sections(kind == QLatin1String("light") ? QString() : kind);
  const QString name = vget_string(data, S_NAME);
  name_edit->setReadOnly(false);
  _set_name_text(name.isEmpty() ? type : name);
  parent_label->setText(_parent_name_for(vget_string(data, S_PARENT)));
  parent_pick_btn->setEnabled(true);
  object_section->setVisible(true);
  _hide_primary_row();
  _set_transform_sections_visible(false);
}

// ------------------------------------------------------------ pages

void PropertiesPanel::show_component_props(const QString& entity_id, const QVariantMap& data) {
  const QString type = vget_string(data, S_TYPE);
  if (type == QLatin1String("Light")) show_light_props(entity_id, data);
  else if (type == QLatin1String("Sound")) show_sound_props(entity_id, data);
  else if (type == QLatin1String("TextLabel")) show_text_props(entity_id, data);
  else if (type == QLatin1String("ClickDetector")) show_click_props(entity_id, data);
  else if (type == QLatin1String("Decal")) show_decal_props(entity_id, data);
  else if (type == QLatin1String("PhysicsMove")) show_physicsmove_props(entity_id, data);
  else if (type == QLatin1String("Weld")) show_weld_props(entity_id, data);
  else if (type == QLatin1String("Value")) show_value_props(entity_id, data);
}

void PropertiesPanel::show_light_props(const QString& entity_id, const QVariantMap& data) {
  _begin_component_page(QStringLiteral("light"), entity_id, data, QStringLiteral("Light"));
  const QString type = vget_string(data, QStringLiteral("LightType"), QStringLiteral("Point"));
  select_silent(light_type_option, type == QLatin1String("Spot") ? 1 : 0);
  _set_spin_silent(light_range_spin, vget_double(data, QStringLiteral("Range"), 10.0));
  _set_spin_silent(light_brightness_spin, vget_double(data, QStringLiteral("Brightness"), 2.0));
  _light_color_value = engine::ColorText::parse(vget_string(data, QStringLiteral("Color"), QStringLiteral("#FFFFFF")));
  _light_color_value.a = 1.0f;
  _set_button_color(light_color_btn, _light_color_value);
  _set_spin_silent(light_angle_spin, vget_double(data, QStringLiteral("Angle"), 89.0));
  select_silent(light_facing_option, index_or(faces(), vget_string(data, QStringLiteral("Facing")), 0));
  _set_spin_silent(light_rot_x_spin, vget_double(data, QStringLiteral("RotX"), 0.0));
  _set_spin_silent(light_rot_y_spin, vget_double(data, QStringLiteral("RotY"), 0.0));
  _update_light_rows(type);
  light_section->setVisible(true);
}

void PropertiesPanel::show_sound_props(const QString& entity_id, const QVariantMap& data) {
  _begin_component_page(QStringLiteral("sound"), entity_id, data, QStringLiteral("Sound"));
  set_text_silent(sound_asset_edit, vget_string(data, QStringLiteral("AssetId")));
  _set_spin_silent(sound_volume_spin, vget_double(data, QStringLiteral("Volume"), 1.0));
  _set_spin_silent(sound_range_spin, vget_double(data, QStringLiteral("Range"), 30.0));
  sound_enabled_check->set_checked(vget_bool(data, QStringLiteral("Enabled"), true));
  sound_looped_check->set_checked(vget_bool(data, QStringLiteral("Looped"), false));
  sound_section->setVisible(true);
}

void PropertiesPanel::show_text_props(const QString& entity_id, const QVariantMap& data) {
  _begin_component_page(QStringLiteral("text"), entity_id, data, QStringLiteral("TextLabel"));
  set_text_silent(text_edit, vget_string(data, QStringLiteral("Text"), QStringLiteral("Text")));
  select_silent(text_face_option, index_or(faces(), vget_string(data, QStringLiteral("Face")), 0));
  _text_color_value = engine::ColorText::parse(vget_string(data, QStringLiteral("Color"), QStringLiteral("#FFFFFF")));
  _text_color_value.a = 1.0f;
  _set_button_color(text_color_btn, _text_color_value);
  select_silent(text_font_option, font_index(vget_string(data, QStringLiteral("Font"), QStringLiteral("default"))));
  _set_spin_silent(text_size_spin, vget_double(data, QStringLiteral("FontSize"), 48.0));
  text_bold_check->set_checked(vget_bool(data, QStringLiteral("Bold"), false));
  select_silent(text_align_option, index_or({"Left", "Center", "Right"}, vget_string(data, QStringLiteral("Align")), 1));
  text_stretch_check->set_checked(vget_bool(data, QStringLiteral("Stretch"), false));
  text_autoscale_check->set_checked(vget_bool(data, QStringLiteral("AutoScale"), false));
  text_border_check->set_checked(vget_bool(data, QStringLiteral("BorderEnabled"), true));
  _text_border_color_value =
      engine::ColorText::parse(vget_string(data, QStringLiteral("BorderColor"), QStringLiteral("#000000")));
  _text_border_color_value.a = 1.0f;
  _set_button_color(text_border_color_btn, _text_border_color_value);
  _set_spin_silent(text_offset_spin, vget_double(data, QStringLiteral("Offset"), 0.1));
  _set_spin_silent(text_rotation_spin, vget_double(data, QStringLiteral("Rotation"), 0.0));
  text_visible_check->set_checked(vget_bool(data, QStringLiteral("Visible"), true));
  text_section->setVisible(true);
}

void PropertiesPanel::show_click_props(const QString& entity_id, const QVariantMap& data) {
  _begin_component_page(QStringLiteral("click"), entity_id, data, QStringLiteral("ClickDetector"));
  click_left_check->set_checked(vget_bool(data, QStringLiteral("LeftClick"), true));
  click_right_check->set_checked(vget_bool(data, QStringLiteral("RightClick"), true));
  click_wheel_check->set_checked(vget_bool(data, QStringLiteral("WheelClick"), false));
  _set_spin_silent(click_distance_spin, vget_double(data, QStringLiteral("MaxDistance"), 50.0));
  click_section->setVisible(true);
}

void PropertiesPanel::show_decal_props(const QString& entity_id, const QVariantMap& data) {
  _begin_component_page(QStringLiteral("decal"), entity_id, data, QStringLiteral("Decal"));
  set_text_silent(decal_asset_edit, vget_string(data, QStringLiteral("AssetId")));
  select_silent(decal_face_option, index_or(faces(), vget_string(data, QStringLiteral("Face")), 2));
  _set_spin_silent(decal_size_spin, vget_double(data, QStringLiteral("Size"), 1.0));
  decal_stretch_check->set_checked(vget_bool(data, QStringLiteral("Stretch"), true));
  _set_spin_silent(decal_transparency_spin, vget_double(data, QStringLiteral("Transparency"), 0.0));
  decal_visible_check->set_checked(vget_bool(data, QStringLiteral("Visible"), true));
  decal_section->setVisible(true);
}

void PropertiesPanel::show_physicsmove_props(const QString& entity_id, const QVariantMap& data) {
  _begin_component_page(QStringLiteral("physicsmove"), entity_id, data, QStringLiteral("PhysicsMove"));
  const engine::vec3 look = read_look(data.value(QStringLiteral("LookVector"), QVariantMap{{"x", 0}, {"y", 1}, {"z", 0}}));
  for (int i = 0; i < 3; ++i) _set_spin_silent(look_spin[i], double(look[i]));
  _set_spin_silent(move_force_spin, vget_double(data, QStringLiteral("Force"), 50.0));
  _set_spin_silent(move_speed_spin, vget_double(data, QStringLiteral("Speed"), 10.0));
  move_enabled_check->set_checked(vget_bool(data, QStringLiteral("Enabled"), true));
  move_own_dir_check->set_checked(vget_bool(data, QStringLiteral("UseOwnDirection"), false));
  move_rails_check->set_checked(vget_bool(data, QStringLiteral("FollowRails"), false));
  move_anti_gravity_check->set_checked(vget_bool(data, QStringLiteral("AntiGravity"), false));
  move_ignore_world_check->set_checked(vget_bool(data, QStringLiteral("IgnoreWorld"), false));
  move_align_check->set_checked(vget_bool(data, QStringLiteral("AlignToDirection"), false));
  physicsmove_section->setVisible(true);
}

void PropertiesPanel::show_weld_props(const QString& entity_id, const QVariantMap& data) {
  _begin_component_page(QStringLiteral("weld"), entity_id, data, QStringLiteral("Weld"));
  _set_weld_label(weld_c0_label, vget_string(data, QStringLiteral("C0")));
  _set_weld_label(weld_c1_label, vget_string(data, QStringLiteral("C1")));
  weld_section->setVisible(true);
}

void PropertiesPanel::show_value_props(const QString& entity_id, const QVariantMap& data) {
  _begin_component_page(QStringLiteral("value"), entity_id, data, QStringLiteral("Value"));
  _refresh_value_editors(data);
  value_section->setVisible(true);
}

void PropertiesPanel::show_lighting_props(double hour) {
  current_entity_id.clear();
  current_light_id.clear();
  entity_mode = false;
  _multi_active = false;
  _multi_ref_block = nullptr;
  object_section->setVisible(false);
  _set_transform_sections_visible(false);
  _hide_component_sections(QString());
  // The poll beneath goes on, and brings the block page back only when the
  // hub's selection changes.
  Connector* hub = _resolve_connector();
  engine::MeshNode* selected = hub ? hub->get_selected_block() : nullptr;
  _last_shown_id = selected ? selected->get_meta(QStringLiteral("id")).toString() : QString();
  _set_spin_silent(time_of_day_spin, std::isfinite(hour) ? std::clamp(hour, 0.0, 24.0) : 0.0);
  lighting_section->setVisible(true);
}

// ------------------------------------------------------------ writes

void PropertiesPanel::_apply_component_prop(const QString& kind, const QString& key, const QVariant& value) {
  const QString id = _current_id_of(kind);
  if (id.isEmpty()) return;
  _undoable(key, [&] {
    Connector* hub = _resolve_connector();
    if (hub) hub->update_component_property(id, key, value);
  });
  if (kind == QLatin1String("light") && builder.refresh_light_gizmo) builder.refresh_light_gizmo(current_light_id);
}

void PropertiesPanel::_on_light_type_selected(int index) {
  const QString type = index == 1 ? QStringLiteral("Spot") : QStringLiteral("Point");
  _update_light_rows(type);
  _apply_component_prop(QStringLiteral("light"), QStringLiteral("LightType"), type);
}

void PropertiesPanel::_update_light_rows(const QString& light_type) {
  const bool spot = light_type == QLatin1String("Spot");
  const bool point = light_type == QLatin1String("Point");
  if (light_angle_row) light_angle_row->setVisible(spot);
  for (QWidget* row : {light_facing_row.data(), light_rot_x_row.data(), light_rot_y_row.data()}) {
    if (row) row->setVisible(!point);
  }
}

void PropertiesPanel::_on_asset_submitted(const QString& kind) {
  QLineEdit* edit = kind == QLatin1String("sound") ? sound_asset_edit.data() : decal_asset_edit.data();
  const QString id = _current_id_of(kind);
  if (!edit || id.isEmpty()) return;
  const QString text = edit->text().trimmed();
  if (!text.isEmpty() && AssetLoader::parse_id(text) <= 0) {
    // The record keeps its reference, so the field shows it again.
    GameMain* gm = _game_main();
    set_text_silent(edit, gm ? vget_string(gm->get_entity(id), QStringLiteral("AssetId")) : QString());
    engine::print(QStringLiteral("⚠️ %1: AssetID must look like astid:123")
                      .arg(kind == QLatin1String("sound") ? QStringLiteral("Sound") : QStringLiteral("Decal")));
    return;
  }
  set_text_silent(edit, text);
  _apply_component_prop(kind, QStringLiteral("AssetId"), text);
}

void PropertiesPanel::_on_sound_preview() {
  Connector* hub = _resolve_connector();
  if (hub && !current_sound_id.isEmpty()) hub->sound_preview(current_sound_id);
}

void PropertiesPanel::_on_sound_stop() {
  Connector* hub = _resolve_connector();
  if (hub && !current_sound_id.isEmpty()) hub->sound_stop(current_sound_id);
}

void PropertiesPanel::_on_look_changed() {
  _apply_component_prop(QStringLiteral("physicsmove"), QStringLiteral("LookVector"),
                        QVariantMap{{"x", look_spin[0]->value()}, {"y", look_spin[1]->value()}, {"z", look_spin[2]->value()}});
}

// ------------------------------------------------------------ welds

void PropertiesPanel::_set_weld_label(QLabel* label, const QString& id) {
  if (!label) return;
  if (id.isEmpty()) {
    label->setText(QStringLiteral("—"));
    return;
  }
  GameMain* gm = _game_main();
  const QString name = gm ? gm->get_object_name(id) : QString();
  label->setText(name.isEmpty() ? id : name);
}

void PropertiesPanel::_on_weld_pick(const QString& field) {
  if (current_weld_id.isEmpty() || !builder.start_weld_pick) return;
  builder.start_weld_pick(current_weld_id, field);
}

void PropertiesPanel::apply_weld_pick(const QString& field, const QString& picked_id) {
  // The caller holds the undo step "weld" around this.
  Connector* hub = _resolve_connector();
  if (hub && !current_weld_id.isEmpty()) hub->update_component_property(current_weld_id, field, picked_id);
  _set_weld_label(field == QLatin1String("C0") ? weld_c0_label.data() : weld_c1_label.data(), picked_id);
}

// ------------------------------------------------------------ values

void PropertiesPanel::_refresh_value_editors(const QVariantMap& data) {
  const QString type = value_editor_type(data.value(QStringLiteral("ValueType"), QStringLiteral("Bool")));
  select_silent(value_type_option, index_or({"Bool", "Int", "String"}, type, 0));
  const QVariant value = data.value(QStringLiteral("Value"), false);
  value_bool_check->set_checked(value_as_bool(value));
  _set_spin_silent(value_int_spin, value_as_int(value));
  set_text_silent(value_string_edit, value_as_text(value));
  _set_value_editor_visible(type);
}

void PropertiesPanel::_set_value_editor_visible(const QString& type) {
  if (value_bool_row) value_bool_row->setVisible(type == QLatin1String("Bool"));
  if (value_int_row) value_int_row->setVisible(type == QLatin1String("Int"));
  if (value_string_row) value_string_row->setVisible(type == QLatin1String("String"));
}

void PropertiesPanel::_on_value_type_selected(int index) {
  if (current_value_id.isEmpty() || !value_type_option) return;
  _apply_component_prop(QStringLiteral("value"), QStringLiteral("ValueType"), value_type_option->itemText(index));
  GameMain* gm = _game_main();
  const QVariantMap data = gm ? gm->get_entity(current_value_id) : QVariantMap();
  if (!data.isEmpty()) _refresh_value_editors(data);
}

void PropertiesPanel::_on_value_written(const QVariant& value) {
  if (current_value_id.isEmpty()) return;
  _apply_component_prop(QStringLiteral("value"), QStringLiteral("Value"), value);
  GameMain* gm = _game_main();
  const QVariantMap data = gm ? gm->get_entity(current_value_id) : QVariantMap();
  if (!data.isEmpty()) _refresh_value_editors(data);
}

// ------------------------------------------------------------ lighting

void PropertiesPanel::_on_time_of_day_changed(double hour) {
  if (!_may_edit()) return;
  if (Connector* hub = _resolve_connector()) hub->set_time_of_day(hour);
}

// ------------------------------------------------------------ colour popups

void PropertiesPanel::_open_component_color_popup(const QString& which) {
  QPointer<QFrame>* popup = &light_color_popup;
  QString name = QStringLiteral("LightColorPalette");
  QPushButton* btn = light_color_btn;
  engine::Color start = _light_color_value;
  if (which == QLatin1String("text")) {
    popup = &text_color_popup;
    name = QStringLiteral("TextColorPalette");
    btn = text_color_btn;
    start = _text_color_value;
  } else if (which == QLatin1String("border")) {
    popup = &text_border_color_popup;
    name = QStringLiteral("TextBorderColorPalette");
    btn = text_border_color_btn;
    start = _text_border_color_value;
  }
  if (!*popup) *popup = _make_component_palette(name, which);
  auto* palette = static_cast<ColorPopup*>(popup->data());
  palette->start_with(start.to_qcolor());
  _color_session_open = true;
  _show_palette_popup(*popup, btn, palette->whole_size(QSize(280, 360)));
}

void PropertiesPanel::_on_component_color_changed(const QString& which, const engine::Color& color) {
  const engine::Color c(color.r, color.g, color.b, 1.0f);
  const bool light = which == QLatin1String("light");
  const QString kind = light ? QStringLiteral("light") : QStringLiteral("text");
  QString key = QStringLiteral("Color");
  if (light) {
    _light_color_value = c;
    _set_button_color(light_color_btn, c);
  } else if (which == QLatin1String("text")) {
    _text_color_value = c;
    _set_button_color(text_color_btn, c);
  } else {
    _text_border_color_value = c;
    _set_button_color(text_border_color_btn, c);
    key = QStringLiteral("BorderColor");
  }
  if (_current_id_of(kind).isEmpty() || !_may_edit()) return;
  // One picker session, one undo step, opened by its first change.
  if (_color_session_open && !_color_step_open && builder.push_undo) {
    builder.push_undo(QStringLiteral("color"));
    _color_step_open = true;
  }
  _apply_component_prop(kind, key, c.to_hex(false));
}
