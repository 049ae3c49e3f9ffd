/*
 * Builds the properties panel, fills it from the selection and turns input in its fields into
 * undoable edits. A field handler converts the shown number to the stored unit and runs
 * _apply_field inside _undoable, which writes to the selection's targets through Edits. In the
 * other direction, change signals raise _stale or _selection_moved and process acts on them later,
 * while moving signals refresh the transform fields at once. entity_mode, _multi_active and
 * _last_shown_id together say which page is up, so code that switches pages has to keep them in
 * agreement. init must run first, because the page methods use the widgets it builds.
 */
#include "studio/panels/properties_panel.h"

#include "studio/panels/color_popup.h"

#include "editor_model/game_main.h"
#include "engine/scene/mesh_node.h"
#include "shell/settings.h"
#include "shell/snap_check.h"
#include "shell/stylesheet.h"
#include "shell/themed_sheet.h"
#include "shell/ui_scale.h"
#include "shell/units.h"
#include "studio/edit/edit_step.h"
#include "studio/panels/number_field.h"
#include "studio/viewport/connector.h"
#include "world/block_keys.h"
#include "world/materials.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QCoreApplication>
#include <QSet>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using engine::MeshNode;

namespace {

// What the field would hold after setValue: it keeps its own decimals and
// range, so a raw value that differs only below them is no change to show.
double as_field_holds(const QDoubleSpinBox* spin, double value) {
  // With 2 decimals, 1.23456 is scaled to 123.456, rounded to 123 and scaled back to 1.23; the
  // result is then held to the field's range.
  const double scale = std::pow(10.0, spin->decimals());
  return std::clamp(std::round(value * scale) / scale, spin->minimum(), spin->maximum());
}

// These limits and steps apply to the number in the field, which is in the length unit on show and
// not necessarily metres. LENGTH_STEP also serves as the lower bound of the size fields.
constexpr double POS_LIMIT = 1000000000.0;
constexpr double LENGTH_STEP = 0.0001;
// This is a floor: _build_ui widens the caption column when the word Transparency needs more room
// in the current font.
constexpr int CAPTION_MIN_W = 92;
// Controls may be narrower than their contents (a number field's range, the
// longest material name) so that the column fits the panel's width.
constexpr int CONTROL_MIN_W = 48;

// Blocks keep rotation in radians and the fields show degrees, so 90 in a field is about 1.5708 in
// the block.
double to_degrees(double rad) { return rad * 180.0 / M_PI; }
double to_radians(double deg) { return deg * M_PI / 180.0; }

// The fallback applies only when the key is missing; a stored false wins over a fallback of true.
// Callers choose the fallback per key, true for anchored and false for locked.
bool meta_bool(const MeshNode* block, const QString& key, bool fallback) {
  const QVariant v = block->get_meta(key);
  return v.isValid() ? v.toBool() : fallback;
}

// A baked sculpture's mesh is as large as its operands made it, at scale one;
// every other block's unit mesh is one metre across.
engine::vec3 unit_extent(const MeshNode* block) {
  // The order of the tests matters: block and mesh are checked for null before they are used.
  // Whatever has no usable sculpture mesh, a null block included, counts as one metre on each
  // axis.
  if (!block || block->get_meta(BlockKeys::TYPE).toString() != QLatin1String("Sculpture") || !block->mesh() ||
      block->mesh()->surface_count() == 0)
    return engine::vec3(1.0f);
  // The floor keeps a flat mesh from giving an extent of zero, which _on_size_changed would then
  // divide by.
  return glm::max(block->mesh()->aabb().size, engine::vec3(1e-4f));
}

// A sculpture whose mesh is 4 m wide at scale 0.5 shows a width of 2 m; for other blocks the scale
// is the size. The block must not be null. _on_size_changed does the reverse.
engine::vec3 shown_size(const MeshNode* block) { return block->scale() * unit_extent(block); }

}  // namespace

PropertiesPanel::PropertiesPanel() { set_name(QStringLiteral("PropertiesPanel")); }

PropertiesPanel::~PropertiesPanel() {
  // The popups are created without a parent, so no widget tree frees them and the panel has to. A
  // popup that is already gone reads as null here and is skipped.
  if (color_popup) color_popup->deleteLater();
  for (const auto& page : _component_pages) {
    for (const ComponentEditor& ed : page->editors) {
      if (ed.popup) ed.popup->deleteLater();
    }
  }
}

void PropertiesPanel::init(const Builder& b, QWidget* parent) {
  // The order matters: building and listening both use the callbacks in builder, and
  // clear_selection_ui writes to widgets that _build_ui has just made.
  builder = b;
  set_process(true);
  _build_ui(parent);
  clear_selection_ui();
  _listen();
}

// ------------------------------------------------------------ building

