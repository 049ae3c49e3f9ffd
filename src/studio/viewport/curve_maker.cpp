/*
 * Lays out the curve panel once, docks it at the right edge of its parent and turns the state of
 * its controls into a curve::CurveSettings. Changes that move the pivot or the turn call
 * _reset_chain and then _update_preview(true). The angle lives in the text field, which the dial
 * writes and _angle_deg reads back, with _updating_field keeping the two from answering each
 * other. A ticker node drives _process, which refreshes the preview on a timer while the panel is
 * visible. set_builder must run before open_panel, because _settings reads the control pointers
 * without null tests.
 */
#include "studio/viewport/curve_maker.h"

#include "shell/stylesheet.h"
#include "shell/themed_sheet.h"
#include "studio/viewport/connector.h"
#include "studio/viewport/curve_angle_dial.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

namespace {

// Hands the scene tree's frame time to the panel.
class CurveMakerTicker : public engine::Node {
public:
  explicit CurveMakerTicker(CurveMaker* panel) : engine::Node(QStringLiteral("CurveMakerTicker")), _panel(panel) {
    set_process(true);
  }
  void process(double delta) override {
    if (_panel) _panel->_process(delta);
  }

private:
  // Goes null when the panel is destroyed, so a ticker still in the scene tree then does nothing
  // instead of calling a dead panel.
  QPointer<CurveMaker> _panel;
};

// With NoFocus a click leaves the keyboard focus where it was, so a field being edited stays
// focused until _drop_field_focus clears it.
QPushButton* flat_button(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

// The state is set before the caller connects toggled, so the starting value runs no handler.
QCheckBox* check(const QString& text, const QString& tip, bool on, QWidget* parent) {
  auto* c = new QCheckBox(text, parent);
  c->setToolTip(tip);
  c->setChecked(on);
  c->setFocusPolicy(Qt::NoFocus);
  return c;
}

QLineEdit* number_field(const QString& text, QWidget* parent) {
  auto* f = new QLineEdit(text, parent);
  f->setAlignment(Qt::AlignRight);
  return f;
}

QLabel* label(const QString& text, QWidget* parent, const QString& tip = QString()) {
  auto* l = new QLabel(text, parent);
  if (!tip.isEmpty()) l->setToolTip(tip);
  return l;
}

// Whole degrees, halves rounded up.
int whole_degrees(double deg) { return int(std::floor(deg + 0.5)); }

}  // namespace

// The object name is what the #CurveMaker rules in _apply_style match. The panel starts hidden and
// without controls; set_builder makes them and open_panel shows them.
CurveMaker::CurveMaker(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("CurveMaker"));
  setAttribute(Qt::WA_StyledBackground);
  hide();
}

CurveMaker::~CurveMaker() = default;

// Takes ownership of the host and destroys the one held before. The host is stored first because
// _build_controls reads the hub through it. title_label marks that the controls exist, so a second
// call swaps the host without building a second set.
void CurveMaker::set_builder(std::unique_ptr<CurveMakerHost> host) {
  _builder = std::move(host);
  if (!title_label) _build_controls();
}

// The panel keeps no pointer to the node, so whoever calls this must put it in a tree or delete
// it.
engine::Node* CurveMaker::make_ticker() { return new CurveMakerTicker(this); }

// ------------------------------------------------------------------ controls

