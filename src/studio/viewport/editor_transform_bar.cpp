// The ribbon's tool buttons, snap controls and Whole Model tick.

#include "studio/viewport/editor_transform_bar.h"

#include "engine/core/console.h"
#include "studio/viewport/connector.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <cmath>

using engine::print;

namespace {

// The names under which the host hands out the tool buttons; a button missing from this list is
// not released when another tool is pressed.
constexpr const char* TOOL_KEYS[] = {"select_btn", "move_btn", "resize_btn", "rotate_btn"};

QString flag(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

// Qt gives keypad digits the same key codes as the top row, so both pass here; only the keypad
// modifier tells them apart.
bool is_digit_key(int key) { return key >= Qt::Key_0 && key <= Qt::Key_9; }

bool is_editing_key(int key) {
  switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return true;
    default:
      return false;
  }
}

// A positive, finite number, else the fallback.
double positive_or(double v, double fallback) { return (std::isfinite(v) && v > 0.0) ? v : fallback; }

}  // namespace

EditorTransformBar::EditorTransformBar(std::unique_ptr<TransformBarHost> host, QObject* parent)
    : QObject(parent), _host(std::move(host)) {}

EditorTransformBar::~EditorTransformBar() { hide_light_gizmo(); }

// Looked up again on each call, so no pointer is kept to a control that may be gone. The result is
// null when the host has no such control or it is not a button.
QAbstractButton* EditorTransformBar::_button(const char* key) const {
  return _host ? qobject_cast<QAbstractButton*>(_host->control(QString::fromLatin1(key))) : nullptr;
}

QLineEdit* EditorTransformBar::_snap_field() const {
  return _host ? qobject_cast<QLineEdit*>(_host->control(QStringLiteral("snap_value"))) : nullptr;
}

// --- tool buttons

void EditorTransformBar::_release_all_but(const char* key) {
  for (const char* k : TOOL_KEYS) {
    if (qstrcmp(k, key) == 0) continue;
    if (QAbstractButton* b = _button(k)) b->setChecked(false);
  }
}

// Reads the button after the click has changed it. Checked, the other buttons are released and the
// hub activates this tool alone; unchecked, the tool is switched off through the given setter.
// Select passes no setter, so unchecking it changes nothing in the hub. A missing button counts as
// unchecked.
void EditorTransformBar::_tool_clicked(const char* key, const QString& tool, void (Connector::*off)(bool),
                                       const char* line) {
  QAbstractButton* button = _button(key);
  const bool pressed = button && button->isChecked();
  Connector* hub = _host ? _host->ensure_connector() : nullptr;
  if (pressed) {
    _release_all_but(key);
    if (hub) hub->activate_only_tool(tool);
  } else if (hub && off) {
    (hub->*off)(false);
  }
  print(QString::fromUtf8(line) + flag(pressed));
}

void EditorTransformBar::on_select_toggle() {
  _tool_clicked("select_btn", QStringLiteral("select"), nullptr, "🖱️ Select mode toggled: ");
}

void EditorTransformBar::on_move_toggle() {
  _tool_clicked("move_btn", QStringLiteral("move"), &Connector::set_move_active, "🔄 Move tool toggled: ");
}

void EditorTransformBar::on_resize_toggle() {
  _tool_clicked("resize_btn", QStringLiteral("resize"), &Connector::set_resize_active, "📐 Resize tool toggled: ");
}

void EditorTransformBar::on_rotate_toggle() {
  _tool_clicked("rotate_btn", QStringLiteral("rotate"), &Connector::set_rotate_active, "🔄 Rotate tool toggled: ");
}

// Asks the move, resize and rotate tools themselves and not the buttons; select is not counted, so
// the answer is false while only select is pressed.
bool EditorTransformBar::is_tool_active() {
  Connector* hub = _host ? _host->ensure_connector() : nullptr;
  if (!hub) return false;
  for (GizmoTool* tool : {hub->get_move_tool(), hub->get_resize_tool(), hub->get_rotate_tool()}) {
    if (tool && tool->is_active()) return true;
  }
  return false;
}

// --- key filters

bool EditorTransformBar::grid_key_allowed(int key, Qt::KeyboardModifiers mods) {
  const bool keypad = mods.testFlag(Qt::KeypadModifier);
  if (is_digit_key(key) || is_editing_key(key) || key == Qt::Key_Escape) return true;
  if (key == Qt::Key_Period) return true;
  // A comma passes only from the keypad, where some layouts have it as the decimal key;
  // leading_number later reads it as a point.
  if (key == Qt::Key_Comma && keypad) return true;
  if (mods.testFlag(Qt::ControlModifier) &&
      (key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_X || key == Qt::Key_A))
    return true;
  return false;
}

// Stricter than the grid field: keypad digits, the decimal point and the Ctrl shortcuts are all
// refused, so only whole degrees can be typed.
bool EditorTransformBar::rot_key_allowed(int key, Qt::KeyboardModifiers mods) {
  if (is_digit_key(key)) return !mods.testFlag(Qt::KeypadModifier);
  return is_editing_key(key);
}

void EditorTransformBar::_filter_keys(QEvent* event, bool (*allowed)(int, Qt::KeyboardModifiers)) {
  if (!event || event->type() != QEvent::KeyPress) return;
  // The cast relies on the type check above, since a KeyPress event is a QKeyEvent. Key releases
  // and other events pass through untouched.
  auto* key = static_cast<QKeyEvent*>(event);
  if (!allowed(key->key(), key->modifiers())) event->accept();
}