void PropertiesPanel::_build_ui(QWidget* parent) {
  scroll = new QScrollArea(parent);
  scroll->setObjectName(QStringLiteral("PropertiesScroll"));
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFrameShape(QFrame::NoFrame);
  // The panel's own dark background shows through.
  scroll->setStyleSheet(QStringLiteral("#PropertiesScroll, #PropertiesScroll > QWidget, #PropertiesColumn "
                                       "{ background: transparent; border: none; }"));
  if (parent) {
    // A parent that already has a layout of another kind gives a null box; the scroll area is then
    // just a child of the parent and is not laid out by it.
    auto* box = parent->layout() ? qobject_cast<QVBoxLayout*>(parent->layout()) : new QVBoxLayout(parent);
    if (box) {
      box->setContentsMargins(0, 0, 0, 0);
      box->addWidget(scroll);
    }
  }
  // The column is made without a parent because setWidget hands it to the scroll area, which then
  // owns it. It has to exist before the titles and rows, which use it as their parent.
  column = new QWidget();
  column->setObjectName(QStringLiteral("PropertiesColumn"));
  themed_sheet::set(column, [] { return QStringLiteral("QLabel { color: %1; }").arg(Stylesheet::css(Stylesheet::LABEL_COLOR)); });
  // Set before the first row is made, since _make_row fixes each caption to this width. A measured
  // width of 70 gives 78 and falls back to 92; a measured 100 gives 108.
  _caption_w = std::max(CAPTION_MIN_W, column->fontMetrics().horizontalAdvance(QStringLiteral("Transparency")) + 8);
  _column_box = new QVBoxLayout(column);
  _column_box->setContentsMargins(4, 4, 4, 4);
  _column_box->setSpacing(3);
  scroll->setWidget(column);

  // Object section
  object_section = new QWidget(column);
  auto* obj_box = new QVBoxLayout(object_section);
  obj_box->setContentsMargins(0, 0, 0, 0);
  obj_box->setSpacing(3);
  obj_box->addWidget(_make_section_title(QStringLiteral("Object")));
  name_edit = new QLineEdit(object_section);
  name_edit->setProperty(RENAME_FIELD_FLAG, true);
  name_edit->setMinimumWidth(CONTROL_MIN_W);
  themed_sheet::set(name_edit, [] {
    return Stylesheet::line_edit_normal().rule(QStringLiteral("QLineEdit"), false) +
           Stylesheet::line_edit_focus().rule(QStringLiteral("QLineEdit:focus"), false) +
           QStringLiteral("QLineEdit { color: %1; }").arg(Stylesheet::css(Stylesheet::BUTTON_TEXT));
  });
  // Names come from project files: shown and edited as plain text only.
  connect(name_edit, &QLineEdit::returnPressed, this, [this] { _on_name_submitted(name_edit->text()); });
  obj_box->addWidget(_make_row(object_section, QStringLiteral("Name"), name_edit));

  // Builds a row with a name label and a Pick button and stores both in the pointers passed by
  // reference. The reference captures are fine only because the lambda is used within _build_ui.
  auto make_ref = [&](const QString& caption, QPointer<QLabel>& label, QPointer<QPushButton>& btn) {
    auto* holder = new QWidget(object_section);
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    label = new QLabel(QStringLiteral("—"), holder);
    // Names are the user's own text, so one that contains markup shows as it was typed.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: rgb(140, 140, 140);"));
    btn = new QPushButton(QStringLiteral("Pick"), holder);
    themed_sheet::set(btn, [] {
      return Stylesheet::button_normal().rule(QStringLiteral("QPushButton"), false) +
             Stylesheet::button_hover().rule(QStringLiteral("QPushButton:hover"), false) +
             Stylesheet::button_pressed().rule(QStringLiteral("QPushButton:pressed"), false) +
             QStringLiteral("QPushButton { color: %1; } QPushButton:disabled { color: %2; }")
                 .arg(Stylesheet::css(Stylesheet::BUTTON_TEXT), QStringLiteral("rgb(110, 110, 110)"));
    });
    btn->setFocusPolicy(Qt::NoFocus);
    // A long name shrinks; the button keeps its room at any panel width.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    btn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    h->addWidget(label, 1);
    h->addWidget(btn);
    return _make_row(object_section, caption, holder);
  };
  obj_box->addWidget(make_ref(QStringLiteral("Parent"), parent_label, parent_pick_btn));
  // This row is kept in a member because it is shown for models and groups alone, while the Parent
  // row stays with its section.
  primary_row = make_ref(QStringLiteral("PrimaryPart"), primary_label, primary_pick_btn);
  obj_box->addWidget(primary_row);
  connect(parent_pick_btn, &QPushButton::clicked, this, [this] { _on_pick_parent(); });
  connect(primary_pick_btn, &QPushButton::clicked, this, [this] { _on_pick_primary(); });
  _column_box->addWidget(object_section);

  // Appearance
  _add_block_row(_make_section_title(QStringLiteral("Appearance")));
  color_btn = new QPushButton(column);
  color_btn->setObjectName(QStringLiteral("ColorSwatch"));
  color_btn->setFocusPolicy(Qt::NoFocus);
  color_btn->setFixedHeight(22);
  connect(color_btn, &QPushButton::clicked, this, [this] { _open_color_popup(); });
  _add_block_row(_make_row(column, QStringLiteral("Color"), color_btn));
  transparency_spin = _make_prop_spin(column, QStringLiteral("Transparency"), 0.0, 1.0, 0.05,
                                      [this](double v) { _on_transparency_changed(v); });
  material_option = new QComboBox(column);
  material_option->addItems(Materials::LIST);
  _style_option_button(material_option);
  connect(material_option, qOverload<int>(&QComboBox::activated), this, [this](int i) { _on_material_selected(i); });
  _add_block_row(_make_row(column, QStringLiteral("Material"), material_option));

  // Behaviour
  _add_block_row(_make_section_title(QStringLiteral("Behaviour")));
  anchored_check = _make_check_row(column, QStringLiteral("Anchored"));
  connect(anchored_check, &SnapCheck::toggled, this, [this](bool on) { _on_anchored_toggled(on); });
  can_collide_check = _make_check_row(column, QStringLiteral("Can Collide"));
  connect(can_collide_check, &SnapCheck::toggled, this,
          [this](bool on) { _on_check_toggled(BlockRecord::CanCollide, on); });
  locked_check = _make_check_row(column, QStringLiteral("Locked"));
  // The starting value is set before the handler is connected, so it cannot reach an edit.
  locked_check->set_checked(false);
  connect(locked_check, &SnapCheck::toggled, this, [this](bool on) { _on_check_toggled(BlockRecord::Locked, on); });
  single_color_check = _make_check_row(column, QStringLiteral("Use Single Color"));
  single_color_check->set_checked(false);
  // The row (caption and switch) comes and goes as one.
  single_color_row = single_color_check->parentWidget()->parentWidget();
  single_color_row->setToolTip(QStringLiteral("When enabled, sculpture uses its own material/color. When disabled, "
                                              "operand and negate cut colors remain visible."));
  connect(single_color_check, &SnapCheck::toggled, this,
          [this](bool on) { _on_sculpture_use_single_color_toggled(on); });

  // Position, Size, Rotation
  static const char* AXES[3] = {"X", "Y", "Z"};
  // Each handler captures its own axis index by value; the _on_ methods add it to the first field
  // of their group to find the field to write.
  _add_block_row(_make_section_title(QStringLiteral("Position")));
  for (int i = 0; i < 3; ++i)
    pos_spin[i] = _make_axis_row(column, QString::fromLatin1(AXES[i]), [this, i](double v) { _on_pos_changed(i, v); },
                                 -POS_LIMIT, POS_LIMIT, LENGTH_STEP, 0.5);
  _add_block_row(_make_section_title(QStringLiteral("Size")));
  for (int i = 0; i < 3; ++i)
    size_spin[i] = _make_axis_row(column, QString::fromLatin1(AXES[i]), [this, i](double v) { _on_size_changed(i, v); },
                                  LENGTH_STEP, POS_LIMIT, LENGTH_STEP, 0.05);
  // The last argument turns the length suffix off, so unit changes leave these fields alone. The
  // arrows turn by 15 degrees, while value_step stays at 0.01.
  _add_block_row(_make_section_title(QStringLiteral("Rotation")));
  for (int i = 0; i < 3; ++i)
    rot_spin[i] = _make_axis_row(column, QString::fromLatin1(AXES[i]), [this, i](double v) { _on_rot_changed(i, v); },
                                 -360.0, 360.0, 0.01, 15.0, false);
  // This comes after the Object section because the component builders copy their looks from
  // name_edit, parent_label and parent_pick_btn. The stretch has to be added last so that spare
  // height gathers below the rows.
  _build_component_sections();
  _column_box->addStretch(1);

  _make_color_popup();
}

void PropertiesPanel::_make_color_popup() {
  // Made once and reused; made again only when something freed it.
  auto* popup = new ColorPopup(QStringLiteral("ColorPalette"),
                               [this](const QColor& c) { _on_color_changed(engine::Color::from_qcolor(c)); });
  // The popup and its picker are stored as a pair; _open_color_popup makes a new pair if either
  // has gone.
  color_popup = popup;
  color_picker = popup->picker();
  // The filter lets eventFilter see the popup hide, which is the usual end of a color session; the
  // destroyed signal covers a popup that is freed instead.
  color_popup->installEventFilter(this);
  connect(color_popup, &QObject::destroyed, this, [this] { _end_color_session(); });
}

