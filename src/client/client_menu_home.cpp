// The home screen of the Client menu: search, friends, live sessions and
// joining by code; refreshed every 15 s while it is shown.

#include "client/client_api.h"
#include "client/client_menu.h"
#include "client/client_session.h"
#include "engine/core/variant_util.h"
#include "shell/client_ui_kit.h"
#include "shell/discord_presence.h"
#include "shell/stylesheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// This text doubles as state. _run_search puts it in the search status label, and the refresh
// timer in _show_home compares the label with it to skip a home load while a search is unanswered.
// _on_games_found and _on_games_failed both overwrite it, which lets the refreshes go on.
constexpr const char* SEARCHING = "Searching…";

// The fallback covers a missing key and a null value. A key holding an empty string gives that
// empty string, so callers that need real text test for it themselves, as the id and code checks
// below do.
QString text_or(const QVariantMap& row, const char* key, const QString& fallback) {
  const QVariant v = row.value(QString::fromLatin1(key));
  return v.isValid() && !v.isNull() ? v.toString() : fallback;
}

// A line that is cut at its own width rather than widening the column.
QLabel* row_label(const QString& text, const engine::Color& c) {
  QLabel* label = ClientUiKit::make_label(text, 12, c);
  Client::paint_label(label, c);
  // Ignored takes the text's width hint out of the layout's sums, and the zero minimum lets the
  // label shrink below its text. A long name would otherwise push the column wider.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  label->setMinimumWidth(0);
  return label;
}

// The holder widget owns the returned layout and is itself parented through the layout it is added
// to. Unlike the search results there is no stretch inside, so the render methods can simply
// append rows.
QVBoxLayout* list_box(QVBoxLayout* parent, const QString& name) {
  auto* holder = new QWidget();
  holder->setObjectName(name);
  auto* list = new QVBoxLayout(holder);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(4);
  parent->addWidget(holder);
  return list;
}

}  // namespace

// The length is checked after trimming, so " ab12cd " gives "AB12CD", while "ab-12c" has six
// characters but fails on the dash. Callers take an empty result as "not a code".
QString Client::normalized_session_code(const QString& code) {
  const QString c = code.trimmed().toUpper();
  if (c.size() != 6) return QString();
  for (const QChar ch : c) {
    const ushort u = ch.unicode();
    // Plain ASCII ranges are compared because QChar's own letter and digit tests also accept
    // characters of other scripts.
    if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z'))) return QString();
  }
  return c;
}

