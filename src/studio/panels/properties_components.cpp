// The component and lighting pages of the properties panel: showing an
// entity's record in its kind's section and writing each control's key
// through the hub, one undo step per field interaction.

#include "editor_model/game_main.h"
#include "engine/core/console.h"
#include "engine/core/variant_util.h"
#include "engine/math/color_text.h"
#include "shell/snap_check.h"
#include "studio/panels/component_page.h"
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

using T = ComponentFieldType;

const QString S_NAME = QStringLiteral("Name");
const QString S_TYPE = QStringLiteral("Type");
const QString S_PARENT = QStringLiteral("ParentId");

// Shows an index without the box's signal, so that filling a page is not taken for the user's
// choice and written back. An index of -1, for a text that was not found, shows the first item.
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

// Quiet for the same reason as select_silent(). The modified mark is left off, so it tells only of
// what the user types afterwards.
void set_text_silent(QLineEdit* edit, const QString& text) {
  if (!edit) return;
  const QSignalBlocker quiet(edit);
  edit->setText(text);
  edit->setModified(false);
}

// The choice of a stored font (letter case ignored, the old "ariel" kept as
// Arial), else the first.
int font_index(const QStringList& stored, const QString& font) {
  const QString f = font.toLower();
  if (f == QLatin1String("ariel")) return std::max(0, int(stored.indexOf(QStringLiteral("arial"))));
  return std::max(0, int(stored.indexOf(f)));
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
      // Each axis is read on its own and keeps up's part when missing, so {x: 1} gives (1, 1, 0).
      // The lower-case key wins when both are there.
      if (m.contains(lo)) out[i] = float(engine::to_double(m.value(lo), up[i]));
      else if (m.contains(hi)) out[i] = float(engine::to_double(m.value(hi), up[i]));
    }
    return out;
  }
  if (v.typeId() == QMetaType::QVariantList) {
    const QVariantList l = v.toList();
    // A list of any other length is not read in part; it gives up.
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
  // Every other name, an empty one included, is edited as a Bool.
  return QStringLiteral("Bool");
}

// Numbers and texts follow different rules: the number 2 is true because it is not zero, but the
// text "2" is false because only the four words below count.
bool value_as_bool(const QVariant& v) {
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  if (engine::is_number(v)) return v.toDouble() != 0.0;
  const QString s = v.toString().trimmed().toLower();
  return s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("yes") || s == QLatin1String("on");
}

// Gives a whole number for the Int editor, cut towards zero: 3.9 gives 3 and -3.9 gives -3. The
// text " 12 " gives 12, while "3.5" gives 0 because it does not parse as an integer. A Bool is
// kept out of the number branch and gives 0.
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

// ------------------------------------------------------------ page frame

ComponentPage* PropertiesPanel::component_page(const QString& type) {
  for (const auto& p : _component_pages) {
    if (p->kind->type == type) return p.get();
  }
  return nullptr;
}

ComponentEditor* PropertiesPanel::component_editor(const QString& type, const QString& key) {
  ComponentPage* page = component_page(type);
  return page ? page->editor(key) : nullptr;
}

// A hidden page also loses its entity id, except for kinds with a marker. The empty id is what
// stops _apply_component_prop() from writing to an entity that is no longer shown. With a null
// `keep`, every page is hidden.
void PropertiesPanel::_hide_component_sections(const ComponentPage* keep) {
  for (const auto& p : _component_pages) {
    if (p.get() == keep) continue;
    if (p->section) p->section->setVisible(false);
    // A kind marked in the view keeps its entity until the Lighting page.
    if (!p->kind->has_marker) p->current_id.clear();
  }
  if (lighting_section) lighting_section->setVisible(false);
}

void PropertiesPanel::_hide_component_sections() { _hide_component_sections(nullptr); }

// ------------------------------------------------------------ pages