QWidget* PropertiesPanel::_make_row(QWidget* parent, const QString& caption, QWidget* control) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(4);
  auto* label = new QLabel(caption, row);
  label->setFixedWidth(_caption_w);
  label->setWordWrap(true);
  h->addWidget(label);
  // The control changes parent here, whatever it was created under. Code that needs the row later
  // relies on this and asks the control for its parent widget.
  control->setParent(row);
  h->addWidget(control, 1);
  return row;
}

// A row added to _column_box without this list would stay visible on entity pages, since
// _set_transform_sections_visible walks the list and not the layout.
void PropertiesPanel::_add_block_row(QWidget* row) {
  _column_box->addWidget(row);
  block_page_rows.append(row);
}

QLabel* PropertiesPanel::_make_section_title(const QString& text) {
  auto* title = new QLabel(text, column);
  // Clicks on a title pass to the widget beneath it.
  title->setAttribute(Qt::WA_TransparentForMouseEvents);
  title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 11px; color: rgb(170, 170, 170);"));
  return title;
}

// Builds a number row for one axis and lists it as part of the block page. With show_suffix the
// field follows the length unit, and _set_length_suffixes later updates such fields when the unit
// changes.
QDoubleSpinBox* PropertiesPanel::_make_axis_row(QWidget* parent, const QString& axis,
                                                std::function<void(double)> on_changed, double min, double max,
                                                double step, double arrow_step, bool show_suffix) {
  auto* spin = new NumberField(parent);
  spin->setRange(min, max);
  // The arrows use arrow_step when it is positive and step otherwise. A position field thus moves
  // by 0.5 per click, while its value_step property still records 0.0001.
  spin->setSingleStep(arrow_step > 0 ? arrow_step : step);
  spin->setProperty("value_step", step);
  spin->setProperty("length_field", show_suffix);
  if (show_suffix) {
    spin->setSuffix(Units::suffix());
    spin->setDecimals(Units::field_decimals());
  }
  _style_spin(spin);
  // Connected after the range, suffix and decimals are set, because each of these can change the
  // value and emit valueChanged.
  connect(spin, &QDoubleSpinBox::valueChanged, this, std::move(on_changed));
  _add_block_row(_make_row(parent, axis, spin));
  return spin;
}

QDoubleSpinBox* PropertiesPanel::_make_prop_spin(QWidget* parent, const QString& caption, double min, double max,
                                                 double step, std::function<void(double)> on_changed) {
  auto* spin = new NumberField(parent);
  spin->setRange(min, max);
  spin->setSingleStep(step);
  _style_spin(spin);
  connect(spin, &QDoubleSpinBox::valueChanged, this, std::move(on_changed));
  _add_block_row(_make_row(parent, caption, spin));
  return spin;
}

SnapCheck* PropertiesPanel::_make_check_row(QWidget* parent, const QString& caption) {
  // The switch sits in a holder and the holder in the row, so the row is two parents up from the
  // switch; _build_ui counts on this depth when it looks up single_color_row.
  auto* holder = new QWidget(parent);
  auto* h = new QHBoxLayout(holder);
  h->setContentsMargins(0, 0, 0, 0);
  auto* check = new SnapCheck(holder);
  h->addWidget(check);
  h->addStretch(1);
  QWidget* row = _make_row(parent, caption, holder);
  _add_block_row(row);
  return check;
}

void PropertiesPanel::_style_spin(QDoubleSpinBox* spin) {
  // Typed numbers count once committed (Enter or leaving the field); arrows at once.
  spin->setKeyboardTracking(false);
  spin->setMinimumWidth(CONTROL_MIN_W);
  // The filter is what keeps the wheel from changing the value; a spin box that skips this method
  // would step when the user scrolls over it.
  spin->installEventFilter(this);
  themed_sheet::set(spin, [] {
    return Stylesheet::line_edit_normal().rule(QStringLiteral("QDoubleSpinBox"), false) +
           Stylesheet::line_edit_focus().rule(QStringLiteral("QDoubleSpinBox:focus"), false) +
           QStringLiteral("QDoubleSpinBox { color: %1; }").arg(Stylesheet::css(Stylesheet::BUTTON_TEXT));
  });
  if (QLineEdit* edit = spin->findChild<QLineEdit*>()) {
    edit->setCursorMoveStyle(Qt::LogicalMoveStyle);
    // Enter also gives up the focus. That matters beyond looks: _refresh_stale and the live
    // transform updates hold back while a field has it.
    connect(edit, &QLineEdit::returnPressed, spin, [spin] { spin->clearFocus(); });
  }
}

void PropertiesPanel::_style_option_button(QComboBox* option) {
  option->setMinimumWidth(CONTROL_MIN_W);
  // With this policy the longest item no longer decides the width, so a long material name cannot
  // push the column wider than the panel.
  option->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  option->installEventFilter(this);
  themed_sheet::set(option, [] {
    return Stylesheet::button_normal().rule(QStringLiteral("QComboBox"), false) +
           Stylesheet::button_hover().rule(QStringLiteral("QComboBox:hover"), false) +
           Stylesheet::popup_menu_style().rule(QStringLiteral("QComboBox QAbstractItemView"), false) +
           QStringLiteral("QComboBox, QComboBox QAbstractItemView { color: %1; }")
               .arg(Stylesheet::css(Stylesheet::POPUP_TEXT_COLOR));
  });
}

void PropertiesPanel::_set_button_color(QPushButton* button, const engine::Color& c) {
  if (!button) return;
  const QColor base = c.to_qcolor();
  // Hover is 15% of the way to white and pressed 15% of the way to black: a channel at 0.5 becomes
  // 0.575 and 0.425. name() writes no alpha, so the swatch is opaque.
  const engine::Color hover = c.lerp(engine::Color(1, 1, 1), 0.15f);
  const engine::Color pressed = c.lerp(engine::Color(0, 0, 0), 0.15f);
  button->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; border: 1px solid rgb(30, 30, 30); border-radius: 0px; }"
                     "QPushButton:hover { background: %2; } QPushButton:pressed { background: %3; }")
          .arg(base.name(), hover.to_qcolor().name(), pressed.to_qcolor().name()));
}

// ------------------------------------------------------------ shared operations

Connector* PropertiesPanel::_resolve_connector() {
  // Looks in the cached pointer first, then in connector_ref and last in find_connector, and
  // caches what it finds. A cached connector that has been destroyed reads as null, so the search
  // starts again. The result can be null and callers have to test it.
  if (connector) return connector.data();
  if (builder.connector_ref) {
    if (Connector* c = builder.connector_ref()) {
      connector = c;
      return c;
    }
  }
  if (builder.find_connector) {
    connector = builder.find_connector();
    return connector.data();
  }
  return nullptr;
}

GameMain* PropertiesPanel::_game_main() { return builder.get_game_main ? builder.get_game_main() : nullptr; }

// Falls back to World in three cases: an empty parent id, no GameMain to ask, and an id that has
// no name.
QString PropertiesPanel::_parent_name_for(const QString& parent_id) {
  const QString world = QStringLiteral("World");
  if (parent_id.isEmpty()) return world;
  Connector* hub = _resolve_connector();
  GameMain* gm = hub ? hub->get_game_main() : nullptr;
  if (!gm) return world;
  const QString name = gm->get_object_name(parent_id);
  return name.isEmpty() ? world : name;
}