QFrame* Client::_build_home_panel() {
  QFrame* panel = ClientUiKit::make_panel(COLUMN_MIN_WIDTH - 40);
  panel->setObjectName(QStringLiteral("HomePanel"));
  // This relies on make_panel having given the panel a QVBoxLayout; all the sections below are
  // added to it in display order.
  auto* box = qobject_cast<QVBoxLayout*>(panel->layout());
  box->setSpacing(8);
  box->addWidget(ClientUiKit::make_title(QStringLiteral("Play a place"), 16));

  auto* search_row = new QWidget();
  auto* sr = new QHBoxLayout(search_row);
  sr->setContentsMargins(0, 0, 0, 0);
  sr->setSpacing(6);
  _search_field = ClientUiKit::make_edit(QStringLiteral("Search places..."));
  _search_field->setObjectName(QStringLiteral("SearchField"));
  QPushButton* search = ClientUiKit::make_button(QStringLiteral("Search"), 30);
  search->setObjectName(QStringLiteral("SearchButton"));
  sr->addWidget(_search_field, 1);
  sr->addWidget(search);
  box->addWidget(search_row);

  _search_status = ClientUiKit::make_label(QString(), 12, NEUTRAL_GREY);
  _search_status->setObjectName(QStringLiteral("SearchStatus"));
  _search_status->setAlignment(Qt::AlignHCenter);
  paint_label(_search_status, NEUTRAL_GREY);
  box->addWidget(_search_status);

  auto* results_scroll = new QScrollArea();
  // _fit_results finds the scroll area by this name, as no field keeps it. Renaming it here alone
  // would leave the results hidden.
  results_scroll->setObjectName(QStringLiteral("ResultsScroll"));
  results_scroll->setWidgetResizable(true);
  results_scroll->setFrameShape(QFrame::NoFrame);
  results_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  results_scroll->setVisible(false);
  results_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* results_holder = new QWidget();
  results_holder->setObjectName(QStringLiteral("Results"));
  _results = new QVBoxLayout(results_holder);
  _results->setContentsMargins(0, 0, 0, 0);
  _results->setSpacing(4);
  // The stretch must stay the last item: it pushes the rows to the top, _on_games_found inserts
  // just before it, and _clear_list passes over it because it holds no widget.
  _results->addStretch(1);
  results_scroll->setWidget(results_holder);
  box->addWidget(results_scroll);

  box->addWidget(ClientUiKit::make_label(QStringLiteral("Friends"), 14, Stylesheet::LABEL_COLOR));
  _friends = list_box(box, QStringLiteral("FriendsList"));
  box->addWidget(ClientUiKit::make_label(QStringLiteral("Live sessions"), 14, Stylesheet::LABEL_COLOR));
  _sessions = list_box(box, QStringLiteral("SessionsList"));

  box->addWidget(ClientUiKit::make_label(QStringLiteral("Join by code"), 14, Stylesheet::LABEL_COLOR));
  auto* code_row = new QWidget();
  auto* cr = new QHBoxLayout(code_row);
  cr->setContentsMargins(0, 0, 0, 0);
  cr->setSpacing(6);
  _code_field = ClientUiKit::make_edit(QStringLiteral("6-character session code"));
  _code_field->setObjectName(QStringLiteral("CodeField"));
  // This limits typing in the field only. Codes from the Join buttons reach _join_session_code
  // without passing through here, so the full check stays there.
  _code_field->setMaxLength(6);
  QPushButton* connect_button = ClientUiKit::make_button(QStringLiteral("Connect"), 30);
  connect_button->setObjectName(QStringLiteral("ConnectButton"));
  cr->addWidget(_code_field, 1);
  cr->addWidget(connect_button);
  box->addWidget(code_row);

  _home_status = ClientUiKit::make_label(QString(), 12, NEUTRAL_GREY);
  _home_status->setObjectName(QStringLiteral("HomeStatus"));
  _home_status->setAlignment(Qt::AlignHCenter);
  _home_status->setWordWrap(true);
  box->addWidget(_home_status);

  connect(_search_field, &QLineEdit::returnPressed, this, [this] { _run_search(); });
  connect(search, &QPushButton::clicked, this, [this] { _run_search(); });
  connect(_code_field, &QLineEdit::returnPressed, this, [this] { _join_session_code(_code_field->text()); });
  connect(connect_button, &QPushButton::clicked, this, [this] { _join_session_code(_code_field->text()); });
  return panel;
}

// Ends whatever was under way and brings the home screen back. The busy flag has to drop, since
// while it is set _join_session_code refuses and the refresh timer skips its turns.
void Client::_show_home() {
  _busy = false;
  _hide_bar();
  if (_presence) _presence->set_menu();
  _set_status(QStringLiteral("Ready to play"),
              QStringLiteral("Signed in as %1. Search for a place below or press Play! on the site.")
                  .arg(_session ? _session->username : QString()));
  _set_detail_color(CALM_GREEN);
  _show_button_row(false);
  if (_sign_in) _sign_in->setVisible(false);
  if (_home) _home->setVisible(true);
  if (_search_field) _search_field->setFocus();
  _load_home();
  // A load has just been sent, so an existing timer starts its interval afresh instead of firing
  // soon after. A new one is made only when there is none yet and the node is in a tree.
  if (_refresh) {
    _refresh->restart();
  } else if (tree()) {
    _refresh = tree()->create_timer(
        REFRESH_SECONDS,
        [this] {
          if (_busy || (_search_status && _search_status->text() == QString::fromUtf8(SEARCHING))) return;
          // isVisibleTo asks whether the panel would show if the column did, so it tests the
          // panel's own hidden state and not whether the window is on screen.
          if (_home && _home->isVisibleTo(_column) && _session && _session->is_signed_in()) _load_home();
        },
        this, true);
  }
}

// An empty query is sent as well. The old rows go before the request does, so none of them can be
// clicked while the new answer is awaited, and the grey colour undoes the red a failed search
// leaves.
void Client::_run_search() {
  if (!_session || !_session->is_signed_in()) return;
  const QString query = _search_field ? _search_field->text().trimmed() : QString();
  paint_label(_search_status, NEUTRAL_GREY);
  _search_status->setText(QString::fromUtf8(SEARCHING));
  _clear_list(_results);
  _fit_results(0);
  _api->search_games(_session->site_url, query, _session->token);
}

void Client::_clear_list(QVBoxLayout* list) {
  if (!list) return;
  // Walking backwards keeps the remaining indexes right as items are removed. Items without a
  // widget stay in the layout.
  for (int i = list->count() - 1; i >= 0; --i) {
    QLayoutItem* item = list->itemAt(i);
    if (!item->widget()) continue;
    QWidget* w = item->widget();
    list->removeWidget(w);
    // Out of the tree at once: a row pending deletion must not be found again.
    w->hide();
    w->setParent(nullptr);
    // Deletion waits for the event loop, so a row may be cleared even from code running under its
    // own click signal.
    w->deleteLater();
  }
}