void CurveMaker::_build_controls() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  _scroll = scroll;
  scroll->setObjectName(QStringLiteral("CurveScroll"));
  // The column follows the width of the viewport; what does not fit in height is reached by
  // scrolling.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);
  auto* column = new QWidget(scroll);
  column->setObjectName(QStringLiteral("CurveColumn"));
  scroll->setWidget(column);
  auto* col = new QVBoxLayout(column);
  col->setContentsMargins(10, 8, 10, 10);
  col->setSpacing(6);

  // Title row.
  auto* title_row = new QHBoxLayout();
  title_label = label(QStringLiteral("Curve"), column);
  QFont tf = title_label->font();
  tf.setBold(true);
  tf.setPointSizeF(tf.pointSizeF() * 1.15);
  title_label->setFont(tf);
  close_button = flat_button(QStringLiteral("×"), column);
  close_button->setToolTip(QStringLiteral("Close Curve"));
  close_button->setFixedWidth(28);
  connect(close_button, &QPushButton::clicked, this, [this] {
    if (_builder) _builder->close_curve_maker();
  });
  title_row->addWidget(title_label);
  title_row->addStretch(1);
  title_row->addWidget(close_button);
  col->addLayout(title_row);

  selection_label = label(QStringLiteral("Select a block or model"), column);
  selection_label->setWordWrap(true);
  col->addWidget(selection_label);

  // Adds a folding section and returns the layout for its rows. This lambda may capture by
  // reference since it is used only inside the function; the click handler outlives it and so
  // copies head, body and title.
  auto section = [&](const QString& title) {
    auto* head = flat_button(QStringLiteral("▾ ") + title, column);
    head->setStyleSheet(QStringLiteral("text-align: left;"));
    auto* body = new QWidget(column);
    auto* body_layout = new QVBoxLayout(body);
    body_layout->setContentsMargins(4, 2, 0, 4);
    body_layout->setSpacing(4);
    connect(head, &QPushButton::clicked, this, [head, body, title] {
      // isVisibleTo answers for the body as if its parent were shown, so the result does not
      // depend on the panel being on screen. An open body gives open = false, is hidden and gets
      // the closed arrow.
      const bool open = !body->isVisibleTo(body->parentWidget());
      body->setVisible(open);
      head->setText((open ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) + title);
    });
    section_heads << head;
    col->addWidget(head);
    col->addWidget(body);
    return body_layout;
  };

  // Direction.
  QVBoxLayout* dir = section(QStringLiteral("Direction"));
  auto* grid = new QGridLayout();
  grid->setSpacing(4);
  auto* group = new QButtonGroup(this);
  group->setExclusive(true);
  // The row number is the mode: it becomes the button id and the argument of _set_direction and is
  // compared with _direction_mode, so the order has to agree with the direction constants in
  // curve.
  const struct {
    const char* text;
    const char* tip;
  } dirs[] = {{"Object", "Use the model's own front (local -Z)."},
              {"Front", "Put the pivot on the world -Z side."},
              {"Back", "Put the pivot on the world +Z side."},
              {"Left", "Put the pivot on the world -X side."},
              {"Right", "Put the pivot on the world +X side."},
              {"Custom", "Set the pivot X/Y/Z manually."}};
  for (int i = 0; i < 6; ++i) {
    auto* b = flat_button(QString::fromUtf8(dirs[i].text), column);
    b->setToolTip(QString::fromUtf8(dirs[i].tip));
    b->setCheckable(true);
    b->setChecked(i == _direction_mode);
    group->addButton(b, i);
    // Three buttons to a row: index 4, Right, lands at row 1, column 1.
    grid->addWidget(b, i / 3, i % 3);
    direction_buttons << b;
    // clicked is not emitted by setChecked, so _set_direction can check the button without being
    // called again.
    connect(b, &QPushButton::clicked, this, [this, i] { _set_direction(i); });
  }
  dir->addLayout(grid);
  auto* axis_row = new QHBoxLayout();
  axis_row->addWidget(
      label(QStringLiteral("Axis"), column, QStringLiteral("Y turns horizontally; X pitches up/down; Z rolls sideways.")));
  axis_list = new QComboBox(column);
  axis_list->addItems({QStringLiteral("Turn (Y)"), QStringLiteral("Pitch (X)"), QStringLiteral("Roll (Z)")});
  axis_list->setFocusPolicy(Qt::NoFocus);
  axis_row->addWidget(axis_list, 1);
  dir->addLayout(axis_row);
  // Connected after addItems, which moves the index from -1 to 0 and would otherwise fire the
  // handler while fields that _settings reads are still null.
  connect(axis_list, &QComboBox::currentIndexChanged, this, [this] {
    _reset_chain();
    _update_preview(true);
  });

  // Angle.
  QVBoxLayout* ang = section(QStringLiteral("Angle"));
  dial = new CurveAngleDial(column);
  dial->setFixedSize(CurveAngleDial::MIN_SIDE, CurveAngleDial::MIN_SIDE);
  dial_label = new QLabel(QStringLiteral("15°"), dial);
  dial_label->setAlignment(Qt::AlignCenter);
  // The label covers the whole dial, so it has to let the mouse through or the ring could not be
  // dragged.
  dial_label->setAttribute(Qt::WA_TransparentForMouseEvents);
  dial_label->setGeometry(0, 0, CurveAngleDial::MIN_SIDE, CurveAngleDial::MIN_SIDE);
  ang->addWidget(dial, 0, Qt::AlignHCenter);
  connect(dial, &CurveAngleDial::angle_changed, this, &CurveMaker::_on_dial_changed);
  auto* step_row = new QHBoxLayout();
  step_row->addWidget(label(QStringLiteral("Step, degrees"), column));
  angle_field = number_field(QStringLiteral("15"), column);
  step_row->addWidget(angle_field, 1);
  ang->addLayout(step_row);
  ang->addWidget(label(QStringLiteral("Drag the ring or type a value."), column));
  // textChanged also fires for setText from code, which is why _on_angle_edited tests
  // _updating_field.
  connect(angle_field, &QLineEdit::textChanged, this, [this] { _on_angle_edited(); });
  connect(angle_field, &QLineEdit::returnPressed, this, [this] {
    angle_field->clearFocus();
    _on_angle_edited();
  });

  // Control.
  QVBoxLayout* ctl = section(QStringLiteral("Control"));
  // For boxes whose state changes the curve itself: a remembered pivot would belong to the old
  // setting, so the chain is dropped before the preview is updated.
  auto resetting = [this](QCheckBox* c) {
    connect(c, &QCheckBox::toggled, this, [this] {
      _reset_chain();
      _update_preview(true);
    });
  };
  flip_check = check(QStringLiteral("Flip axis"), QStringLiteral("Reverse the bend direction."), false, column);
  swap_check = check(QStringLiteral("Swap sides"), QStringLiteral("Move the pivot to the opposite side."), false, column);
  preview_check = check(QStringLiteral("Preview"), QStringLiteral("Show the translucent copy before building."), true,
                        column);
  whole_model_check = check(QStringLiteral("Whole model"),
                            QStringLiteral("Curve the whole model when a child block is selected (same as the "
                                           "toolbar toggle)."),
                            false, column);
  resetting(flip_check);
  resetting(swap_check);
  // Showing or hiding the ghost leaves the curve alone, so the chain is kept.
  connect(preview_check, &QCheckBox::toggled, this, [this] { _update_preview(true); });
  // The choice is stored in the hub's selection, and _sync_whole_model_check reads it back from
  // there. It can change what counts as the source, so the chain starts over.
  connect(whole_model_check, &QCheckBox::toggled, this, [this](bool on) {
    if (Connector* hub = _builder ? _builder->hub() : nullptr) hub->edits().selection().whole_model = on;
    _reset_chain();
    _update_preview(true);
  });
  for (QCheckBox* c : {flip_check, swap_check, preview_check, whole_model_check}) ctl->addWidget(c);
  auto* align_row = new QHBoxLayout();
  align_row->addWidget(label(QStringLiteral("Alignment"), column));
  alignment_list = new QComboBox(column);
  alignment_list->addItems({QStringLiteral("Outside"), QStringLiteral("Inside"), QStringLiteral("Center")});
  alignment_list->setFocusPolicy(Qt::NoFocus);
  align_row->addWidget(alignment_list, 1);
  ctl->addLayout(align_row);
  connect(alignment_list, &QComboBox::currentIndexChanged, this, [this] {
    _reset_chain();
    _update_preview(true);
  });
  auto* amount_row = new QHBoxLayout();
  amount_row->addWidget(label(QStringLiteral("Amount"), column));
  // The amount has no change handler; _on_build reads it at the moment of the press.
  amount_spin = new QSpinBox(column);
  amount_spin->setRange(1, curve::MAX_COPIES);
  amount_spin->setSingleStep(1);
  amount_spin->setValue(1);
  amount_spin->setAlignment(Qt::AlignRight);
  amount_row->addWidget(amount_spin, 1);
  ctl->addLayout(amount_row);
  auto_distance_check = check(QStringLiteral("Auto distance"),
                              QStringLiteral("Pick the pivot distance so segments meet without gaps."), true, column);
  ctl->addWidget(auto_distance_check);
  // distance_field is still null here and is made in the Shape section below; the handler needs it
  // only once the box is toggled.
  connect(auto_distance_check, &QCheckBox::toggled, this, [this](bool on) {
    distance_field->setReadOnly(on);
    _reset_chain();
    _update_preview(true);
  });

  // Shape.
  QVBoxLayout* shp = section(QStringLiteral("Shape"));
  auto unit_row = [&](const QString& name, const QString& tip, const QString& text) {
    auto* row = new QHBoxLayout();
    row->addWidget(label(name, column, tip));
    QLineEdit* f = number_field(text, column);
    row->addWidget(f, 1);
    row->addWidget(label(QStringLiteral("m"), column));
    shp->addLayout(row);
    return f;
  };
  distance_field = unit_row(QStringLiteral("Distance"),
                            QStringLiteral("Pivot distance from the selected side. Larger values make a wider arc."),
                            QStringLiteral("2.0"));
  rise_field = unit_row(QStringLiteral("Up/Down"),
                        QStringLiteral("Vertical offset per copy. Positive goes up, negative down."),
                        QStringLiteral("0.0"));
  connect(distance_field, &QLineEdit::textChanged, this, [this] {
    if (_updating_field) return;
    _reset_chain();
    _update_preview(true);
  });
  // Unlike the distance, the rise has no part in the pivot or the turn. _build_many reads it again
  // at each press, so the chain can stay.
  connect(rise_field, &QLineEdit::textChanged, this, [this] {
    if (!_updating_field) _update_preview(true);
  });
  custom_box = new QWidget(column);
  auto* cb = new QVBoxLayout(custom_box);
  cb->setContentsMargins(0, 0, 0, 0);
  cb->addWidget(label(QStringLiteral("Custom pivot (world X / Y / Z)"), custom_box));
  auto* xyz = new QHBoxLayout();
  // Walks over the addresses of the three members so that each can be assigned in the loop. The
  // handlers capture the copy in field, since f is gone when they run.
  for (QLineEdit** f : {&custom_x, &custom_y, &custom_z}) {
    *f = number_field(QStringLiteral("0.0"), custom_box);
    xyz->addWidget(*f);
    QLineEdit* field = *f;
    connect(field, &QLineEdit::textChanged, this, [this] {
      if (_updating_field) return;
      _reset_chain();
      _update_preview(true);
    });
    connect(field, &QLineEdit::returnPressed, this, [this, field] {
      field->clearFocus();
      _update_preview(true);
    });
  }
  cb->addLayout(xyz);
  shp->addWidget(custom_box);
  custom_box->setVisible(_direction_mode == curve::CUSTOM);

  // Actions and status.
  auto* actions = new QHBoxLayout();
  build_all_button = flat_button(QString(), column);
  build_all_button->setObjectName(QStringLiteral("CurveBuildAll"));
  build_button = flat_button(QStringLiteral("Build"), column);
  actions->addWidget(build_all_button, 1);
  actions->addWidget(build_button, 1);
  col->addLayout(actions);
  connect(build_all_button, &QPushButton::clicked, this, &CurveMaker::_on_build_all);
  connect(build_button, &QPushButton::clicked, this, &CurveMaker::_on_build);
  status_label = label(QString::fromUtf8(STATUS_START), column);
  status_label->setWordWrap(true);
  col->addWidget(status_label);
  col->addStretch(1);

  for (QWidget* w : std::initializer_list<QWidget*>{axis_list, alignment_list, amount_spin}) w->installEventFilter(this);
  // The box was checked before its handler was connected, so the matching read-only state has to
  // be applied once by hand.
  distance_field->setReadOnly(auto_distance_check->isChecked());
  _sync_whole_model_check();
  _relabel_build_all();
  _apply_style();
}