// single_color_row is hidden here but not shown, since it belongs to sculptures alone.
// _fill_block_fields decides whether it appears, so it has to run after this call.
void PropertiesPanel::_set_transform_sections_visible(bool visible) {
  for (const QPointer<QWidget>& row : block_page_rows)
    if (row && row != single_color_row) row->setVisible(visible);
  if (single_color_row && !visible) single_color_row->setVisible(false);
}

void PropertiesPanel::_hide_primary_row() {
  if (primary_row) primary_row->setVisible(false);
}

void PropertiesPanel::_update_primary_row(const QVariantMap& data) {
  const QString type = data.value(QStringLiteral("Type")).toString();
  // The row is for models and groups; data without a Type, such as an empty map, hides it too.
  if (type != QLatin1String("Model") && type != QLatin1String("Group")) {
    _hide_primary_row();
    return;
  }
  const QString primary = data.value(QStringLiteral("PrimaryPart")).toString();
  QString text = QStringLiteral("—  (model center)");
  if (!primary.isEmpty()) {
    Connector* hub = _resolve_connector();
    GameMain* gm = hub ? hub->get_game_main() : nullptr;
    const QString name = gm ? gm->get_object_name(primary) : QString();
    // An id whose name cannot be found is shown as it is, so the user still sees that a primary
    // part is set.
    text = name.isEmpty() ? primary : name;
  }
  primary_label->setText(text);
  primary_row->setVisible(true);
}

// ------------------------------------------------------------ pages

void PropertiesPanel::show_block_props(MeshNode* block) {
  // The multi-selection state is dropped before the page is filled, because _on_edit and
  // _shown_block would otherwise go on following the old reference block. A null block ends in
  // _populate emptying the page.
  _multi_active = false;
  _multi_ref_block = nullptr;
  const QString id = block ? block->get_meta(BlockKeys::ID).toString() : QString();
  if (!id.isEmpty()) _last_shown_id = id;
  entity_mode = false;
  current_entity_id.clear();
  _hide_component_sections();
  _hide_primary_row();
  _populate(block);
}

// An entity page is the Object section alone. entity_mode makes process leave the page to its
// caller instead of following the block selection, and _on_edit then watches for the removal of
// current_entity_id.
void PropertiesPanel::show_entity_props(const QString& entity_id, const QString& name, const QString& parent_name) {
  current_entity_id = entity_id;
  entity_mode = true;
  _multi_active = false;
  // The field may still be read-only from a multi-selection page, which also disabled the Pick
  // button.
  name_edit->setReadOnly(false);
  _set_name_text(name);
  parent_pick_btn->setEnabled(true);
  parent_label->setText(parent_name.isEmpty() ? QStringLiteral("World") : parent_name);
  object_section->setVisible(true);
  _hide_component_sections();
  _set_transform_sections_visible(false);
  Connector* hub = _resolve_connector();
  GameMain* gm = hub ? hub->get_game_main() : nullptr;
  if (gm)
    _update_primary_row(gm->get_entity(entity_id));
  else
    _hide_primary_row();
}

void PropertiesPanel::clear_selection_ui() {
  entity_mode = false;
  current_entity_id.clear();
  _last_shown_id.clear();
  // A null block sends _populate to _reset_values, which also clears the multi-selection state, so
  // that need not be done here.
  _populate(nullptr);
}

void PropertiesPanel::refresh_current() {
  Connector* hub = _resolve_connector();
  MeshNode* block = hub ? hub->get_selected_block() : nullptr;
  // With no selected block the page is left as it stands rather than emptied.
  if (!block) return;
  _last_shown_id = block->get_meta(BlockKeys::ID).toString();
  _populate(block);
}

void PropertiesPanel::_set_multi_mode(int count) {
  // The ids come from the connector but the count from the caller, so the page can still say how
  // many objects are selected when the ids do not resolve to blocks.
  Connector* hub = _resolve_connector();
  _enter_multi(hub ? QStringList(hub->get_multi_selection()) : QStringList(), count);
}

// Turns selected ids into blocks and leaves entities out. The ids b1, E:5 and b2 give two blocks.
// If b2 matches no block the result is empty, not b1 alone, so a page is not built on part of the
// selection.
QList<MeshNode*> PropertiesPanel::_resolve_multi_blocks(const QStringList& ids) {
  QList<MeshNode*> out;
  Connector* hub = _resolve_connector();
  if (!hub) return out;
  QSet<QString> entity_ids;
  if (GameMain* gm = hub->get_game_main())
    for (const QVariant& e : gm->get_entities()) entity_ids.insert(e.toMap().value(QStringLiteral("id")).toString());
  // The blocks are indexed once, so each selected id is a hash lookup and not another walk over
  // the scene.
  QHash<QString, MeshNode*> by_id;
  for (const GameMain::BlockRef& ref : hub->get_blocks())
    if (ref) by_id.insert(ref->get_meta(BlockKeys::ID).toString(), ref.data());
  for (const QString& id : ids) {
    if (id.isEmpty() || id.startsWith(QLatin1String("E:")) || entity_ids.contains(id)) continue;
    MeshNode* block = by_id.value(id);
    if (!block) return {};
    out.append(block);
  }
  return out;
}

void PropertiesPanel::_set_multi_mode(const QStringList& ids) { _enter_multi(ids, int(ids.size())); }

// Chooses between three pages. Two or more blocks get the block page, filled from the first;
// failing that, a count above 1 gets a page with just the number of objects; otherwise the
// single-block page returns. One block and one model make a count of 2 but only one block, so they
// get the second page.
void PropertiesPanel::_enter_multi(const QStringList& ids, int count) {
  const QList<MeshNode*> blocks = _resolve_multi_blocks(ids);
  if (blocks.size() > 1) {
    _multi_active = true;
    _multi_ref_block = blocks.first();
    entity_mode = false;
    current_entity_id.clear();
    _hide_component_sections();
    _hide_primary_row();
    _set_transform_sections_visible(true);
    _set_enabled(true);
    _fill_block_fields(blocks.first());
    // With the id cleared, the next single selection differs from it and _follow_selection fills
    // the page again. Until then _multi_ref_block says which block is shown.
    _last_shown_id.clear();
    object_section->setVisible(true);
    _set_name_text(QStringLiteral("%1 blocks selected").arg(blocks.size()));
    name_edit->setReadOnly(true);
    parent_label->setText(QString());
    parent_pick_btn->setEnabled(false);
    return;
  }
  _multi_active = false;
  _multi_ref_block = nullptr;
  if (count > 1) {
    // Entity mode with an empty id marks a page that stands for no single object: process does not
    // follow the selection on it, and _refresh_stale finds no entity to look up.
    entity_mode = true;
    current_entity_id.clear();
    _hide_component_sections();
    _set_transform_sections_visible(false);
    object_section->setVisible(true);
    _hide_primary_row();
    _set_name_text(QStringLiteral("%1 objects selected").arg(count));
    name_edit->setReadOnly(true);
    parent_label->setText(QString());
    parent_pick_btn->setEnabled(false);
    return;
  }
  entity_mode = false;
  // Hidden for now; _populate shows the section again if refresh_current finds a selected block.
  object_section->setVisible(false);
  name_edit->setReadOnly(false);
  parent_pick_btn->setEnabled(true);
  _set_transform_sections_visible(true);
  refresh_current();
}

