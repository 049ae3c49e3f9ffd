// The ribbon: the tool groups below the menu bar and their controls.

#include "engine/ui/font.h"
#include "shell/popup_fade.h"
#include "shell/snap_check.h"
#include "shell/stylesheet.h"
#include "shell/themed_sheet.h"
#include "studio/editor_menu.h"
#include "studio/design_sizes.h"
#include "studio/add_menu_ids.h"
#include "studio/layout.h"
#include "world/component_kinds.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace {

QString css(const engine::Color& c) { return Stylesheet::css(c); }

// A button's call, when the host offers it.
void run(const std::function<void()>& call) {
  // An empty std::function would throw when called, so a slot the host left unset makes the button
  // do nothing.
  if (call) call();
}

// Hands every key event of a field to a handler before the field sees it.
// The event arrives unaccepted; a handler that accepts it keeps it from the
// field.
class KeyEventTap : public QObject {
public:
  // The parent is the watched field, which therefore owns the filter and destroys it along with
  // itself.
  KeyEventTap(QObject* parent, std::function<void(QEvent*)> handler) : QObject(parent), _handler(std::move(handler)) {}

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Everything but key presses and releases passes straight to the field, including focus, mouse
    // and input method events.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    // Qt creates key events as accepted. Without this reset, a handler that leaves the event alone
    // would seem to have taken it, and the field could not be typed in.
    event->ignore();
    _handler(event);
    // True stops delivery to the field; false lets the field handle the key as usual.
    return event->isAccepted();
  }

private:
  std::function<void(QEvent*)> _handler;
};

// One sheet for tool buttons and drop-down buttons. The pressed and checked rules follow the hover
// rule so that they win while the pointer is over the button, and padding_rule goes last so that
// it can override the padding of all of them. The menu indicator is hidden, so Qt draws no arrow
// of its own on drop-down buttons.
QString tool_button_sheet(const QString& padding_rule = QString()) {
  const QString text = css(Stylesheet::BUTTON_TEXT);
  return Stylesheet::button_normal().rule(QStringLiteral("QToolButton")) +
         QStringLiteral(" QToolButton { color: %1; }").arg(text) +
         Stylesheet::button_hover().rule(QStringLiteral(" QToolButton:hover")) +
         Stylesheet::button_pressed().rule(QStringLiteral(" QToolButton:pressed")) +
         Stylesheet::button_pressed().rule(QStringLiteral(" QToolButton:checked")) +
         QStringLiteral(" QToolButton::menu-indicator { image: none; width: 0px; }") + padding_rule;
}

QHBoxLayout* hbox(QWidget* w, int spacing = 4) {
  // Constructing the layout with w installs it there, so w owns it and must not have a layout
  // already.
  auto* box = new QHBoxLayout(w);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(spacing);
  return box;
}

}  // namespace