void CurveMaker::_apply_style() {
  // Built again when the theme changes.
  themed_sheet::set(this, [] {
    // The lambda captures nothing and reads the colours afresh on each run, so a rerun picks up
    // the current theme.
    const QString text = Stylesheet::css(Stylesheet::BUTTON_TEXT);
    const QString hover = Stylesheet::css(Stylesheet::BUTTON_TEXT_HOVER);
    // In the sheet put together here, Build all is matched by two object names, which outranks the
    // :hover, :pressed and :checked rules with one name, so its accent background holds in those
    // states too.
    return Stylesheet::panel_style().rule(QStringLiteral("#CurveMaker"), false) +
           QStringLiteral("#CurveScroll, #CurveColumn { background: transparent; }") +
           QStringLiteral("#CurveMaker QLabel, #CurveMaker QCheckBox { color: %1; background: transparent; }")
               .arg(text) +
           Stylesheet::button_normal().rule(QStringLiteral("#CurveMaker QPushButton")) +
           Stylesheet::button_hover().rule(QStringLiteral("#CurveMaker QPushButton:hover")) +
           Stylesheet::button_pressed().rule(
               QStringLiteral("#CurveMaker QPushButton:pressed, #CurveMaker QPushButton:checked")) +
           QStringLiteral("#CurveMaker QPushButton { color: %1; } #CurveMaker QPushButton:hover { color: %2; }")
               .arg(text, hover) +
           QStringLiteral("#CurveMaker QPushButton#CurveBuildAll { background-color: %1; color: %2; }")
               .arg(Stylesheet::css(CurveAngleDial::ACCENT), hover) +
           Stylesheet::button_normal().rule(QStringLiteral("#CurveMaker QComboBox")) +
           QStringLiteral("#CurveMaker QComboBox { color: %1; }").arg(text) +
           Stylesheet::line_edit_normal().rule(QStringLiteral("#CurveMaker QLineEdit, #CurveMaker QSpinBox")) +
           Stylesheet::line_edit_focus().rule(
               QStringLiteral("#CurveMaker QLineEdit:focus, #CurveMaker QSpinBox:focus")) +
           QStringLiteral("#CurveMaker QLineEdit, #CurveMaker QSpinBox { color: %1; }").arg(text);
  });
}

