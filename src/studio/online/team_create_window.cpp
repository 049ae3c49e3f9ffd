// The co-editing window, built once: header, hint, the access list with its
// add and contacts rows, hosting with the code row, joining, the players line
// and the status line; its controls follow the role on every refresh.

#include "studio/online/team_create.h"

#include "engine/ui/windows.h"
#include "shell/stylesheet.h"
#include "studio/online/studio_api.h"
#include "studio/online/studio_ui_style.h"

#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using studio_ui_style::make_button;
using studio_ui_style::make_label;

namespace {

const engine::Color TITLE_COLOR{0.95f, 0.95f, 0.95f};
const engine::Color HINT_COLOR{0.62f, 0.64f, 0.62f};
const engine::Color HEADING_COLOR{0.9f, 0.9f, 0.9f};
const engine::Color TEXT_COLOR{0.82f, 0.84f, 0.82f};
const engine::Color CODE_COLOR{0.45f, 0.85f, 0.5f};
const engine::Color STATUS_COLOR{0.45f, 0.82f, 0.5f};
const engine::Color ERROR_COLOR{0.92f, 0.42f, 0.38f};

// The order of the items is a rule: index 0 is Edit and index 1 is View. _rebuild_list sets the
// index from the stored right and turns a changed index back into "edit" or "view", so a new or
// moved item must be matched there. With ClickFocus, Tab and the mouse wheel don't give the box
// focus.
QComboBox* right_choice() {
  auto* box = new QComboBox();
  box->addItem(QStringLiteral("Edit"));
  box->addItem(QStringLiteral("View"));
  box->setFocusPolicy(Qt::ClickFocus);
  return box;
}

QLineEdit* text_field(const QString& placeholder) {
  auto* field = new QLineEdit();
  field->setPlaceholderText(placeholder);
  field->setProperty("is_rename_field", true);
  return field;
}

}  // namespace