// Rows that are not maps or have no id are skipped without counting towards MAX_SEARCH_ROWS: ten
// rows of which three lack an id show seven buttons.
void Client::_on_games_found(const QVariantList& rows) {
  _clear_list(_results);
  int shown = 0;
  for (const QVariant& v : rows) {
    if (shown >= MAX_SEARCH_ROWS) break;
    if (!engine::is_map(v)) continue;
    const QVariantMap row = v.toMap();
    const QString id = text_or(row, "_id", QString());
    if (id.isEmpty()) continue;
    const QString title = text_or(row, "name", QStringLiteral("Untitled"));
    const QString author = text_or(row, "author", QStringLiteral("unknown"));
    QPushButton* button = ClientUiKit::make_button(QStringLiteral("%1 — by %2").arg(title, author), 30);
    button->setObjectName(QStringLiteral("Result"));
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Appended to the style the button already has, since setStyleSheet replaces the whole sheet.
    button->setStyleSheet(button->styleSheet() + QStringLiteral("\nQPushButton { text-align: left; }"));
    // The id and title are captured by value because the button outlives the row it was made from.
    connect(button, &QPushButton::clicked, this, [this, id, title] { _launch_game(id, title); });
    // Before the stretch at the end.
    _results->insertWidget(_results->count() - 1, button);
    ++shown;
  }
  _fit_results(shown);
  if (shown == 0) {
    _search_status->setText(QStringLiteral("No places found."));
  } else {
    _search_status->setText(QString::number(shown) + (shown == 1 ? QStringLiteral(" place") : QStringLiteral(" places")));
  }
}

void Client::_on_games_failed(const QString& text) {
  _clear_list(_results);
  _fit_results(0);
  paint_label(_search_status, ERROR_RED);
  _search_status->setText(text);
}

// The list takes the room its buttons need, up to a few rows, then scrolls.
void Client::_fit_results(int rows) {
  auto* scroll = _home ? _home->findChild<QScrollArea*>(QStringLiteral("ResultsScroll")) : nullptr;
  if (!scroll) return;
  scroll->setVisible(rows > 0);
  // Two rows give a height of 68; five or more give 170, and the remaining rows are reached by
  // scrolling.
  scroll->setFixedHeight(std::min(rows, 5) * 34);
}

// Records the chosen game in the session and drops any pending join code, so the two destinations
// do not compete. The refresh stops and the home controls hide before the request goes out.
void Client::_launch_game(const QString& game_id, const QString& title) {
  if (!_session || !_session->is_signed_in() || game_id.isEmpty()) return;
  _session->pending_game_id = game_id;
  _session->pending_join_code.clear();
  _stop_refresh();
  if (_home) _home->setVisible(false);
  if (_button_row) _button_row->setVisible(false);
  // Set ahead of the request, so anything the answer does to the flag comes later and is not
  // overwritten.
  _busy = true;
  _set_status(QStringLiteral("Opening \"%1\"…").arg(title));
  _api->fetch_game(_session->site_url, game_id, _session->token);
}

void Client::_load_home() {
  if (_session && _session->is_signed_in()) _api->fetch_home(_session->site_url, _session->token);
}

// A missing key yields an invalid value, which the render methods treat as an empty list. Clearing
// the status removes an earlier refresh error and also the hint about a badly formed code.
void Client::_on_home_loaded(const QVariantMap& data) {
  _render_sessions(data.value(QStringLiteral("sessions")));
  _render_friends(data.value(QStringLiteral("friends")));
  if (_home_status) _home_status->clear();
}

// The lists are left alone, so a failed refresh keeps the rows of the last good one on screen.
void Client::_on_home_failed(const QString& text) {
  if (_home_status) _home_status->setText(text);
}

QPushButton* Client::_make_join_button(const QString& code) {
  QPushButton* join = ClientUiKit::make_button(QStringLiteral("Join"), 26);
  join->setObjectName(QStringLiteral("JoinButton"));
  // The property makes the code readable from the widget; the click itself uses the captured copy.
  join->setProperty("session_code", code);
  connect(join, &QPushButton::clicked, this, [this, code] { _join_session_code(code); });
  return join;
}