// ------------------------------------------------------------ filling

void PropertiesPanel::_populate(MeshNode* block) {
  GameMain* gm = _game_main();
  // Without a GameMain there is nobody to ask, so a block that is not null counts as alive.
  const bool alive = block && (!gm || gm->is_alive(block));
  // A dead or null block empties the page: sections are hidden, values go back to neutral ones and
  // the fields refuse input, so no value of the old block stays behind.
  if (!alive) {
    object_section->setVisible(false);
    _hide_component_sections();
    _set_transform_sections_visible(false);
    _reset_values();
    _set_enabled(false);
    return;
  }
  _set_enabled(true);
  entity_mode = false;
  // This has to come before _fill_block_fields, which then settles the visibility of the single
  // color row by block type.
  _set_transform_sections_visible(true);
  object_section->setVisible(true);
  name_edit->setReadOnly(false);
  _set_name_text(block->get_meta(BlockKeys::NAME).toString());
  const QString parent_id = block->get_meta(BlockKeys::PARENT_ID).toString();
  QString parent_name = parent_id.isEmpty() || !gm ? QString() : gm->get_object_name(parent_id);
  parent_label->setText(parent_name.isEmpty() ? QStringLiteral("World") : parent_name);
  parent_pick_btn->setEnabled(true);
  _fill_block_fields(block);
}

void PropertiesPanel::_fill_block_fields(MeshNode* block) {
  // Suffix and decimals come first because the decimals decide how the lengths set below are
  // rounded.
  _set_length_suffixes();
  const QVariant color_meta = block->get_meta(BlockKeys::COLOR);
  // Text that is not a color shows as white, and the alpha is forced to 1 because transparency has
  // a field of its own.
  _current_color = engine::Color::from_hex_or(color_meta.toString(), engine::Color(1, 1, 1));
  _current_color.a = 1.0f;
  _set_button_color(color_btn, _current_color);
  _set_spin_silent(transparency_spin, block->get_meta(BlockKeys::TRANSPARENCY, 0.0).toDouble());
  {
    const QSignalBlocker quiet(material_option);
    const int index = Materials::LIST.indexOf(block->get_meta(BlockKeys::MATERIAL).toString());
    material_option->setCurrentIndex(index < 0 ? 0 : index);
  }
  // The fallbacks are what a block without the key shows: anchored and colliding, but neither
  // locked nor single-colored.
  anchored_check->set_checked(meta_bool(block, BlockKeys::ANCHORED, true));
  can_collide_check->set_checked(meta_bool(block, BlockKeys::CAN_COLLIDE, true));
  locked_check->set_checked(meta_bool(block, BlockKeys::LOCKED, false));
  single_color_check->set_checked(meta_bool(block, BlockKeys::SCULPTURE_USE_SINGLE_COLOR, false));
  single_color_row->setVisible(block->get_meta(BlockKeys::TYPE).toString() == QLatin1String("Sculpture"));
  const engine::vec3 p = block->position(), s = shown_size(block), r = block->rotation();
  for (int i = 0; i < 3; ++i) {
    // The block's lengths are in metres and its rotation in radians, so each value is converted on
    // the way in; the _on_ handlers convert back.
    _set_spin_silent(pos_spin[i], Units::from_meters(double(p[i])));
    _set_spin_silent(size_spin[i], Units::from_meters(double(s[i])));
    _set_spin_silent(rot_spin[i], to_degrees(double(r[i])));
  }
}

void PropertiesPanel::_reset_values() {
  _multi_active = false;
  _multi_ref_block = nullptr;
  _hide_component_sections();
  _current_color = engine::Color(0.5f, 0.5f, 0.5f);
  _set_button_color(color_btn, _current_color);
  _set_spin_silent(transparency_spin, 0.0);
  for (int i = 0; i < 3; ++i) {
    _set_spin_silent(pos_spin[i], 0.0);
    // The neutral size is one metre expressed in the length unit on show, so the number differs
    // from unit to unit.
    _set_spin_silent(size_spin[i], Units::from_meters(1.0));
    _set_spin_silent(rot_spin[i], 0.0);
  }
  const QSignalBlocker quiet(material_option);
  material_option->setCurrentIndex(0);
}

// The number fields become read-only, not disabled, while the swatch and the material list are
// disabled outright.
void PropertiesPanel::_set_enabled(bool enabled) {
  color_btn->setEnabled(enabled);
  material_option->setEnabled(enabled);
  transparency_spin->setReadOnly(!enabled);
  for (int i = 0; i < 3; ++i)
    for (QDoubleSpinBox* spin : {pos_spin[i].data(), size_spin[i].data(), rot_spin[i].data()}) spin->setReadOnly(!enabled);
}

void PropertiesPanel::_set_name_text(const QString& text) {
  name_edit->setText(text);
  // Show the start of a long name, not its end.
  name_edit->setCursorPosition(0);
}

void PropertiesPanel::_set_spin_silent(QDoubleSpinBox* spin, double value) {
  if (!spin) return;
  // Without the blocker the change would come back through the handler as a user edit. It would
  // also write the rounded number: 1.23456 shown with 2 decimals would turn the block's value into
  // 1.23.
  const QSignalBlocker quiet(spin);
  spin->setValue(value);
}

void PropertiesPanel::_set_length_suffixes() {
  const QString suffix = Units::suffix();
  for (int i = 0; i < 3; ++i)
    for (QDoubleSpinBox* spin : {pos_spin[i].data(), size_spin[i].data()}) {
      // The page fills the values next; a rounding here is no edit.
      const QSignalBlocker quiet(spin);
      spin->setSuffix(suffix);
      spin->setDecimals(Units::field_decimals());
    }
}

// ------------------------------------------------------------ following

void PropertiesPanel::_listen() {
  // Runs on each process call but connects only when the object has changed, so a signal is not
  // handled twice. When one Edits replaces another, the old one is disconnected first.
  Edits* door = _edits();
  if (door != _heard.data()) {
    if (_heard) disconnect(_heard.data(), nullptr, this, nullptr);
    _heard = door;
    if (door) {
      connect(door, &Edits::changed, this, &PropertiesPanel::_on_edit);
      connect(door, &Edits::moving, this, &PropertiesPanel::_on_moving);
    }
  }
  Connector* hub = _resolve_connector();
  SelectionState* selection = hub ? &hub->edits().selection() : nullptr;
  // The same scheme for the selection: nothing is done while the object stays the same, and a new
  // one counts as a move so that the page is checked against it.
  if (selection == _heard_selection.data()) return;
  if (_heard_selection) disconnect(_heard_selection.data(), nullptr, this, nullptr);
  _heard_selection = selection;
  // What the selection held before it was heard is not known.
  _selection_moved = true;
  if (selection) connect(selection, &SelectionState::changed, this, [this] { _selection_moved = true; });
}