// Makes the large ribbon button, with the icon above the caption. The caller connects it and puts
// it in a layout; until then it has no parent. With toggle set, the button stays down after a
// click and shows the checked look.
QAbstractButton* EditorMenu::create_tool_button(const QString& text, const QString& icon_name, bool toggle) {
  auto* button = new QToolButton();
  button->setText(literal(text));
  button->setCheckable(toggle);
  // Keeps the keyboard focus where it is, so using a tool does not take it from a field or the
  // view.
  button->setFocusPolicy(Qt::NoFocus);
  // Room for the caption inside the button look's padding and border, which do not scale.
  design_sizes::min_size(button, QSize(TOOL_BUTTON_W, TOOL_BUTTON_H), px(),
                         2 * (Stylesheet::BTN_PAD_H + Stylesheet::PANEL_BORDER_WIDTH) + 2);
  design_sizes::font(button, TOOL_FONT, px());
  const QIcon icon = load_icon(icon_name);
  // A missing icon is no error: the button falls back to its caption and stays usable.
  if (!icon.isNull()) {
    button->setIcon(icon);
    design_sizes::icon(button, TOOL_ICON, px());
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  } else {
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
  themed_sheet::set(button, [] { return tool_button_sheet(); });
  PopupFade::install_button_hover_anim(button);
  return button;
}

// Makes a button whose only action is to open its menu. Its size is fixed rather than a minimum,
// so the caption has to fit the given width.
QToolButton* EditorMenu::_make_drop_button(const QString& text, int width) {
  auto* button = new QToolButton();
  button->setText(literal(text));
  button->setFocusPolicy(Qt::NoFocus);
  design_sizes::fixed_size(button, QSize(width, TOOL_BUTTON_H), px());
  design_sizes::font(button, TOOL_FONT, px());
  // InstantPopup opens the menu on the press itself, so callers connect the menu's items and not
  // the button's click.
  button->setPopupMode(QToolButton::InstantPopup);
  themed_sheet::set(button, [] {
    // A button of DROP_W, 20 units, has little room beside the arrow text, so the padding is
    // removed in the normal, hover and pressed states alike.
    return tool_button_sheet(QStringLiteral(" QToolButton, QToolButton:hover, QToolButton:pressed { padding: 0px; }"));
  });
  // The button must be the parent: setMenu does not take ownership, and add_menu_item looks at the
  // popup's parent to find the visible widget that carries a shortcut.
  auto* popup = new QMenu(button);
  style_popup_menu(popup);
  button->setMenu(popup);
  PopupFade::install_button_hover_anim(button);
  return button;
}

// Wraps controls in a captioned column and takes them over, since adding them to the layout makes
// the group their parent. The builders return this group, ready for the row.
QWidget* EditorMenu::_make_group(const QString& caption, QWidget* controls) {
  auto* group = new QWidget();
  group->setObjectName(caption + QStringLiteral("Group"));
  auto* box = new QVBoxLayout(group);
  box->setContentsMargins(_px(2), 0, _px(2), 0);
  box->setSpacing(_px(2));
  auto* label = new QLabel(caption, group);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  // Mouse events on the caption go to the widget beneath it, as if the label were not there.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  design_sizes::font(label, TOOL_FONT, px());
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(engine::Color(0.85f, 0.85f, 0.85f))));
  box->addWidget(label);
  box->addWidget(controls, 0, Qt::AlignHCenter | Qt::AlignTop);
  // The stretch absorbs spare height, keeping the caption and controls at the top however tall the
  // row is.
  box->addStretch(1);
  return group;
}

QWidget* EditorMenu::_make_group_separator() {
  auto* line = new QFrame();
  line->setObjectName(QStringLiteral("RibbonSeparator"));
  design_sizes::fixed_size(line, QSize(GROUP_SEPARATOR_W, GROUP_SEPARATOR_H), px());
  themed_sheet::set(line, [] {
    return QStringLiteral("background-color: %1; border: none;").arg(css(Stylesheet::BUTTON_BORDER_HOVER));
  });
  return line;
}

QLineEdit* EditorMenu::_make_step_field(const QString& text, int max_length) {
  auto* field = new QLineEdit(text);
  // Limits the number of characters, not the value: GRID_FIELD_MAX allows six and ROT_FIELD_MAX
  // four, a decimal point included. The field has no validator, so the host receives the text as
  // typed.
  field->setMaxLength(max_length);
  field->setAlignment(Qt::AlignCenter);
  design_sizes::fixed_size(field, QSize(SNAP_FIELD_W, SNAP_FIELD_H), px());
  design_sizes::font(field, TOOL_FONT, px());
  themed_sheet::set(field, [] {
    return Stylesheet::line_edit_normal().rule(QStringLiteral("QLineEdit")) +
           QStringLiteral(" QLineEdit { color: %1; selection-background-color: %2; }")
               .arg(css(Stylesheet::BUTTON_TEXT), css(Stylesheet::BUTTON_BORDER_HOVER)) +
           Stylesheet::line_edit_focus().rule(QStringLiteral(" QLineEdit:focus"));
  });
  return field;
}

QLabel* EditorMenu::_make_unit_label(const QString& text) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  // One width for all units keeps "cm" and "°" in an equal column, so the two rows of the snap
  // group line up.
  design_sizes::fixed_width(label, SNAP_UNIT_W, px());
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  design_sizes::font(label, TOOL_FONT, px());
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(engine::Color(0.85f, 0.85f, 0.85f))));
  return label;
}

void EditorMenu::_build_ribbon() {
  QWidget* row = _layout()->tool_bar_container;
  auto* box = qobject_cast<QHBoxLayout*>(row->layout());
  // Without a horizontal layout in the tool row no group is built, and nothing from the ribbon is
  // published.
  if (!box) return;
  // The order of these calls is the order on screen. Several of the builders also append to
  // _published, which create_menus passes on after this function returns. Snap and Whole Model
  // have no separator between them.
  box->addWidget(_build_edit_group());
  box->addWidget(_make_group_separator());
  box->addWidget(_build_snap_group());
  box->addWidget(_build_whole_model_group());
  box->addWidget(_make_group_separator());
  box->addWidget(_build_insert_group());
  box->addWidget(_make_group_separator());
  box->addWidget(_build_other_tools_group());
  box->addWidget(_make_group_separator());
  box->addWidget(_build_sculpting_group());
  box->addWidget(_make_group_separator());
  box->addWidget(_build_view_group());
}