// Safe to call before each use: the first call builds everything and later ones return at once. It
// also assigns the widget members that refresh() and _rebuild_list() use without null checks, so
// they must not run before it.
void TeamCreate::_ensure_window() {
  if (window) return;
  QWidget* w = studio_ui_style::make_window(engine::ui::Windows::main_window(), QStringLiteral("TeamCreateWindow"),
                                            QStringLiteral("Raru Vivudi"), QSize(WINDOW_MIN_W, WINDOW_MIN_H));
  // The role choice in the window's dark look, as the other fields.
  w->setStyleSheet(w->styleSheet() + Stylesheet::dark_combo_rules());
  w->resize(WINDOW_W, WINDOW_H);
  // Events of the window pass through this object's eventFilter first.
  w->installEventFilter(this);
  window = w;

  auto* box = new QVBoxLayout(w);
  box->setContentsMargins(14, 12, 14, 12);
  box->setSpacing(8);

  auto* header = new QHBoxLayout();
  header->addWidget(make_label(QStringLiteral("Raru Vivudi"), TITLE_COLOR, 17));
  header->addStretch(1);
  auto* close = make_button(QStringLiteral("Close"));
  // Close only hides the window. A running session goes on, and the same widgets are shown at the
  // next opening.
  connect(close, &QPushButton::clicked, w, &QWidget::hide);
  header->addWidget(close);
  box->addLayout(header);
  auto* hint = make_label(QStringLiteral("Invite friends and clan members to edit this world together. Only the owner "
                                         "can publish the game or change its site settings."),
                          HINT_COLOR, 11);
  hint->setWordWrap(true);
  box->addWidget(hint);

  auto* scroll = new QScrollArea();
  // The body follows the viewport's width, so with the horizontal bar off the word-wrapped labels
  // break to fit instead of being cut.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget();
  body->setObjectName(QStringLiteral("TeamCreateBody"));
  // The window's dark panel shows through; the light default fill hid the grey headings.
  body->setStyleSheet(QStringLiteral("#TeamCreateBody { background: transparent; }"));
  scroll->viewport()->setAutoFillBackground(false);
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 6, 0);
  col->setSpacing(8);
  scroll->setWidget(body);
  // The stretch of 1 gives the spare height to the scroll area; the header above and the status
  // line below keep their own height.
  box->addWidget(scroll, 1);

  col->addWidget(make_label(QStringLiteral("Host a session"), HEADING_COLOR, 14));
  col->addWidget(make_label(QStringLiteral("People with access"), TEXT_COLOR, 12));
  _list_empty = make_label(QStringLiteral("No one invited yet. Add a nickname or pick from friends/clan."), HINT_COLOR, 11);
  col->addWidget(_list_empty);
  // The rows get a host widget and layout of their own, so _rebuild_list can empty that layout
  // down to the last item without touching the rest of the column.
  auto* list_host = new QWidget();
  _list_box = new QVBoxLayout(list_host);
  _list_box->setContentsMargins(0, 0, 0, 0);
  _list_box->setSpacing(4);
  col->addWidget(list_host);

  auto* add_row = new QHBoxLayout();
  _nick_field = text_field(QStringLiteral("Player nickname"));
  // Enter in the field and the Add button share one handler, so both ways of adding follow the
  // same rules.
  connect(_nick_field, &QLineEdit::returnPressed, this, &TeamCreate::_on_add_pressed);
  add_row->addWidget(_nick_field, 1);
  _add_right = right_choice();
  add_row->addWidget(_add_right);
  _add_btn = make_button(QStringLiteral("Add"));
  connect(_add_btn, &QPushButton::clicked, this, &TeamCreate::_on_add_pressed);
  add_row->addWidget(_add_btn);
  col->addLayout(add_row);

  auto* contacts = new QHBoxLayout();
  _friends_btn = make_button(QStringLiteral("Add friend…"));
  // Both contact buttons open the same menu; the flag picks the list, true for friends and false
  // for clan members.
  connect(_friends_btn, &QPushButton::clicked, this, [this] { _open_contacts_menu(true); });
  contacts->addWidget(_friends_btn);
  _clan_btn = make_button(QStringLiteral("Add clan member…"));
  connect(_clan_btn, &QPushButton::clicked, this, [this] { _open_contacts_menu(false); });
  contacts->addWidget(_clan_btn);
  contacts->addStretch(1);
  col->addLayout(contacts);

  _host_btn = make_button(QStringLiteral("Start Hosting"), true);
  connect(_host_btn, &QPushButton::clicked, this, &TeamCreate::_on_start_hosting);
  col->addWidget(_host_btn);

  // The row is a widget and not a bare layout so that refresh() can hide the label, the code and
  // both buttons with one setVisible.
  _code_row = new QWidget();
  auto* code_row = new QHBoxLayout(_code_row);
  code_row->setContentsMargins(0, 0, 0, 0);
  code_row->addWidget(make_label(QStringLiteral("Session code:"), TEXT_COLOR, 12));
  _code_label = make_label(QString(), CODE_COLOR, 24);
  _code_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  code_row->addWidget(_code_label);
  code_row->addStretch(1);
  auto* copy = make_button(QStringLiteral("Copy"));
  connect(copy, &QPushButton::clicked, this, &TeamCreate::_on_copy_code);
  code_row->addWidget(copy);
  _stop_btn = make_button(QStringLiteral("Stop Hosting"));
  // The role is read at the moment of the click, so a click that comes after the session has ended
  // or changed role does nothing. Leave below does the same for a guest and passes false.
  connect(_stop_btn, &QPushButton::clicked, this, [this] {
    if (_role == QLatin1String("host")) _stop_session(true);
  });
  code_row->addWidget(_stop_btn);
  col->addWidget(_code_row);

  col->addSpacing(8);
  col->addWidget(make_label(QStringLiteral("Join a session"), HEADING_COLOR, 14));
  auto* join_row = new QHBoxLayout();
  _code_field = text_field(QStringLiteral("6-character code"));
  // The limit holds for pasted text as well as typed text; a shorter code can still be entered and
  // reaches the join handler.
  _code_field->setMaxLength(CODE_LENGTH);
  // Enter does not go through the button, so its enabled state is asked here. Without that, Enter
  // could start another join while refresh() holds the button off, during a lookup or inside a
  // session.
  connect(_code_field, &QLineEdit::returnPressed, this, [this] {
    if (_join_btn && _join_btn->isEnabled()) _on_join_pressed();
  });
  join_row->addWidget(_code_field, 1);
  _join_btn = make_button(QStringLiteral("Join"), true);
  connect(_join_btn, &QPushButton::clicked, this, &TeamCreate::_on_join_pressed);
  join_row->addWidget(_join_btn);
  _leave_btn = make_button(QStringLiteral("Leave"));
  connect(_leave_btn, &QPushButton::clicked, this, [this] {
    if (_role == QLatin1String("guest")) _stop_session(false);
  });
  join_row->addWidget(_leave_btn);
  col->addLayout(join_row);

  _players_label = make_label(QString(), TEXT_COLOR, 12);
  _players_label->setWordWrap(true);
  col->addWidget(_players_label);
  col->addStretch(1);

  // The status line goes into the outer layout, not the scrolled column, so a message stays in
  // view wherever the column is scrolled.
  _status_label = make_label(QString(), STATUS_COLOR, 12);
  _status_label->setWordWrap(true);
  box->addWidget(_status_label);
}