// Decides whether a change concerns the page and only raises flags; process does the work later,
// so several changes between two ticks cost one refill.
void PropertiesPanel::_on_edit(const EditChange& change) {
  if (entity_mode) {
    // A model dissolved by Ungroup (or deleted) takes its page with it.
    if (change.all_of(EditChange::Entities) || change.removed.contains(current_entity_id)) _stale = true;
    return;
  }
  if (!change.touches(EditChange::Blocks)) return;
  // The selected block may have gone, or come back with an undo.
  if (change.all_of(EditChange::Blocks) || !change.added.isEmpty() || !change.removed.isEmpty()) _selection_moved = true;
  if (change.all_of(EditChange::Blocks)) {
    _stale = true;
    return;
  }
  QString shown = _last_shown_id;
  if (_multi_active) shown = _multi_ref_block ? _multi_ref_block->get_meta(BlockKeys::ID).toString() : QString();
  if (shown.isEmpty()) return;
  // A change to another block is ignored: with block a on the page, a change that names only b
  // leaves _stale as it was.
  if (change.changed.contains(shown) || change.removed.contains(shown)) _stale = true;
}

// Gives the block whose values are on the page: none for an entity page, the reference block for a
// multi-selection, and otherwise the block with _last_shown_id, which may no longer exist.
MeshNode* PropertiesPanel::_shown_block() {
  if (entity_mode) return nullptr;
  if (_multi_active) return _multi_ref_block.data();
  GameMain* gm = _last_shown_id.isEmpty() ? nullptr : _game_main();
  return gm ? gm->get_block_by_id(_last_shown_id) : nullptr;
}

// Updates position, size and rotation straight away and leaves _stale alone, so a drag does not
// refill the whole page on each movement.
void PropertiesPanel::_on_moving(const EditChange& change) {
  MeshNode* block = _shown_block();
  if (!block || !change.changed.contains(block->get_meta(BlockKeys::ID).toString())) return;
  _update_pos_live(block);
  _update_size_live(block);
  _update_rot_live(block);
}

void PropertiesPanel::_follow_selection() {
  Connector* hub = _resolve_connector();
  if (!hub) return;
  MeshNode* block = hub->get_selected_block();
  const QString id = block ? block->get_meta(BlockKeys::ID).toString() : QString();
  // Ids are compared, not pointers. When the shown block is deleted the id becomes empty and the
  // page is cleared; when an undo brings the block back, its id differs from the empty one and the
  // page is filled again.
  if (id == _last_shown_id) return;
  _last_shown_id = id;
  _populate(block);
}

void PropertiesPanel::_refresh_stale() {
  if (!_stale) return;
  if (entity_mode) {
    // The flag can go at once here, because an entity page has no half-typed values to wait for:
    // it is either still valid or replaced as a whole.
    _stale = false;
    // The page shows the selection as it now stands.
    GameMain* gm = _game_main();
    if (!gm || current_entity_id.isEmpty() || gm->get_entity_by_id(current_entity_id)) return;
    current_entity_id.clear();
    entity_mode = false;
    Connector* hub = _resolve_connector();
    MeshNode* block = hub ? hub->get_selected_block() : nullptr;
    _last_shown_id = block ? block->get_meta(BlockKeys::ID).toString() : QString();
    _populate(block);
    return;
  }
  // The user's half-typed value stays until the field is left.
  const QWidget* focus = QApplication::focusWidget();
  // _stale stays set on this return, so the refill is tried again on each process call until the
  // focus has left the column.
  if (focus && column && column->isAncestorOf(focus)) return;
  _stale = false;
  if (_multi_active) {
    if (MeshNode* ref = _multi_ref_block.data()) _fill_block_fields(ref);
    return;
  }
  Connector* hub = _resolve_connector();
  MeshNode* block = hub ? hub->get_selected_block() : nullptr;
  // The refill applies only if the selected block is still the one on the page; a change of
  // selection is left to _follow_selection.
  if (block && block->get_meta(BlockKeys::ID).toString() == _last_shown_id) _populate(block);
}

void PropertiesPanel::process(double) {
  // The order matters. _listen can itself raise _selection_moved, and _follow_selection updates
  // _last_shown_id, which _refresh_stale then compares with the selection.
  _listen();
  // Another page keeps the news until the block page is back.
  if (_selection_moved && !entity_mode && !_multi_active) {
    _selection_moved = false;
    _follow_selection();
  }
  _refresh_stale();
}

// Focus in one of the nine transform fields holds back live updates of the whole group, so a
// number being typed is not replaced during a move.
bool PropertiesPanel::_transform_in_focus() const {
  for (int i = 0; i < 3; ++i)
    for (const QDoubleSpinBox* spin : {pos_spin[i].data(), size_spin[i].data(), rot_spin[i].data()})
      if (spin && spin->hasFocus()) return true;
  return false;
}

void PropertiesPanel::_update_pos_live(MeshNode* block) {
  if (_transform_in_focus()) return;
  const engine::vec3 p = block->position();
  for (int i = 0; i < 3; ++i) {
    const double shown = Units::from_meters(double(p[i]));
    // The comparison uses what the field can hold. With 2 decimals and the block at 1.2345, the
    // field's 1.23 equals the rounded value and is left alone; compared with the raw number it
    // would be set again on each movement.
    if (std::abs(pos_spin[i]->value() - as_field_holds(pos_spin[i], shown)) > LIVE_EPS) _set_spin_silent(pos_spin[i], shown);
  }
}

void PropertiesPanel::_update_size_live(MeshNode* block) {
  if (_transform_in_focus()) return;
  // The size goes through shown_size, as in _fill_block_fields, so a sculpture shows the same
  // numbers while it is dragged as afterwards.
  const engine::vec3 s = shown_size(block);
  for (int i = 0; i < 3; ++i) {
    const double shown = Units::from_meters(double(s[i]));
    if (std::abs(size_spin[i]->value() - as_field_holds(size_spin[i], shown)) > LIVE_EPS) _set_spin_silent(size_spin[i], shown);
  }
}

void PropertiesPanel::_update_rot_live(MeshNode* block) {
  if (_transform_in_focus()) return;
  const engine::vec3 r = block->rotation();
  for (int i = 0; i < 3; ++i) {
    const double deg = to_degrees(double(r[i]));
    // Compared in degrees, the unit of the field, with a tolerance of its own.
    if (std::abs(rot_spin[i]->value() - as_field_holds(rot_spin[i], deg)) > LIVE_ROT_EPS) _set_spin_silent(rot_spin[i], deg);
  }
}

// ------------------------------------------------------------ edits

bool PropertiesPanel::_may_edit() {
  // Without a may_edit callback edits are allowed. On a refusal the caller has to return without
  // writing; the field is put right by the timer below.
  if (!builder.may_edit || builder.may_edit()) return true;
  // The field shows what was typed; after this change's signals it shows the world again.
  QPointer<PropertiesPanel> self(this);
  // A delay of 0 runs this after the current signal has been handled, because a value set from
  // inside valueChanged could be overwritten by the change still in progress.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    if (self->lighting_section && self->lighting_section->isVisible()) {
      Connector* hub = self->_resolve_connector();
      if (hub && self->time_of_day_spin) self->_set_spin_silent(self->time_of_day_spin, hub->get_time_of_day());
    } else if (!self->entity_mode) {
      self->refresh_current();
    }
  });
  return false;
}