QWidget* EditorMenu::_build_edit_group() {
  auto* controls = new QWidget();
  QHBoxLayout* box = hbox(controls);
  // The table stores a pointer to a member of Host, not the function held there. The slot is read
  // at each click, so a call the host fills in or replaces after the build still takes effect.
  struct Tool {
    const char *key, *text, *icon;
    std::function<void()> Host::*handler;
  };
  const Tool tools[] = {{"select_btn", "Select", "select", &Host::select_tool},
                        {"move_btn", "Move", "move_icon", &Host::move_tool},
                        {"resize_btn", "Resize", "resize", &Host::resize_tool},
                        {"rotate_btn", "Rotate", "rotate", &Host::rotate_tool}};
  for (const Tool& t : tools) {
    // The four buttons are checkable but are not put in an exclusive group here, so a click alone
    // does not release the others. Their keys give the code that receives them a way to set the
    // checked states.
    QAbstractButton* b = create_tool_button(QString::fromLatin1(t.text), QString::fromLatin1(t.icon), true);
    // Select starts down; a state set from code (clicked is not emitted) runs no handler.
    b->setChecked(&t == &tools[0]);
    connect(b, &QAbstractButton::clicked, this, [this, handler = t.handler] { run(host.*handler); });
    box->addWidget(b);
    _published << qMakePair(QString::fromLatin1(t.key), QPointer<QObject>(b));
  }
  return _make_group(QStringLiteral("Edit"), controls);
}

// Lays out two rows of three columns: switch, step field and unit, with the grid step above and
// the rotation step below.
QWidget* EditorMenu::_build_snap_group() {
  auto* controls = new QWidget();
  auto* grid = new QGridLayout(controls);
  grid->setContentsMargins(0, _px(4), 0, 0);
  grid->setHorizontalSpacing(_px(4));
  grid->setVerticalSpacing(_px(6));

  auto* snap_check = new SnapCheck();
  // Set before the signal is connected, so the starting state does not reach the host as if the
  // user had toggled it.
  snap_check->set_checked(true);
  connect(snap_check, &SnapCheck::toggled, this, [this](bool on) {
    if (host.grid_snap_toggled) host.grid_snap_toggled(on);
  });
  QLineEdit* snap_value = _make_step_field(QStringLiteral("50"), GRID_FIELD_MAX);
  // The host sees each key before the field does and can accept it to keep it from being typed. If
  // the host has no handler, the event stays ignored and the field works normally.
  snap_value->installEventFilter(new KeyEventTap(snap_value, [this](QEvent* e) {
    if (host.grid_snap_key) host.grid_snap_key(e);
  }));
  // textEdited reports only changes made by the user. A value written into the field with setText
  // does not come back to the host, which prevents a loop between the two.
  connect(snap_value, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (host.grid_snap_edited) host.grid_snap_edited(text);
  });
  connect(snap_value, &QLineEdit::returnPressed, this, [this, snap_value] {
    // Both step fields submit through this one call; the second argument tells the host which of
    // them Return was pressed in.
    if (host.snap_submitted) host.snap_submitted(snap_value->text(), snap_value);
  });
  QLabel* snap_unit = _make_unit_label(QStringLiteral("cm"));

  auto* rot_check = new SnapCheck();
  // Without a rot_snap_on call the switch starts on; with one it starts as the call answers. The
  // value is read once, during the build.
  rot_check->set_checked(!host.rot_snap_on || host.rot_snap_on());
  connect(rot_check, &SnapCheck::toggled, this, [this](bool on) {
    if (host.rot_snap_toggled) host.rot_snap_toggled(on);
  });
  QLineEdit* rot_value = _make_step_field(QStringLiteral("15"), ROT_FIELD_MAX);
  rot_value->installEventFilter(new KeyEventTap(rot_value, [this](QEvent* e) {
    if (host.rot_snap_key) host.rot_snap_key(e);
  }));
  connect(rot_value, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (host.rot_snap_edited) host.rot_snap_edited(text);
  });
  connect(rot_value, &QLineEdit::returnPressed, this, [this, rot_value] {
    if (host.snap_submitted) host.snap_submitted(rot_value->text(), rot_value);
  });
  // Passed directly while building, so the host has this field before _store_metadata publishes it
  // with the others.
  if (host.keep_rot_snap_field) host.keep_rot_snap_field(rot_value);

  grid->addWidget(snap_check, 0, 0);
  grid->addWidget(snap_value, 0, 1);
  grid->addWidget(snap_unit, 0, 2);
  grid->addWidget(rot_check, 1, 0);
  grid->addWidget(rot_value, 1, 1);
  grid->addWidget(_make_unit_label(QStringLiteral("°")), 1, 2);

  // The raw pointers are wrapped in QPointer because publishing happens later and a control may be
  // gone by then.
  _published << qMakePair(QStringLiteral("snap_value"), QPointer<QObject>(snap_value))
             << qMakePair(QStringLiteral("snap_check"), QPointer<QObject>(snap_check))
             << qMakePair(QStringLiteral("snap_unit_label"), QPointer<QObject>(snap_unit))
             << qMakePair(QStringLiteral("rot_snap_value"), QPointer<QObject>(rot_value));
  return _make_group(QStringLiteral("Snap"), controls);
}