void PropertiesPanel::show_component_props(const QString& entity_id, const QVariantMap& data) {
  // The page is looked up before any state changes, so a type without a page leaves the panel as
  // it was.
  ComponentPage* page = component_page(vget_string(data, S_TYPE));
  if (!page) return;
  current_entity_id = entity_id;
  // The page's controls write to this id, not to current_entity_id, so both are set together.
  page->current_id = entity_id;
  entity_mode = true;
  _multi_active = false;
  _multi_ref_block = nullptr;
  _hide_component_sections(page);
  const QString name = vget_string(data, S_NAME);
  name_edit->setReadOnly(false);
  _set_name_text(name.isEmpty() ? page->kind->type : name);
  parent_label->setText(_parent_name_for(vget_string(data, S_PARENT)));
  parent_pick_btn->setEnabled(true);
  object_section->setVisible(true);
  _hide_primary_row();
  _set_transform_sections_visible(false);
  for (ComponentEditor& ed : page->editors) _fill_component_editor(*page, ed, data);
  _update_component_rows(*page, data);
  // Shown last, once the values and the visible rows are those of this entity.
  page->section->setVisible(true);
}

void PropertiesPanel::_fill_component_editor(ComponentPage& page, ComponentEditor& ed, const QVariantMap& data) {
  const ComponentField& f = *ed.field;
  // A key missing from the record falls back to the field's `shown` value, here and in most cases
  // below.
  const QVariant v = data.value(f.key, f.shown);
  switch (f.type) {
    case T::Number:
    case T::Integer: _set_spin_silent(ed.spin(), vget_double(data, f.key, f.shown.toDouble())); break;
    case T::Flag: ed.check->set_checked(vget_bool(data, f.key, f.shown.toBool())); break;
    case T::Choice:
      // There are two fallbacks: a stored text that is not among the choices shows the default,
      // and a default that is not listed shows the first. With choices A, B, C and default B, a
      // stored "X" shows B.
      select_silent(ed.option, index_or(f.choices, vget_string(data, f.key), std::max(0, int(f.choices.indexOf(f.shown.toString())))));
      break;
    case T::Font: select_silent(ed.option, font_index(f.stored, vget_string(data, f.key, f.shown.toString()))); break;
    case T::Text: set_text_silent(ed.line, vget_string(data, f.key, f.shown.toString())); break;
    // Without a fallback value: an asset that is not set shows an empty field.
    case T::Asset: set_text_silent(ed.line, vget_string(data, f.key)); break;
    case T::Color:
      ed.color = engine::ColorText::parse(vget_string(data, f.key, f.shown.toString()));
      // The palette edits opaque colours only, so a stored alpha is dropped here as it is in
      // _on_component_color_changed().
      ed.color.a = 1.0f;
      _set_button_color(ed.button, ed.color);
      break;
    case T::Direction: {
      const engine::vec3 look = read_look(v);
      for (int i = 0; i < 3; ++i) _set_spin_silent(ed.spins[i], double(look[i]));
      break;
    }
    case T::Reference: _set_reference_label(ed.label, vget_string(data, f.key)); break;
    case T::Variant: _refresh_variant_editor(page, ed, data); break;
  }
}

// Shows or hides the rows that depend on another field's value. With only_key set, just the rows
// hanging on that key are touched, which lets _on_component_choice() pass a map holding that one
// key. Without it, the data must be the whole record, or the missing keys would count as their
// defaults.
void PropertiesPanel::_update_component_rows(ComponentPage& page, const QVariantMap& data, const QString& only_key) {
  for (ComponentEditor& ed : page.editors) {
    const ComponentField& f = *ed.field;
    if (f.when_key.isEmpty() || !ed.row() || (!only_key.isEmpty() && f.when_key != only_key)) continue;
    const ComponentField* by = page.kind->field(f.when_key);
    const QString value = vget_string(data, f.when_key, by ? by->shown.toString() : QString());
    // when_not turns the test round: with when_values {A}, the row shows only for A when it is
    // false, and for everything but A when it is true.
    const bool shown = f.when_values.contains(value) != f.when_not;
    for (QWidget* row : ed.rows) {
      if (row) row->setVisible(shown);
    }
  }
}

void PropertiesPanel::show_lighting_props(double hour) {
  current_entity_id.clear();
  // Cleared for every page, marked kinds included, since _hide_component_sections() leaves the ids
  // of those alone.
  for (const auto& p : _component_pages) p->current_id.clear();
  entity_mode = false;
  _multi_active = false;
  _multi_ref_block = nullptr;
  object_section->setVisible(false);
  _set_transform_sections_visible(false);
  _hide_component_sections();
  // The poll beneath goes on, and brings the block page back only when the
  // hub's selection changes.
  Connector* hub = _resolve_connector();
  engine::MeshNode* selected = hub ? hub->get_selected_block() : nullptr;
  _last_shown_id = selected ? selected->get_meta(QStringLiteral("id")).toString() : QString();
  // The finite test comes first because a NaN cannot be clamped; it shows as 0. The spin is set
  // silently, so opening the page does not write the time back to the hub.
  _set_spin_silent(time_of_day_spin, std::isfinite(hour) ? std::clamp(hour, 0.0, 24.0) : 0.0);
  lighting_section->setVisible(true);
}