// Runs edit within one undo step. edit is called before this returns, so callers may capture their
// locals by reference. On a refused edit it is not called at all.
void PropertiesPanel::_undoable(const QString& label, const std::function<void()>& edit, bool through_door) {
  if (!_may_edit()) return;
  // Without its own step an edit would be undone by the next Ctrl+Z's older
  // snapshot and lost for good; an open colour session already holds one.
  if (Edits* door = _handed_edits()) {
    // A door step inside the session's joins it.
    EditStep step(*door, label);
    if (through_door) step.tells_all();
    edit();
    return;
  }
  // Without a handed Edits the step is a push_undo and finish_undo pair around the edit. Within an
  // open color step both are left out, so the edit joins that step.
  const bool own = !_color_step_open;
  if (own && builder.push_undo) builder.push_undo(label);
  edit();
  if (own && builder.finish_undo) builder.finish_undo();
}

void PropertiesPanel::_open_color_step() {
  // Works once per session. When the user drags through 40 colors, the first change opens the step
  // and the other 39 find it open, so a single undo takes them all back.
  if (!_color_session_open || _color_step_open) return;
  if (Edits* door = _handed_edits()) {
    // If open_step reports failure the flag stays false, and the next color change tries again.
    _color_step_open = door->open_step(QStringLiteral("color"));
  } else if (builder.push_undo) {
    builder.push_undo(QStringLiteral("color"));
    _color_step_open = true;
  }
}

// Gives the Edits handed in through builder and nothing else. Its presence tells _undoable which
// kind of undo step to use; _edits also accepts the connector's, which is enough for writing.
Edits* PropertiesPanel::_handed_edits() const { return builder.edits ? builder.edits() : nullptr; }

Edits* PropertiesPanel::_edits() {
  if (builder.edits) return builder.edits();
  Connector* hub = _resolve_connector();
  return hub ? &hub->edits() : nullptr;
}

// Writes one field to the targets of the selection. The value has to be in stored units, so
// callers convert lengths to metres and angles to radians first. A missing Edits or a failed write
// ends here.
void PropertiesPanel::_apply_field(BlockRecord::Field field, const QVariant& value) {
  Edits* edits = _edits();
  if (!edits || !edits->set_field(edits->selection().targets(), field, value)) return;
  // This relies on the enum keeping the fields from X to RotZ in one run. Outside it the block
  // does not move, so the tool handles need no refresh.
  if (field < BlockRecord::X || field > BlockRecord::RotZ) return;
  if (Connector* hub = _resolve_connector()) hub->refresh_tool_handles();
}

void PropertiesPanel::_on_color_changed(const engine::Color& color) {
  // Asked before the color is stored, so a refused pick leaves both _current_color and the swatch
  // as they were.
  if (!_may_edit()) return;
  _current_color = engine::Color(color.r, color.g, color.b, 1.0f);
  _set_button_color(color_btn, _current_color);
  // A picker session is one undo step, opened by its first change (a popup
  // closed without one leaves no empty step behind).
  _open_color_step();
  _undoable(QStringLiteral("color"), [&] { _apply_field(BlockRecord::Color, _current_color.to_hex(false)); });
}

// May be called more than once for a session, when the popup hides and again when it is destroyed.
// The second call finds _color_step_open false and closes nothing.
void PropertiesPanel::_end_color_session() {
  if (_color_step_open) {
    if (Edits* door = _handed_edits()) door->close_step();
    else if (builder.finish_undo) builder.finish_undo();
  }
  _color_step_open = false;
  _color_session_open = false;
}

void PropertiesPanel::_on_transparency_changed(double value) {
  _undoable(QStringLiteral("transparency"), [&] { _apply_field(BlockRecord::Transparency, value); });
}

void PropertiesPanel::_on_material_selected(int index) {
  // The combo box is filled from Materials::LIST, so its index is also the index in the list; the
  // check guards at(), which must not get an index outside it.
  if (index < 0 || index >= Materials::LIST.size()) return;
  _undoable(QStringLiteral("material"), [&] { _apply_field(BlockRecord::Material, Materials::LIST.at(index)); });
}

void PropertiesPanel::_on_anchored_toggled(bool on) {
  _undoable(QStringLiteral("anchor"), [&] { _apply_field(BlockRecord::Anchored, on); });
}

void PropertiesPanel::_on_check_toggled(BlockRecord::Field field, bool on) {
  // The field's metadata key doubles as the undo label, so one handler serves several switches.
  _undoable(BlockRecord::metadata_key(field), [&] { _apply_field(field, on); });
}

// Does not use _undoable, because the mesh is rebuilt asynchronously and the undo step has to stay
// open until that is done. The step is pushed here and finished in _rebake_sculpture.
void PropertiesPanel::_on_sculpture_use_single_color_toggled(bool on) {
  if (!_may_edit()) return;
  Connector* hub = _resolve_connector();
  GameMain* gm = _game_main();
  const QString id = hub ? hub->get_selected_id() : QString();
  if (!gm || id.isEmpty()) return;
  MeshNode* block = gm->get_block_by_id(id);
  const BlockRecord* record = block ? gm->block_record(block) : nullptr;
  if (!record || record->type != QLatin1String("Sculpture")) return;
  if (builder.push_undo) builder.push_undo(QStringLiteral("sculpture single color"));
  // The flag is written before the rebuild starts, since the flag says which of the two meshes is
  // wanted.
  gm->update_block_property(block, BlockKeys::SCULPTURE_USE_SINGLE_COLOR, on);
  _rebake_sculpture(QPointer<PropertiesPanel>(this), QPointer<GameMain>(gm), QPointer<MeshNode>(block));
}

// The parameters are guarded pointers passed by value, so they are copied into the coroutine and
// stay readable after the wait. The code works through self and not this, as the panel may be gone
// by then.
engine::Task<> PropertiesPanel::_rebake_sculpture(QPointer<PropertiesPanel> self, QPointer<GameMain> gm,
                                                  QPointer<MeshNode> block) {
  // The other look needs the other mesh: per-operand surfaces or one.
  co_await gm->_rebuild_sculpture_geometry(block);
  // Panel, GameMain and block can each be destroyed during the wait, so they are tested again
  // before use.
  if (!self || !gm) co_return;
  if (gm->is_alive(block)) gm->apply_block_record(block);
  gm->_sync_blocks_to_project();
  // The step is finished even if the block died during the wait, because otherwise the push_undo
  // made earlier would stay open.
  if (self->builder.finish_undo) self->builder.finish_undo();
  if (block && gm->is_alive(block)) self->_populate(block);
}

void PropertiesPanel::_on_pos_changed(int axis, double shown) {
  // This needs X, Y and Z to follow one another in the enum: axis 2 gives X + 2, the Z field.
  const auto field = BlockRecord::Field(BlockRecord::X + axis);
  _undoable(QStringLiteral("move"), [&] { _apply_field(field, Units::to_meters(shown)); });
}