namespace {
// The button may be null, which leaves a row of text alone. The label takes the spare width,
// keeping a button at the right edge.
QWidget* list_row(QLabel* label, QPushButton* button) {
  auto* row = new QWidget();
  row->setObjectName(QStringLiteral("ListRow"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  label->setObjectName(QStringLiteral("RowText"));
  layout->addWidget(label, 1);
  if (button) layout->addWidget(button);
  return row;
}
}  // namespace

void Client::_render_sessions(const QVariant& rows_value) {
  _clear_list(_sessions);
  const QVariantList rows = engine::is_list(rows_value) ? rows_value.toList() : QVariantList();
  if (rows.isEmpty()) {
    _sessions->addWidget(row_label(QStringLiteral("No live sessions right now."), NEUTRAL_GREY));
    return;
  }
  for (const QVariant& v : rows) {
    if (!engine::is_map(v)) continue;
    const QVariantMap row = v.toMap();
    // The code is only tidied here; its length and characters are checked when Join is clicked.
    const QString code = text_or(row, "code", QString()).trimmed().toUpper();
    if (code.isEmpty()) continue;
    const QString host = text_or(row, "host", QStringLiteral("Player"));
    QString game = text_or(row, "gameName", QString()).trimmed();
    // Names are trimmed before the test, so a blank gameName falls through to projectName and then
    // to the general wording.
    if (game.isEmpty()) game = text_or(row, "projectName", QString()).trimmed();
    if (game.isEmpty()) game = QStringLiteral("a world");
    // A row with neither count shows as 1/16.
    const qint64 players = row.contains(QStringLiteral("players")) ? engine::vget_int(row, QStringLiteral("players"), 1) : 1;
    const qint64 most =
        row.contains(QStringLiteral("maxPlayers")) ? engine::vget_int(row, QStringLiteral("maxPlayers"), 16) : 16;
    const QString text = QStringLiteral("%1 · %2  %3/%4").arg(host, game).arg(players).arg(most);
    _sessions->addWidget(list_row(row_label(text, Stylesheet::LABEL_COLOR), _make_join_button(code)));
  }
}

void Client::_render_friends(const QVariant& rows_value) {
  _clear_list(_friends);
  const QVariantList rows = engine::is_list(rows_value) ? rows_value.toList() : QVariantList();
  if (rows.isEmpty()) {
    _friends->addWidget(row_label(QStringLiteral("No friends yet. Add them on the website profile."), NEUTRAL_GREY));
    return;
  }
  for (const QVariant& v : rows) {
    if (!engine::is_map(v)) continue;
    const QVariantMap row = v.toMap();
    const QString name = text_or(row, "username", QStringLiteral("Player"));
    const bool online = engine::vget_bool(row, QStringLiteral("online"), false);
    // Playing decides the wording and online decides the colour, independently: a friend marked
    // playing but not online reads "Playing …" in the offline colour.
    const bool playing = engine::vget_bool(row, QStringLiteral("playing"), false);
    const QString code = text_or(row, "sessionCode", QString()).trimmed().toUpper();
    const QString game = text_or(row, "gameName", QString()).trimmed();
    QString state;
    if (playing) {
      state = QStringLiteral("Playing ") + (game.isEmpty() ? QStringLiteral("a world") : game);
    } else {
      state = online ? QStringLiteral("Online") : QStringLiteral("Offline");
    }
    QLabel* label = row_label(QStringLiteral("%1 · %2").arg(name, state), online ? FRIEND_ONLINE : FRIEND_OFFLINE);
    // A Join button needs both a friend who is playing and a code; a code on a friend who is not
    // playing is ignored.
    _friends->addWidget(list_row(label, playing && !code.isEmpty() ? _make_join_button(code) : nullptr));
  }
}

// Shared by the code field and the Join buttons. The busy check makes a second click do nothing
// while a game or session is already being opened.
void Client::_join_session_code(const QString& raw) {
  if (!_session || !_session->is_signed_in() || _busy) return;
  const QString code = normalized_session_code(raw);
  // The code is checked before any state changes, so a bad one leaves the home screen, its refresh
  // and the pending code as they were.
  if (code.isEmpty()) {
    if (_home_status) _home_status->setText(QStringLiteral("A session code is 6 letters or digits."));
    return;
  }
  // The normalized form is stored, the same text that is shown in the status and passed to
  // _resolve_join.
  _session->pending_join_code = code;
  _stop_refresh();
  if (_home) _home->setVisible(false);
  if (_sign_in) _sign_in->setVisible(false);
  if (_button_row) _button_row->setVisible(false);
  _busy = true;
  _set_status(QStringLiteral("Finding the session…"), QStringLiteral("Code ") + code);
  _resolve_join(code);
}
