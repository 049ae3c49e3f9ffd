// The pages of the in-game menu that reach beyond the world on screen:
// hosting, joining by address or session code, and reporting a player; and
// the answers that come back for them, whenever they arrive.

#include "client/client_api.h"
#include "client/client_session.h"
#include "client/game_menu.h"
#include "client/menu_page_kit.h"
#include "client/menu_root.h"
#include "engine/core/scene_tree.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Only dresses the field: it has no parent until the caller puts it in a row, and the caller must
// store the pointer so the button handlers can read the text later.
QLineEdit* make_field(const QString& name, const QString& text, const QString& placeholder) {
  auto* field = new QLineEdit(text);
  field->setObjectName(name);
  field->setPlaceholderText(placeholder);
  field->setMinimumHeight(32);
  field->setStyleSheet(QStringLiteral(
      "QLineEdit { background: rgba(0, 0, 0, 0.3); color: rgb(224, 240, 227); border: 1px solid rgba(255, 255, 255, "
      "0.18); border-radius: 6px; padding: 0px 8px; }"
      "QLineEdit:focus { border: 1px solid rgba(120, 210, 150, 0.7); }"));
  return field;
}

}  // namespace

void GameMenu::_page_host(QVBoxLayout* box) {
  const bool compact = is_compact();
  box->addWidget(MenuPageKit::title(QStringLiteral("Host a world on this machine"), compact));
  // The known port is shown as a placeholder and not as text, so a field left untouched reads as
  // an empty string when _start_server passes it to port_from.
  const QString port = _session ? QString::number(_session->port) : QString::number(DEFAULT_PORT);
  _port_field = make_field(QStringLiteral("PortField"), QString(), port);
  box->addWidget(MenuPageKit::field_row(QStringLiteral("Port"), _port_field));
  if (_session && !_session->session_code.isEmpty()) {
    box->addWidget(MenuPageKit::label(QStringLiteral("Session code: ") + _session->session_code, 12, MUTED_COLOR));
  } else {
    // Only the host part of the site address goes into the note; scheme, port and path are dropped
    // by QUrl.
    const QString site = _session ? _session->site_url : QString::fromLatin1(ClientSession::DEFAULT_SITE);
    box->addWidget(
        MenuPageKit::note(QStringLiteral("Signed in? The session will be listed on %1.").arg(QUrl(site).host())));
  }
  QPushButton* start = MenuPageKit::button(QStringLiteral("Start server"), compact);
  connect(start, &QPushButton::clicked, this, &GameMenu::_start_server);
  QPushButton* back = MenuPageKit::button(QStringLiteral("Back"), compact);
  // An empty page name stands for the main page; _on_report_done relies on the same convention
  // when it clears _page.
  connect(back, &QPushButton::clicked, this, [this] { show_page(QString()); });
  box->addWidget(MenuPageKit::foot(start, back));
}

void GameMenu::_page_join(QVBoxLayout* box) {
  const bool compact = is_compact();
  box->addWidget(MenuPageKit::title(QStringLiteral("Join a server or session"), compact));
  const QString address = _session ? _session->host_ip : QString::fromLatin1(DEFAULT_ADDRESS);
  // Unlike the port, the last address is real text, so pressing Connect at once uses it again. The
  // placeholder shows only after the player empties the field, and it matches what _connect then
  // falls back to.
  _address_field = make_field(QStringLiteral("AddressField"), address, QString::fromLatin1(DEFAULT_ADDRESS));
  box->addWidget(MenuPageKit::field_row(QStringLiteral("Address or 6-character code"), _address_field));
  const QString port = _session ? QString::number(_session->port) : QString::number(DEFAULT_PORT);
  // The host page sets this same member, so _start_server and _connect both read the port field of
  // whichever page was built last.
  _port_field = make_field(QStringLiteral("PortField"), QString(), port);
  box->addWidget(MenuPageKit::field_row(QStringLiteral("Port"), _port_field));
  QPushButton* connect_button = MenuPageKit::button(QStringLiteral("Connect"), compact);
  connect(connect_button, &QPushButton::clicked, this, &GameMenu::_connect);
  QPushButton* back = MenuPageKit::button(QStringLiteral("Back"), compact);
  connect(back, &QPushButton::clicked, this, [this] { show_page(QString()); });
  box->addWidget(MenuPageKit::foot(connect_button, back));
}