void PropertiesPanel::_on_size_changed(int axis, double shown) {
  const auto field = BlockRecord::Field(BlockRecord::SizeX + axis);
  Connector* hub = _resolve_connector();
  // For a single block the typed size is divided by the mesh extent to get the stored scale. A
  // sculpture mesh 4 m wide with 2 m typed in gets 2 / 4 = 0.5; other blocks have an extent of 1,
  // so size and scale agree.
  const double per_unit = _multi_active || !hub ? 1.0 : double(unit_extent(hub->get_selected_block())[axis]);
  _undoable(QStringLiteral("resize"), [&] { _apply_field(field, Units::to_meters(shown) / per_unit); });
}

void PropertiesPanel::_on_rot_changed(int axis, double degrees) {
  const auto field = BlockRecord::Field(BlockRecord::RotX + axis);
  _undoable(QStringLiteral("rotate"), [&] { _apply_field(field, to_radians(degrees)); });
}

void PropertiesPanel::_on_name_submitted(const QString& text) {
  const QString name = text.trimmed();
  // A name of blanks alone is ignored. So is Enter on a multi-selection page, where the read-only
  // field holds a count and not a name.
  if (name.isEmpty() || name_edit->isReadOnly()) return;
  if (entity_mode) {
    if (builder.on_entity_rename_inline) builder.on_entity_rename_inline(current_entity_id, name);
    return;
  }
  Connector* hub = _resolve_connector();
  GameMain* gm = _game_main();
  MeshNode* block = hub ? hub->get_selected_block() : nullptr;
  if (!gm || !block) return;
  Edits* door = _handed_edits();
  // Set inside the edit and read after _undoable returns; it stays false when the door is missing
  // or declines the rename.
  bool told = false;
  _undoable(
      QStringLiteral("rename"),
      [&] {
        // The door is tried first; if there is none or it returns false, GameMain renames the
        // block directly. That second write does not go through the door, and the last argument of
        // _undoable is false for this edit.
        told = door && door->rename({EditTarget::Block, block->get_meta(BlockKeys::ID).toString()}, name);
        if (!told) gm->rename_block(block, name);
      },
      false);
  _set_name_text(name);
  // The door tells the explorer which row; a rename it did not make lists again.
  if (!told && builder.update_explorer_blocks) builder.update_explorer_blocks();
}

void PropertiesPanel::_on_pick_parent() {
  if (!builder.start_parent_pick) return;
  Connector* hub = _resolve_connector();
  // On an entity page the entity gets the new parent, otherwise the selected block does. An empty
  // target starts no pick.
  const QString target = entity_mode ? current_entity_id : (hub ? hub->get_selected_id() : QString());
  if (!target.isEmpty()) builder.start_parent_pick(target);
}

void PropertiesPanel::_on_pick_primary() {
  // A primary part can be picked only on the page of one entity; the multi-selection page has an
  // empty id and stops here.
  if (!entity_mode || current_entity_id.isEmpty() || !builder.start_primary_pick) return;
  builder.start_primary_pick(current_entity_id);
}

// ------------------------------------------------------------ colour popup

void PropertiesPanel::_open_color_popup() {
  // If the picker has gone but the popup has not, the popup is of no use and is released before a
  // new pair is made.
  if (!color_popup || !color_picker) {
    if (color_popup) color_popup->deleteLater();
    _make_color_popup();
  }
  auto* popup = static_cast<ColorPopup*>(color_popup.data());
  popup->start_with(_current_color.to_qcolor());
  // eventFilter ignores a Hide unless this is set, so it has to be true while the popup is open.
  // No undo step is opened yet.
  _color_session_open = true;
  _show_palette_popup(color_popup, color_btn, popup->whole_size(QSize(280, 360)));
}

// Places the popup below the button, or above it when there is no room. Embedded popups are kept
// within the button's window and work in its coordinates; others are kept on the screen and work
// in global ones.
void PropertiesPanel::_show_palette_popup(QWidget* popup, QWidget* btn, const QSize& want) {
  if (!popup || !btn) return;
  QWidget* win = btn->window();
  const bool embedded = Settings::uses_embedded_subwindows();
  // Bounds and the offset of the button's window within them.
  QRect bounds(0, 0, 1920, 1080);
  QPoint offset(0, 0);
  if (win) {
    if (embedded) {
      bounds = QRect(QPoint(0, 0), win->size());
    } else {
      const QRect usable = Settings::screen_info().usable;
      if (!usable.isEmpty())
        bounds = usable;
      else if (win->screen())
        bounds = win->screen()->availableGeometry();
      // The button's position is relative to its window, so this offset turns it into a screen
      // position. In the embedded case it stays zero.
      offset = win->mapToGlobal(QPoint(0, 0));
    }
  }
  const QRect b(win ? btn->mapTo(win, QPoint(0, 0)) : btn->pos(), btn->size());
  const int right = bounds.x() + bounds.width();
  const int bottom = bounds.y() + bounds.height();
  // For a 200 by 22 button at screen position 1800, 1000 on a 1920 by 1080 area, the popup starts
  // at 1800, 1028. At 280 by 360 it overruns both edges, so x becomes 1920 - 280 = 1640 and y
  // becomes 1000 - 360 - 6 = 634.
  int x = offset.x() + b.x();
  int y = offset.y() + b.y() + b.height() + 6;
  if (x + want.width() > right) x = right - want.width();
  if (y + want.height() > bottom) y = offset.y() + b.y() - want.height() - 6;
  // Done last, so the top left corner wins when the popup is larger than the area or there is no
  // room above the button either.
  x = std::max(x, bounds.x());
  y = std::max(y, bounds.y());

  const double scale = embedded ? 1.0 : Settings::get_ui_content_scale();
  popup->resize(QSize(int(std::lround(want.width() * scale)), int(std::lround(want.height() * scale))));
  // A popup is a window of its own: embedded positions are the window's.
  popup->move(embedded && win ? win->mapToGlobal(QPoint(x, y)) : QPoint(x, y));
  UIScale::apply(popup, scale);
  popup->show();
}

bool PropertiesPanel::eventFilter(QObject* watched, QEvent* event) {
  // The wheel scrolls the panel; it never steps a value or a material, which
  // would edit the block (and make an undo step) on the way down the column.
  if (event->type() == QEvent::Wheel && (qobject_cast<QAbstractSpinBox*>(watched) || qobject_cast<QComboBox*>(watched))) {
    // The event is handed to the scroll bar and then reported as handled, so the field does not
    // see it. Without a scroll bar it is simply dropped.
    if (scroll && scroll->verticalScrollBar()) QCoreApplication::sendEvent(scroll->verticalScrollBar(), event);
    return true;
  }
  // The palettes are known by name, not through their guarded pointers: a palette
  // being destroyed hides itself, and reading the pointer then downcasts an object
  // that is no longer a frame.
  if (event->type() == QEvent::Hide && _color_session_open &&
      watched->objectName().endsWith(QLatin1String("ColorPalette"))) {
    // Component palettes whose key ends in Color match the same suffix, so one test covers them
    // and the block's own palette.
    _end_color_session();
  }
  return engine::Node::eventFilter(watched, event);
}