// ------------------------------------------------------------------ docking and pointer

void CurveMaker::_dock() {
  // Without a parent there is nothing to dock to. When the parent has changed, the resize filter
  // moves along with the panel, so one host at a time is watched.
  QWidget* host = parentWidget();
  if (!host) return;
  if (_docked_in != host) {
    if (_docked_in) _docked_in->removeEventFilter(this);
    host->installEventFilter(this);
    _docked_in = host;
  }
  // A host of 1280 by 800 gives x = 1280 - 12 - 318 = 950, y = 12 and a height of 800 - 24 = 776.
  // A host lower than 24 pixels gives height 0 instead of a negative one.
  setGeometry(host->width() - PANEL_MARGIN - PANEL_WIDTH, PANEL_MARGIN, PANEL_WIDTH,
              std::max(0, host->height() - 2 * PANEL_MARGIN));
  raise();
}

bool CurveMaker::eventFilter(QObject* watched, QEvent* event) {
  // The filter also sits on the two lists and the spin box, so the resize has to be matched to the
  // host. The event then goes on, and the host still handles its own resize.
  if (event->type() == QEvent::Resize && watched == _docked_in) _dock();
  // The wheel scrolls the column; lists and the spin box change only when clicked or typed in.
  if (event->type() == QEvent::Wheel && _scroll && watched != _scroll->viewport() &&
      (watched == axis_list || watched == alignment_list || watched == amount_spin)) {
    // The viewport gets the wheel instead, and returning true keeps it from the control.
    QApplication::sendEvent(_scroll->viewport(), event);
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

// Pointer events over the panel stop here; none reaches the view behind it.
void CurveMaker::mousePressEvent(QMouseEvent* e) { e->accept(); }
void CurveMaker::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }
void CurveMaker::mouseMoveEvent(QMouseEvent* e) { e->accept(); }
void CurveMaker::wheelEvent(QWheelEvent* e) { e->accept(); }

// ------------------------------------------------------------------ opening and closing

void CurveMaker::open_panel() {
  // Docking comes before show, so the panel first appears in place. Dropping the chain makes an
  // opened panel start a new circle rather than go on with an earlier one.
  _dock();
  show();
  raise();
  _last_sig.clear();
  _reset_chain();
  _update_preview(true);
}

void CurveMaker::close_panel() {
  // _process returns at once for a hidden panel, so no timed refresh follows clear_preview.
  hide();
  _reset_chain();
  clear_preview();
}

void CurveMaker::_process(double delta) {
  if (!isVisible()) return;
  // Adds up frame time and starts again from zero, dropping the excess. At 0.06 s a frame the sums
  // are 0.06, 0.12 and 0.18, so the third frame refreshes.
  _refresh_accum += delta;
  if (_refresh_accum < REFRESH_INTERVAL) return;
  _refresh_accum = 0.0;
  _update_preview(false);
}

// ------------------------------------------------------------------ control changes

void CurveMaker::_set_direction(int mode) {
  _direction_mode = mode;
  // value() gives null for a mode outside the list, and the buttons then keep their state.
  if (QAbstractButton* b = direction_buttons.value(mode)) b->setChecked(true);
  if (custom_box) custom_box->setVisible(mode == curve::CUSTOM);
  _reset_chain();
  _update_preview(true);
}

void CurveMaker::_on_dial_changed(double value) {
  // The field gets whole degrees and _angle_deg reads the field, so a ring at 22.5 builds with
  // floor(22.5 + 0.5) = 23.
  const int deg = whole_degrees(value);
  // Without the flag, setText would run _on_angle_edited, which would set the dial to the rounded
  // value in the middle of a drag.
  _updating_field = true;
  angle_field->setText(QString::number(deg));
  _updating_field = false;
  dial_label->setText(QString::number(deg) + QStringLiteral("°"));
  _reset_chain();
  // Has to follow setText, since the step count is worked out from the field.
  _relabel_build_all();
  _update_preview(true);
}

void CurveMaker::_on_angle_edited() {
  if (_updating_field) return;
  // The dial and its label get the clamped angle while the typed text is left alone: 200 shows as
  // 180° on the dial and stays 200 in the field.
  const double a = _angle_deg();
  dial->set_angle(a);
  _show_angle(a);
  _reset_chain();
  _relabel_build_all();
  _update_preview(true);
}

// Rounds for display only: a typed 22.5 shows as 23° while _angle_deg still gives 22.5.
void CurveMaker::_show_angle(double degrees) {
  dial_label->setText(QString::number(whole_degrees(degrees)) + QStringLiteral("°"));
}

void CurveMaker::_relabel_build_all() {
  if (build_all_button) build_all_button->setText(QStringLiteral("Build all [%1]").arg(_build_all_steps()));
}

void CurveMaker::_sync_whole_model_check() {
  Connector* hub = _builder ? _builder->hub() : nullptr;
  if (!hub || !whole_model_check) return;
  // Keeps toggled quiet while the hub's value is copied in; otherwise the handler would write it
  // straight back and drop the chain.
  const QSignalBlocker quiet(whole_model_check);
  whole_model_check->setChecked(hub->edits().selection().whole_model);
}

void CurveMaker::_reset_chain() {
  // The pivot can keep its old value, because _chain_applies tests _chain_active first and
  // _build_many stores a new pivot before it turns anything.
  _chain_active = false;
  _chain_angle = 0.0;
  _chain_focus_id.clear();
}

void CurveMaker::_drop_field_focus() {
  for (QLineEdit* f : {angle_field, distance_field, rise_field}) {
    // The null test matters before set_builder has run: _build_many calls this ahead of its own
    // test for a host.
    if (f) f->clearFocus();
  }
}

// ------------------------------------------------------------------ settings

double CurveMaker::_angle_deg() const {
  // The one reading of the angle for the dial, the step count and the build: 200 becomes 180 and
  // -5 becomes 0.
  return std::clamp(curve::read_number(angle_field->text(), curve::ANGLE_FALLBACK), 0.0, 180.0);
}

double CurveMaker::_front_distance() const {
  // A negative distance becomes 0; there is no upper limit here.
  return std::max(0.0, curve::read_number(distance_field->text(), curve::DISTANCE_FALLBACK));
}

double CurveMaker::_rise() const {
  // This is the offset of one step; _build_many multiplies it by the number of the copy.
  return std::clamp(curve::read_number(rise_field->text(), 0.0), -curve::RISE_LIMIT, curve::RISE_LIMIT);
}

engine::vec3 CurveMaker::_pivot_override() const {
  return engine::vec3(float(curve::read_number(custom_x->text(), 0.0)), float(curve::read_number(custom_y->text(), 0.0)),
                      float(curve::read_number(custom_z->text(), 0.0)));
}

int CurveMaker::_amount() const { return std::clamp(amount_spin->value(), 1, curve::MAX_COPIES); }

// currentIndex is -1 when nothing is chosen, which becomes 0, Turn (Y). The numbers follow the
// order of the list and go to curve::axis_vector, so reordering the items would change the axis
// they stand for.
int CurveMaker::_axis_index() const { return std::clamp(axis_list->currentIndex(), 0, 2); }

// Serves the button's label and _on_build_all alike, so both go by the same count.
int CurveMaker::_build_all_steps() const { return curve::full_circle_count(_angle_deg()); }

// Takes one snapshot of the controls for curve::compute_curve. custom_pivot is filled in whatever
// the direction, and the rise is left out because _build_many reads it separately.
curve::CurveSettings CurveMaker::_settings() const {
  curve::CurveSettings s;
  s.angle_deg = _angle_deg();
  s.distance = _front_distance();
  s.auto_distance = auto_distance_check->isChecked();
  s.direction = _direction_mode;
  s.axis = _axis_index();
  s.alignment = std::clamp(alignment_list->currentIndex(), 0, 2);
  s.flip_axis = flip_check->isChecked();
  s.swap_sides = swap_check->isChecked();
  s.custom_pivot = _pivot_override();
  return s;
}