QWidget* EditorMenu::_build_whole_model_group() {
  auto* check = new SnapCheck();
  // Follows the same rule as the rotation switch: on unless the host says otherwise, and set
  // before connecting.
  check->set_checked(!host.whole_model_on || host.whole_model_on());
  connect(check, &SnapCheck::toggled, this, [this](bool on) {
    if (host.whole_model_toggled) host.whole_model_toggled(on);
  });
  auto* controls = new QWidget();
  QHBoxLayout* box = hbox(controls);
  // Replaces the zero margins from hbox with the top margin the snap grid uses, so the switch
  // starts at the same height as the controls beside it.
  box->setContentsMargins(0, _px(4), 0, 0);
  box->addWidget(check);
  _published << qMakePair(QStringLiteral("wm_check"), QPointer<QObject>(check));
  return _make_group(QStringLiteral("Whole Model"), controls);
}

QWidget* EditorMenu::_build_insert_group() {
  auto* controls = new QWidget();
  // Zero spacing joins the Add button and its arrow so that they look like one split control.
  // Clicking Add inserts a cube at once; the arrow offers the list of shapes.
  QHBoxLayout* box = hbox(controls, 0);
  QAbstractButton* add = create_tool_button(QStringLiteral("Add"), QStringLiteral("add"));
  connect(add, &QAbstractButton::clicked, this, [this] { run(host.add_cube); });
  QToolButton* drop = _make_drop_button(QStringLiteral("▾"), DROP_W);
  QMenu* shapes = drop->menu();
  for (int i = 0; i < int(add_menu_ids::SHAPES.size()); ++i) {
    const QString shape = QString::fromLatin1(add_menu_ids::SHAPES[i]);
    // The id is the index in SHAPES, so reordering that array changes which number the host
    // receives for a shape. The lowercased name selects the icon file; a shape without one is
    // listed without a picture.
    add_menu_item(shapes, shape.toLower(), shape, i);
  }
  connect_id_pressed(shapes, this, [this](int id) {
    if (host.add_shape) host.add_shape(id);
  });
  box->addWidget(add);
  box->addWidget(drop);
  _published << qMakePair(QStringLiteral("add_cube_btn"), QPointer<QObject>(add))
             << qMakePair(QStringLiteral("add_menu_btn"), QPointer<QObject>(drop));
  return _make_group(QStringLiteral("Insert"), controls);
}