// ------------------------------------------------------------ writes

void PropertiesPanel::_apply_component_prop(ComponentPage& page, const QString& key, const QVariant& value) {
  // A copy, so the write goes to the entity shown at the start even if the page's id changes
  // during the step.
  const QString id = page.current_id;
  const ComponentField* field = page.kind->field(key);
  // A page without an entity, or a key its kind does not describe, writes nothing and opens no
  // undo step.
  if (id.isEmpty() || !field) return;
  _undoable(key, [&] {
    if (Edits* edits = _edits()) edits->set_component_field(id, *field, value);
  });
  // Comes after the write, so the marker is refreshed once the new value has been handed over.
  if (page.kind->has_marker && builder.refresh_light_gizmo) builder.refresh_light_gizmo(page.current_id);
}

void PropertiesPanel::_on_component_choice(ComponentPage& page, const QString& key, int index) {
  ComponentEditor* ed = page.editor(key);
  if (!ed) return;
  const ComponentField& f = *ed->field;
  // A font is stored under another text than the one shown, so its index is looked up in `stored`.
  // An index out of range gives the first stored font, or an empty text for a plain choice.
  const QString value = f.type == T::Font ? f.stored.value(index, f.stored.value(0)) : f.choices.value(index);
  // Rows that hang on this choice follow it at once.
  _update_component_rows(page, QVariantMap{{key, value}}, key);
  _apply_component_prop(page, key, value);
  // A value typed by this choice shows what the model made of it.
  for (ComponentEditor& other : page.editors) {
    if (other.field->type == T::Variant && other.field->type_key == key) _reread_variant(page, other);
  }
}

void PropertiesPanel::_on_asset_submitted(ComponentPage& page, const QString& key) {
  ComponentEditor* ed = page.editor(key);
  if (!ed || !ed->line || page.current_id.isEmpty()) return;
  const QString text = ed->line->text().trimmed();
  // An empty text passes and clears the reference; anything else must parse to an id above 0.
  if (!text.isEmpty() && AssetLoader::parse_id(text) <= 0) {
    // The record keeps its reference, so the field shows it again.
    GameMain* gm = _game_main();
    set_text_silent(ed->line, gm ? vget_string(gm->get_entity(page.current_id), key) : QString());
    engine::print(QStringLiteral("⚠️ %1: AssetID must look like astid:123").arg(page.kind->type));
    return;
  }
  // Puts the trimmed text back, so the field shows exactly what is written.
  set_text_silent(ed->line, text);
  _apply_component_prop(page, key, text);
}

void PropertiesPanel::_on_direction_changed(ComponentPage& page, const QString& key) {
  ComponentEditor* ed = page.editor(key);
  if (!ed) return;
  // All three axes are written as one value even when one spin changed, with the lower-case keys
  // read_look() looks for first. The numbers go in as typed, without being scaled to unit length.
  _apply_component_prop(
      page, key, QVariantMap{{"x", ed->spins[0]->value()}, {"y", ed->spins[1]->value()}, {"z", ed->spins[2]->value()}});
}

// ------------------------------------------------------------ references

void PropertiesPanel::_set_reference_label(QLabel* label, const QString& id) {
  if (!label) return;
  if (id.isEmpty()) {
    label->setText(QStringLiteral("—"));
    return;
  }
  GameMain* gm = _game_main();
  const QString name = gm ? gm->get_object_name(id) : QString();
  // When no name is found the id itself is shown, so the reference does not look unset.
  label->setText(name.isEmpty() ? id : name);
}