void GameMenu::_page_report(QVBoxLayout* box) {
  const bool compact = is_compact();
  box->addWidget(MenuPageKit::title(QStringLiteral("Report a player"), compact));
  const QString me = _session ? _session->username : QString();
  QStringList nicks;
  // The roster is a temporary that lives until the loop ends. Entries without a record, without a
  // nick or with the player's own nick are left out: of "ann" (the player), "" and "bo", only "bo"
  // is listed. Without a session there is no own nick to compare, so every named entry with a
  // record stays.
  for (const RosterEntry& e : _root ? _root->roster() : Roster()) {
    if (e.record && !e.nick.isEmpty() && e.nick != me) nicks << e.nick;
  }
  // The reason field and the Send button are built in either case; _send_report answers with a
  // status line when there is nobody to choose.
  if (nicks.isEmpty()) {
    QLabel* none = MenuPageKit::label(QStringLiteral("No other players here \u2014 host or join a server first."), 13,
                                      MUTED_COLOR);
    none->setObjectName(QStringLiteral("NoPlayers"));
    none->setWordWrap(true);
    box->addWidget(none);
  } else {
    _report_nicks = MenuPageKit::combo();
    _report_nicks->setObjectName(QStringLiteral("ReportPlayer"));
    _report_nicks->addItems(nicks);
    _report_nicks->setCurrentIndex(0);
    box->addWidget(MenuPageKit::field_row(QStringLiteral("Player"), _report_nicks));
  }
  _report_reason = new QPlainTextEdit();
  _report_reason->setObjectName(QStringLiteral("ReportReason"));
  _report_reason->setPlaceholderText(QStringLiteral("What did they do? (at least 5 characters)"));
  _report_reason->setMinimumHeight(64);
  _report_reason->setStyleSheet(QStringLiteral(
      "QPlainTextEdit { background: rgba(0, 0, 0, 0.3); color: rgb(224, 240, 227); border: 1px solid rgba(255, 255, "
      "255, 0.18); border-radius: 6px; padding: 4px; }"));
  box->addWidget(MenuPageKit::field_row(QStringLiteral("Reason"), _report_reason));
  QPushButton* send = MenuPageKit::button(QStringLiteral("Send report"), compact);
  connect(send, &QPushButton::clicked, this, &GameMenu::_send_report);
  QPushButton* back = MenuPageKit::button(QStringLiteral("Back"), compact);
  connect(back, &QPushButton::clicked, this, [this] { show_page(QString()); });
  box->addWidget(MenuPageKit::foot(send, back));
}

// --- hosting and joining

void GameMenu::_start_server() {
  const int port = port_from(_port_field ? _port_field->text() : QString());
  // host_game returns nothing, so the port is stored and the menu closed without waiting for an
  // outcome.
  if (_root) _root->host_game(port);
  if (_session) {
    _session->port = port;
    _session->save_config();
  }
  close();
}

void GameMenu::_connect() {
  // Trimmed before the tests below, so a field holding only spaces counts as empty and becomes the
  // default address.
  QString address = _address_field ? _address_field->text().trimmed() : QString();
  if (address.isEmpty()) address = QString::fromLatin1(DEFAULT_ADDRESS);
  // A code has no port of its own to go with it: this path skips the port field and saves nothing,
  // since host and port both arrive with the answer in _on_join_resolved.
  if (is_session_code(address)) {
    // Only the message is put in capitals; resolve_join gets the text as typed, so "ab12cd" is
    // shown as "AB12CD" but passed on unchanged.
    set_status(QStringLiteral("Looking up session %1\u2026").arg(address.toUpper()), MUTED_COLOR);
    // The answer comes as join_resolved or join_failed; the menu stays open for it.
    if (_session) _session->resolve_join(address);
    return;
  }
  const int port = port_from(_port_field ? _port_field->text() : QString());
  if (_root) _root->join_game(address, port);
  // Saved for the next visit: _page_join fills its address from host_ip and shows the port as the
  // placeholder.
  if (_session) {
    _session->host_ip = address;
    _session->port = port;
    _session->save_config();
  }
  close();
}

// Finishes what _connect began with a code. The resolved host and port replace the stored ones, so
// the join page later offers that address and not the code.
void GameMenu::_on_join_resolved(const QString& host, int port, const QString& game_id, const QString& game_name) {
  (void)game_id;
  if (_session) {
    _session->host_ip = host;
    _session->port = port;
    _session->save_config();
  }
  // A session without a name is announced by its host.
  set_status(QStringLiteral("Joining %1\u2026").arg(game_name.isEmpty() ? host : game_name), MUTED_COLOR);
  if (_root) _root->join_game(host, port);
  close();
}

// Leaves the menu open, so the player can correct the code and try again.
void GameMenu::_on_join_failed(const QString& message) { set_status(message, ERROR_COLOR); }

// --- reporting

void GameMenu::_send_report() {
  // The checks run from what the player can't mend on this page to what they can. This first one
  // also proves that _session is set, which the report_player call at the end relies on.
  if (!_session || !_session->is_signed_in()) {
    set_status(QStringLiteral("Sign in on the site to send reports."), ERROR_COLOR);
    return;
  }
  if (!_report_nicks || _report_nicks->count() == 0) {
    set_status(QStringLiteral("No other players to report."), ERROR_COLOR);
    return;
  }
  const QString nick = _report_nicks->currentText();
  const QString reason = _report_reason ? _report_reason->toPlainText().trimmed() : QString();
  // The reason is already trimmed, so padding doesn't help: "  bad  " counts as 3 and is refused,
  // while "cheat" just passes with 5.
  if (nick.isEmpty() || reason.size() < 5) {
    set_status(QStringLiteral("Pick a player and describe the problem (5+ characters)."), ERROR_COLOR);
    return;
  }
  set_status(QStringLiteral("Sending\u2026"), MUTED_COLOR);
  // The result comes later, through _on_report_done or _on_report_failed.
  if (_api) _api->report_player(_session->site_url, _session->token, nick, reason);
}

void GameMenu::_on_report_done(const QString& message) {
  set_status(message.isEmpty() ? QStringLiteral("Done.") : message, SUCCESS_COLOR);
  // Main at once; the report page stays on screen a moment with the answer.
  _page.clear();
  if (engine::SceneTree* t = tree()) {
    // The player may close the menu or open another page during the delay. The body is therefore
    // rebuilt only if the menu is open and _page is still empty; with the sound page open by then,
    // the timer does nothing.
    t->create_timer(REPORT_RETURN_SECONDS, [this] {
      if (_open && _page.isEmpty()) _build_body();
    }, this);
  }
}

// _page keeps its value, unlike after a success, so the player stays on the report page and can
// send again.
void GameMenu::_on_report_failed(const QString& message) { set_status(message, ERROR_COLOR); }