// Throws away all rows and makes them anew from _rights. takeAt hands over the layout item but not
// its widget, so each is freed by itself; deleteLater keeps a row alive until control is back in
// the event loop, in case one of its own signals led here.
void TeamCreate::_rebuild_list() {
  while (QLayoutItem* item = _list_box->takeAt(0)) {
    if (QWidget* row = item->widget()) row->deleteLater();
    delete item;
  }
  _list_empty->setVisible(_rights.isEmpty());
  for (const Right& r : std::as_const(_rights)) {
    auto* row = new QWidget();
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(make_label(r.nick, TEXT_COLOR, 12), 1);
    auto* choice = right_choice();
    // Set before the signal is connected, so filling the list does not count as the user changing
    // a right. Any stored right other than "view" shows as Edit.
    choice->setCurrentIndex(r.right == QLatin1String("view") ? 1 : 0);
    // The lambdas keep their own copy of the nickname: r refers into _rights, which may have
    // changed by the time a control is used.
    const QString nick = r.nick;
    connect(choice, &QComboBox::currentIndexChanged, this, [this, nick](int index) {
      _on_row_right_changed(nick, index == 1 ? QStringLiteral("view") : QStringLiteral("edit"));
    });
    line->addWidget(choice);
    auto* remove = make_button(QStringLiteral("×"), false, QStringLiteral("Remove access"));
    // Deferred: the button is deleted by the rebuild it starts.
    connect(remove, &QPushButton::clicked, this, [this, nick] {
      QMetaObject::invokeMethod(this, [this, nick] { _on_remove_pressed(nick); }, Qt::QueuedConnection);
    });
    line->addWidget(remove);
    _list_box->addWidget(row);
  }
}

// Brings every control in line with the session state and does nothing until the window is built.
// An empty _role means no session: Start Hosting is on, while the code row and Leave are hidden.
// As "host" the code row and Stop Hosting show; as "guest" Leave shows and the invite controls are
// locked.
void TeamCreate::refresh() {
  if (!window) return;
  const bool in_session = !_role.isEmpty();
  const bool hosting = _role == QLatin1String("host");
  const bool guest = _role == QLatin1String("guest");
  _host_btn->setEnabled(!in_session);
  // Join stays off while a lookup is out; the handlers turn it back on.
  if (in_session) _join_btn->setEnabled(false);
  else if (!status_text.startsWith(QStringLiteral("Looking up"))) _join_btn->setEnabled(true);
  _leave_btn->setVisible(guest);
  _code_row->setVisible(hosting);
  _stop_btn->setVisible(hosting);
  _nick_field->setReadOnly(guest);
  _friends_btn->setEnabled(!guest);
  _clan_btn->setEnabled(!guest);
  _code_label->setText(_session_code);
  // The counts appear only once the contacts have come in, so a list still on its way is not shown
  // as "(0)".
  if (_contacts_loaded) {
    _friends_btn->setText(QStringLiteral("Add friend… (%1)").arg(_friends.size()));
    _clan_btn->setText(QStringLiteral("Add clan member… (%1)").arg(_clan_members.size()));
  }
  // Every refresh replaces the rows, so no pointer to a row widget may be kept from one refresh to
  // the next.
  _rebuild_list();
  // Only a guest whose right is known gets this line. In other cases the label keeps its text,
  // which for a host is the players line set by _set_players_line.
  if (guest && (_my_role == QLatin1String("edit") || _my_role == QLatin1String("view"))) {
    _players_label->setText(_my_role == QLatin1String("view")
                                ? QStringLiteral("Connected as %1 (view only).").arg(username())
                                : QStringLiteral("Connected as %1 (can edit).").arg(username()));
  }
  _status_label->setText(status_text);
  studio_ui_style::set_label_color(_status_label, status_error ? ERROR_COLOR : STATUS_COLOR);
}

// exec() runs its own event loop and returns when the menu closes, so the menu can live on the
// stack. The actions belong to it, and their connections end with it. An empty list gives one
// disabled entry, so the click still has a visible answer.
void TeamCreate::_open_contacts_menu(bool friends) {
  const QStringList& names = friends ? _friends : _clan_members;
  QMenu menu(window);
  if (names.isEmpty()) {
    menu.addAction(QStringLiteral("Nothing here yet"))->setEnabled(false);
  } else {
    for (const QString& n : names) {
      connect(menu.addAction(n), &QAction::triggered, this, [this, n] { _on_contact_picked(n); });
    }
  }
  menu.exec(QCursor::pos());
}

// The window must exist before it can be shown, so this is where it gets built on first use.
void TeamCreate::open_window_centred() {
  _ensure_window();
  studio_ui_style::show_centred(window, WINDOW_W, WINDOW_H);
}