void PropertiesPanel::apply_weld_pick(const QString& field, const QString& picked_id) {
  // The caller holds the undo step around this.
  for (const auto& p : _component_pages) {
    ComponentEditor* ed = p->editor(field);
    // The key alone may fit several pages. The first one that has it as a Reference and still
    // holds an entity takes the pick, which relies on hidden pages having had their ids cleared.
    if (!ed || ed->field->type != T::Reference || p->current_id.isEmpty()) continue;
    if (Edits* edits = _edits()) edits->set_component_field(p->current_id, *ed->field, picked_id);
    _set_reference_label(ed->label, picked_id);
    return;
  }
}

// ------------------------------------------------------------ values

void PropertiesPanel::_refresh_variant_editor(ComponentPage& page, ComponentEditor& ed, const QVariantMap& data) {
  const ComponentField& f = *ed.field;
  const QString type = value_editor_type(data.value(f.type_key, QStringLiteral("Bool")));
  // Brings the type's own box into line with the folded name: a stored "integer" is not among the
  // choices as it stands, but "Int" can be. This lasts only if that box was filled before this
  // editor.
  if (ComponentEditor* by = page.editor(f.type_key); by && by->option) select_silent(by->option, index_or(by->field->choices, type, 0));
  const QVariant value = data.value(f.key, f.shown);
  // All three editors take the value, though only the row of the current type is shown. The text
  // "yes" ticks the check, sets the number to 0 and stays "yes" in the line.
  ed.check->set_checked(value_as_bool(value));
  _set_spin_silent(ed.spin(), value_as_int(value));
  set_text_silent(ed.line, value_as_text(value));
  static const char* TYPES[3] = {"Bool", "Int", "String"};
  for (int i = 0; i < 3; ++i) {
    if (ed.rows[i]) ed.rows[i]->setVisible(type == QLatin1String(TYPES[i]));
  }
}

void PropertiesPanel::_reread_variant(ComponentPage& page, ComponentEditor& ed) {
  GameMain* gm = _game_main();
  const QVariantMap data = gm && !page.current_id.isEmpty() ? gm->get_entity(page.current_id) : QVariantMap();
  // With no model, no entity or an empty record, the editors keep what they show.
  if (!data.isEmpty()) _refresh_variant_editor(page, ed, data);
}

void PropertiesPanel::_on_variant_written(ComponentPage& page, const QString& key, const QVariant& value) {
  ComponentEditor* ed = page.editor(key);
  if (!ed || page.current_id.isEmpty()) return;
  _apply_component_prop(page, key, value);
  // Read back after the write, since the stored value may differ from the one typed; the controls
  // then show the stored one.
  _reread_variant(page, *ed);
}

// ------------------------------------------------------------ lighting

void PropertiesPanel::_on_time_of_day_changed(double hour) {
  // The time belongs to no entity, so it goes straight to the hub instead of through
  // _apply_component_prop().
  if (!_may_edit()) return;
  if (Connector* hub = _resolve_connector()) hub->set_time_of_day(hour);
}

// ------------------------------------------------------------ colour popups

void PropertiesPanel::_open_component_color_popup(ComponentPage& page, const QString& key) {
  ComponentEditor* ed = page.editor(key);
  if (!ed) return;
  // Made once for each editor and used again for later entities, so its colour has to be set anew
  // on every opening.
  if (!ed->popup) ed->popup = _make_component_palette(page, key);
  // The cast is unchecked, so a Color editor's popup must be a ColorPopup.
  auto* palette = static_cast<ColorPopup*>(ed->popup.data());
  // Comes before the popup is shown, because Cancel returns to the colour given here.
  palette->start_with(ed->color.to_qcolor());
  _color_session_open = true;
  _show_palette_popup(ed->popup, ed->button, palette->whole_size(QSize(280, 360)));
}

void PropertiesPanel::_on_component_color_changed(ComponentPage& page, const QString& key, const engine::Color& color) {
  ComponentEditor* ed = page.editor(key);
  if (!ed) return;
  const engine::Color c(color.r, color.g, color.b, 1.0f);
  ed->color = c;
  _set_button_color(ed->button, c);
  // Tested before the undo step is opened, so a change that may not be written leaves no empty
  // step behind.
  if (page.current_id.isEmpty() || !_may_edit()) return;
  // One picker session, one undo step, opened by its first change.
  _open_color_step();
  // Stored as hex text, which _fill_component_editor() parses when the entity is shown again.
  _apply_component_prop(page, key, c.to_hex(false));
}