void EditorTransformBar::on_snap_value_gui_input(QEvent* event) { _filter_keys(event, &grid_key_allowed); }

void EditorTransformBar::on_rot_snap_gui_input(QEvent* event) { _filter_keys(event, &rot_key_allowed); }

// --- grid snap

double EditorTransformBar::leading_number(const QString& text) {
  // Anchored at the start, so text after the number is ignored: "12.5 cm" gives 12.5, "1,5" gives
  // 1.5 and "abc" gives 0. A comma is never a thousands separator, so "1,250" gives 1.25.
  static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
  QString t = text;
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  const QRegularExpressionMatch m = number.match(t);
  if (!m.hasMatch()) return 0.0;
  return m.captured(0).trimmed().toDouble();
}

// Zero, negative and infinite values all take the fallback, so "-5" and "" both give 50 and the
// hub never gets a step of zero from here.
double EditorTransformBar::parse_snap_value(const QString& text) {
  return positive_or(leading_number(text), GRID_FALLBACK);
}

QString EditorTransformBar::get_snap_text() {
  QLineEdit* field = _snap_field();
  // The text used without a field matches GRID_FALLBACK, so both routes give the same step.
  return field ? field->text() : QStringLiteral("50");
}

void EditorTransformBar::on_grid_snap_toggled(bool value) {
  // The host is told first, because the call below reads the flag back from it.
  if (_host) _host->set_grid_snap_enabled(value);
  apply_grid_snap_to_connector();
}

// While snapping is off, typing is not passed on; turning it on reads the field afresh, so nothing
// typed meanwhile is lost.
void EditorTransformBar::on_grid_snap_value_changed(const QString& new_text) {
  if (!_host || !_host->grid_snap_enabled()) return;
  if (Connector* hub = _host->ensure_connector()) {
    hub->set_grid_snap_meters(true, Units::to_meters(parse_snap_value(new_text)));
  }
}

void EditorTransformBar::on_snap_field_submitted(const QString&, QLineEdit* field) {
  if (field) field->clearFocus();
}

// Keeps the real length while the unit changes: the number is read in the unit it was written in,
// taken to metres, then shown in the current unit with two decimals. For example, 50 in a unit of
// 0.01 m is 0.5 m and becomes 0.50 in metres.
void EditorTransformBar::refresh_snap_field_for_units() {
  if (QLineEdit* field = _snap_field()) {
    const double metres = Units::to_meters(leading_number(field->text()), _field_unit);
    field->setText(QString::asprintf("%.2f", Units::from_meters(metres)));
  }
  // Moved on only after the conversion above has used the old unit; set earlier, the number would
  // stay the same and mean another length.
  _field_unit = Units::current;
  if (_host) {
    if (auto* label = qobject_cast<QLabel*>(_host->control(QStringLiteral("snap_unit_label")))) {
      label->setText(Units::suffix());
    }
  }
}

// Sends the grid and the rotate settings together, so either toggle can use it. The steps go along
// even when snapping is off, with the flag telling the hub whether to use them.
void EditorTransformBar::apply_grid_snap_to_connector() {
  Connector* hub = _host ? _host->ensure_connector() : nullptr;
  if (!hub) return;
  hub->set_grid_snap_meters(_host->grid_snap_enabled(), Units::to_meters(parse_snap_value(get_snap_text())));
  hub->set_rotate_snap(get_rot_snap_deg(), _host->rot_snap_enabled());
}

// --- rotate snap

void EditorTransformBar::on_rot_snap_toggled(bool enabled) {
  if (_host) _host->set_rot_snap_enabled(enabled);
  apply_grid_snap_to_connector();
  print(QStringLiteral("📐 Rotate snap toggle: ") + flag(enabled));
}

// Gives 15 degrees when the field is missing or holds no positive number.
double EditorTransformBar::get_rot_snap_deg() {
  QLineEdit* field = _host ? _host->rot_snap_field() : nullptr;
  if (!field) return ROT_FALLBACK;
  return positive_or(leading_number(field->text()), ROT_FALLBACK);
}

void EditorTransformBar::on_rot_snap_changed(const QString& text) {
  if (!_host || !_host->rot_snap_enabled()) return;
  const double degrees = leading_number(text);
  // Half-typed text is ignored instead of falling back to 15, so the tools keep their last step.
  // Clearing the field and typing 45 sends nothing, then 4, then 45.
  if (!std::isfinite(degrees) || degrees <= 0.0) return;
  if (Connector* hub = _host->ensure_connector()) hub->set_rotate_snap(degrees, true);
}

// --- whole model

void EditorTransformBar::on_model_select_toggle(bool value) {
  // Stored before the call below, which reads the mode back from the host.
  if (_host) _host->set_select_whole_model(value);
  apply_select_mode_to_connector();
  print(QStringLiteral("🎯 Selection mode: ") + (value ? QStringLiteral("whole model") : QStringLiteral("single part")));
}

void EditorTransformBar::apply_select_mode_to_connector() {
  Connector* hub = _host ? _host->ensure_connector() : nullptr;
  if (hub) hub->set_select_mode(_host->select_whole_model());
}