QWidget* EditorMenu::_build_other_tools_group() {
  auto* controls = new QWidget();
  QHBoxLayout* box = hbox(controls);
  // Creates a button, connects it to a Host slot and adds it to the given row. It returns the
  // button so that a caller can go on to adjust it, as the Curve tooltip does. The slot is looked
  // up at click time, as for the edit tools.
  auto push = [this](QHBoxLayout* into, const QString& text, const QString& icon, std::function<void()> Host::*handler) {
    QAbstractButton* b = create_tool_button(text, icon);
    connect(b, &QAbstractButton::clicked, this, [this, handler] { run(host.*handler); });
    into->addWidget(b);
    return b;
  };

  // Group and its drop-down sit right against each other.
  auto* pair = new QWidget();
  QHBoxLayout* pair_box = hbox(pair, 0);
  push(pair_box, QStringLiteral("Group"), QStringLiteral("group"), &Host::group);
  QToolButton* group_drop = _make_drop_button(QStringLiteral("▾"), DROP_W);
  // Since the menu's parent is the drop-down button, add_menu_item puts this action on the button
  // too, and Ctrl+Shift+G is available while the menu is closed.
  add_menu_item(group_drop->menu(), QStringLiteral("folder"), QStringLiteral("Group to Folder"), 1,
                CTRL | Qt::SHIFT | Qt::Key_G);
  connect_id_pressed(group_drop->menu(), this, [this](int id) {
    if (host.group_item) host.group_item(id);
  });
  pair_box->addWidget(group_drop);
  box->addWidget(pair);
  push(box, QStringLiteral("Ungroup"), QStringLiteral("ungroup"), &Host::ungroup);
  push(box, QStringLiteral("Curve"), QStringLiteral("rotate"), &Host::curve_maker)
      ->setToolTip(QStringLiteral("Curve Maker: build a rotated copy of the selected block/model"));

  QToolButton* add_element = _make_drop_button(QStringLiteral("Add Element"), ADD_ELEMENT_W);
  const QIcon add_icon = load_icon(QStringLiteral("add"));
  if (!add_icon.isNull()) {
    add_element->setIcon(add_icon);
    design_sizes::icon(add_element, POPUP_ICON, px());
    // Needed once an icon is set: a QToolButton shows only its icon by default, and the words "Add
    // Element" would vanish. Without an icon the text appears anyway.
    add_element->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  }
  _fill_add_element_popup(add_element->menu());
  connect_id_pressed(add_element->menu(), this, [this](int id) {
    if (host.add_element) host.add_element(id);
  });
  box->addWidget(add_element);
  return _make_group(QStringLiteral("Other Tools"), controls);
}

// Fills one popup from three sources: shapes, the two fixed elements, and the component kinds. The
// host receives only the number, so ids must not collide between the sources.
void EditorMenu::_fill_add_element_popup(QMenu* popup) {
  for (int i = 0; i < int(add_menu_ids::SHAPES.size()); ++i) {
    const QString shape = QString::fromLatin1(add_menu_ids::SHAPES[i]);
    // Shapes are shifted by AE_BASE here, while the Insert menu uses the bare index: the third
    // shape is 2 there and AE_BASE + 2 here. A handler for one menu therefore cannot be used
    // unchanged for the other.
    add_menu_item(popup, shape.toLower(), shape, add_menu_ids::AE_BASE + i);
  }
  popup->addSeparator();
  struct Element {
    int id;
    const char *label, *icon;
  };
  const Element elements[] = {
      {add_menu_ids::AE_SCRIPT, "Script", "script"},
      {add_menu_ids::AE_MODEL, "Model", "model"},
  };
  for (const Element& e : elements)
    add_menu_item(popup, QString::fromLatin1(e.icon), QString::fromLatin1(e.label), e.id);
  // Each registered component kind brings its own icon name, label and id, so a kind added to that
  // table appears here without a change to this function.
  for (const ComponentKind& k : component_kinds::all()) add_menu_item(popup, k.icon, k.type, k.menu_id);
}

// These buttons are not checkable: each click runs one operation and leaves no tool selected. They
// are not added to _published, so the host is reached only through its three sculpt calls.
QWidget* EditorMenu::_build_sculpting_group() {
  auto* controls = new QWidget();
  QHBoxLayout* box = hbox(controls);
  struct Tool {
    const char *text, *icon;
    std::function<void()> Host::*handler;
  };
  const Tool tools[] = {{"Union", "union", &Host::sculpt_union},
                        {"Negate", "negate", &Host::sculpt_negate},
                        {"Separate", "separate", &Host::sculpt_separate}};
  for (const Tool& t : tools) {
    QAbstractButton* b = create_tool_button(QString::fromLatin1(t.text), QString::fromLatin1(t.icon));
    connect(b, &QAbstractButton::clicked, this, [this, handler = t.handler] { run(host.*handler); });
    box->addWidget(b);
  }
  return _make_group(QStringLiteral("Sculpting"), controls);
}

QWidget* EditorMenu::_build_view_group() {
  auto* controls = new QWidget();
  QHBoxLayout* box = hbox(controls);
  QAbstractButton* b = create_tool_button(QStringLiteral("AssetBox"), QStringLiteral("assetbox"));
  // Asks the host on every click and keeps no open or closed state here; the button is neither
  // checkable nor published.
  connect(b, &QAbstractButton::clicked, this, [this] { run(host.asset_box); });
  box->addWidget(b);
  return _make_group(QStringLiteral("View"), controls);
}
