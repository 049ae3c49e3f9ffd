// The My Games cards with their actions and the deletion question, and the
// co-editing session cards.

#include "studio/online/studio_ui.h"

#include "engine/core/variant_util.h"
#include "engine/platform/os.h"
#include "studio/online/cover_picture.h"
#include "studio/online/studio_api.h"
#include "studio/online/studio_ui_style.h"

#include <QDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

using studio_ui_style::make_button;
using studio_ui_style::make_label;

namespace {

const engine::Color NAME_COLOR{0.93f, 0.93f, 0.93f};
const engine::Color GREY{0.62f, 0.62f, 0.62f};
constexpr const char* UNAVAILABLE = "Raru Vivudi is unavailable.";

// Missing and null fields both give an empty string, so callers test isEmpty() alone.
QString text_of(const QVariantMap& m, const char* key) {
  const QVariant v = m.value(QString::fromLatin1(key));
  return v.isValid() && !v.isNull() ? v.toString() : QString();
}

int int_of(const QVariantMap& m, const char* key, int fallback) {
  const QVariant v = m.value(QString::fromLatin1(key));
  if (!v.isValid() || v.isNull()) return fallback;
  bool ok = false;
  // Goes through double so that fractions and numeric text are accepted too: 12.9 gives 12, "8"
  // gives 8, and "abc" gives the fallback.
  const double d = v.toDouble(&ok);
  return ok ? int(d) : fallback;
}

// A wrapped title of at most two lines.
QLabel* title_label(const QString& text) {
  QLabel* l = make_label(text, NAME_COLOR, 13);
  l->setWordWrap(true);
  // Longer titles are cut off rather than making the card taller. With a line spacing of 17 the
  // limit is 36 pixels.
  l->setMaximumHeight(QFontMetrics(l->font()).lineSpacing() * 2 + 2);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return l;
}

QFrame* make_card(const char* object_name) {
  auto* card = new QFrame();
  card->setObjectName(QString::fromLatin1(object_name));
  // The frame and its style sheet get the same object name; keep the two equal so that the sheet
  // finds its frame.
  card->setStyleSheet(studio_ui_style::card_sheet(QString::fromLatin1(object_name)));
  return card;
}

}  // namespace

// ---------------------------------------------------------------- My Games

void StudioUI::_on_games_loaded(const QVariantList& games) {
  _ensure_window();
  // Each answer replaces the whole set of cards; nothing is merged with the earlier ones.
  _clear_grid(_games_grid);
  for (const QVariant& entry : games) {
    if (engine::is_map(entry)) _add_to_grid(_games_grid, _make_game_card(entry.toMap()));
  }
  // Set on every load because _show_signed_out() writes its sign-in request into the same label.
  _games_empty->setText(QStringLiteral("No games yet. Create a world and publish it from here."));
  _games_empty->setVisible(games.isEmpty());
  _set_status(_games_status, QStringLiteral("%1 game(s) on your account.").arg(games.size()), false);
}

// Cards from an earlier load stay in place; only the status line changes.
void StudioUI::_on_games_failed(const QString& message) { _set_games_status(message, true); }

// Builds one card from a server record. The card has no parent yet; it gets one when
// _add_to_grid() puts it into the layout.
QWidget* StudioUI::_make_game_card(const QVariantMap& game) {
  QFrame* card = make_card("GameCard");
  auto* box = new QVBoxLayout(card);
  box->setContentsMargins(1, 1, 1, 8);
  box->setSpacing(6);

  const QString name = text_of(game, "name");
  auto* cover = new CoverPicture();
  cover->setObjectName(QStringLiteral("GameCover"));
  cover->setFixedHeight(CARD_COVER_H);
  // Drawn from the name first, so the card has a picture while the cover loads and keeps it when
  // the record has no image address.
  cover->set_image(placeholder_picture(name.isEmpty() ? QStringLiteral("?") : name));
  box->addWidget(cover);
  const QString image = absolute_url(text_of(game, "imageUrl"));
  if (!image.isEmpty()) _load_thumbnail(image, cover);

  auto* body = new QVBoxLayout();
  body->setContentsMargins(8, 0, 8, 0);
  body->setSpacing(4);
  body->addWidget(title_label(name.isEmpty() ? QStringLiteral("Untitled") : name));

  const QString status = text_of(game, "status");
  // The starting value also covers a missing or unknown status: whatever is not approved, rejected
  // or draft reads "In review".
  QString status_text = QStringLiteral("In review");
  engine::Color status_color = REVIEW_COLOR;
  if (status == QLatin1String("approved")) {
    status_text = QStringLiteral("Published");
    status_color = PUBLISHED_COLOR;
  } else if (status == QLatin1String("rejected")) {
    status_text = QStringLiteral("Rejected by moderation");
    status_color = ERROR_COLOR;
  } else if (status == QLatin1String("draft")) {
    // A draft whose draftOf is filled is shown as a copy; one without it is a world that is merely
    // stored.
    status_text = text_of(game, "draftOf").isEmpty() ? QStringLiteral("Saved on server") : QStringLiteral("Unpublished copy");
    status_color = DRAFT_COLOR;
  }
  QLabel* status_label = make_label(status_text, status_color, 11);
  status_label->setObjectName(QStringLiteral("GameStatus"));
  body->addWidget(status_label);

  auto* first = new QHBoxLayout();
  QPushButton* open_btn = make_button(QStringLiteral("Open"), false, QStringLiteral("Download this world and open it in the editor"));
  QPushButton* changes_btn = make_button(QStringLiteral("Publish Changes"), true,
                                         QStringLiteral("Replace the published world with the one open in the editor"));
  first->addWidget(open_btn);
  first->addWidget(changes_btn);
  body->addLayout(first);
  auto* second = new QHBoxLayout();
  QPushButton* settings_btn = make_button(QStringLiteral("Settings"));
  QPushButton* site_btn = make_button(QStringLiteral("Site"));
  QPushButton* delete_btn = make_button(QStringLiteral("Delete"), false, QStringLiteral("Delete this game from the site"));
  second->addWidget(settings_btn);
  second->addWidget(site_btn);
  second->addWidget(delete_btn);
  body->addLayout(second);
  box->addLayout(body);

  // The handlers hold their own copy of the record, because the reference passed in is gone by the
  // time a button is clicked. They therefore act on the record as it was when the card was made.
  connect(open_btn, &QPushButton::clicked, this, [this, game] { _open_game_world(game); });
  connect(changes_btn, &QPushButton::clicked, this, [this, game] { _open_publish_changes(game); });
  connect(settings_btn, &QPushButton::clicked, this, [this, game] { _open_edit(game); });
  connect(site_btn, &QPushButton::clicked, this, [this, game] { engine::Os::open_url(game_page_url(game)); });
  connect(delete_btn, &QPushButton::clicked, this, [this, game] { _ask_delete(game); });
  return card;
}

QString StudioUI::_site_base() const {
  // Without a client the base is empty, and game_page_url() then returns just the path.
  QString base = api ? api->site_url.trimmed() : QString();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base;
}

QString StudioUI::game_page_url(const QVariantMap& game) const {
  const QString base = _site_base();
  const QString id = text_of(game, "_id");
  // Only an approved game with an id gets its own page; a draft, a rejected game or one in review
  // leads to the general page instead.
  if (text_of(game, "status") == QLatin1String("approved") && !id.isEmpty()) {
    // The id is encoded so that it cannot break the query: "a b/c" becomes "a%20b%2Fc".
    return base + QStringLiteral("/game.html?id=") + QString::fromLatin1(QUrl::toPercentEncoding(id));
  }
  return base + QStringLiteral("/velmora.html");
}

// Asks before deleting and returns at once. The request is sent from the confirm button's handler,
// by the id copied here.
void StudioUI::_ask_delete(const QVariantMap& game) {
  // One question at a time: an earlier one still open is discarded before the new one takes its
  // place in _delete_dialog.
  if (_delete_dialog) _delete_dialog->deleteLater();
  QString name = text_of(game, "name");
  if (name.isEmpty()) name = QStringLiteral("this game");
  const QString id = text_of(game, "_id");
  auto* dialog = new QDialog(window);
  dialog->setObjectName(QStringLiteral("DeleteGameDialog"));
  dialog->setWindowTitle(QStringLiteral("Delete game"));
  dialog->setAttribute(Qt::WA_StyledBackground);
  dialog->setStyleSheet(studio_ui_style::window_sheet(QStringLiteral("DeleteGameDialog")));
  auto* box = new QVBoxLayout(dialog);
  QLabel* text = make_label(QStringLiteral("Delete «") + name + QStringLiteral("» from the site? This cannot be undone."),
                            NAME_COLOR, 12);
  text->setWordWrap(true);
  box->addWidget(text);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  QPushButton* cancel = make_button(QStringLiteral("Cancel"));
  QPushButton* confirm = make_button(QStringLiteral("Delete"), true);
  row->addWidget(cancel);
  row->addWidget(confirm);
  box->addLayout(row);
  // The dialog is the context object, so the connection ends with it. The client is checked at the
  // click, since it may have gone while the question was open.
  connect(confirm, &QPushButton::clicked, dialog, [this, dialog, id] {
    dialog->hide();
    dialog->deleteLater();
    if (api) api->delete_game(id);
  });
  connect(cancel, &QPushButton::clicked, dialog, [dialog] {
    dialog->hide();
    dialog->deleteLater();
  });
  // Escape and the title bar's close button end in rejected(). The two buttons hide the dialog
  // without that signal, so their handlers schedule the deletion themselves.
  connect(dialog, &QDialog::rejected, dialog, &QObject::deleteLater);
  _delete_dialog = dialog;
  dialog->resize(420, 140);
  // show() does not block as exec() would, so the editor keeps running while the question is open.
  dialog->show();
  dialog->raise();
}

// ---------------------------------------------------------------- sessions

void StudioUI::_load_team_sessions() {
  // Signed out, it returns before touching any label, which leaves the message from
  // _show_signed_out() in place.
  if (!api || !api->is_logged_in()) return;
  _ensure_window();
  // Hidden while the request runs, so "no sessions" is not claimed too early. Cards already there
  // stay until the new list arrives.
  _team_empty->hide();
  _set_status(_team_status, QStringLiteral("Loading Raru Vivudi games…"), false);
  api->fetch_team_sessions();
}

void StudioUI::_on_team_sessions_loaded(const QVariantList& sessions) {
  _ensure_window();
  _clear_grid(_team_grid);
  // Counts the cards made, not the entries received. Of five entries, one that is no map and one
  // without a code leave "3 Raru Vivudi session(s)."
  int shown = 0;
  for (const QVariant& entry : sessions) {
    if (!engine::is_map(entry)) continue;
    const QVariantMap row = entry.toMap();
    // A session without a code cannot be joined.
    if (text_of(row, "code").isEmpty()) continue;
    _add_to_grid(_team_grid, _make_session_card(row));
    ++shown;
  }
  _team_empty->setText(QStringLiteral("No Raru Vivudi sessions are open for you yet. Start one from the current project."));
  // Goes by the cards, so a list whose entries were all skipped still shows the message.
  _team_empty->setVisible(shown == 0);
  _set_status(_team_status, QStringLiteral("%1 Raru Vivudi session(s).").arg(shown), false);
}

// Replaces the loading text with the error and leaves the cards of the last successful load.
void StudioUI::_on_team_sessions_failed(const QString& message) {
  _ensure_window();
  _set_status(_team_status, message, true);
}

QWidget* StudioUI::_make_session_card(const QVariantMap& session) {
  QFrame* card = make_card("SessionCard");
  auto* box = new QVBoxLayout(card);
  box->setContentsMargins(10, 8, 10, 8);
  box->setSpacing(4);
  QString title = text_of(session, "projectName").trimmed();
  if (title.isEmpty()) title = QStringLiteral("Untitled project");
  box->addWidget(title_label(title));
  QString host = text_of(session, "host");
  if (host.isEmpty()) host = QStringLiteral("?");
  box->addWidget(make_label(QStringLiteral("Hosted by ") + host, GREY, 11));

  QString role = text_of(session, "role");
  // A missing role counts as "view", and any role other than "owner" or "edit" is also labelled
  // Viewer, the least a member can be told.
  if (role.isEmpty()) role = QStringLiteral("view");
  QString role_text = QStringLiteral("Viewer");
  engine::Color role_color = VIEWER_COLOR;
  if (role == QLatin1String("owner")) {
    role_text = QStringLiteral("Owner");
    role_color = REVIEW_COLOR;
  } else if (role == QLatin1String("edit")) {
    role_text = QStringLiteral("Editor");
    role_color = PUBLISHED_COLOR;
  }
  // A record without numbers or role reads "1/16 players  ·  You: Viewer".
  QLabel* players = make_label(QStringLiteral("%1/%2 players  ·  You: %3")
                                   .arg(int_of(session, "players", 1))
                                   .arg(int_of(session, "maxPlayers", 16))
                                   .arg(role_text),
                               role_color, 11);
  players->setObjectName(QStringLiteral("SessionPlayers"));
  box->addWidget(players);
  const QString code = text_of(session, "code");
  box->addWidget(make_label(QStringLiteral("Code: ") + code, SESSION_CODE_COLOR, 12));

  // The owner has no session to join, so the button opens hosting for the project now in the
  // editor; everyone else joins by the code on the card.
  const bool owner = role == QLatin1String("owner");
  QPushButton* action = make_button(owner ? QStringLiteral("Open Raru Vivudi") : QStringLiteral("Join"), !owner);
  if (owner) connect(action, &QPushButton::clicked, this, &StudioUI::_host_current_project);
  else connect(action, &QPushButton::clicked, this, [this, code] { _join_session(code); });
  auto* row = new QHBoxLayout();
  row->addWidget(action);
  row->addStretch(1);
  box->addLayout(row);
  return card;
}

void StudioUI::_join_session(const QString& code) {
  // The editor may not offer this operation. The window then stays open to show the refusal, as
  // hiding it first would hide the message too.
  if (!editor.join_by_code) {
    _ensure_window();
    _set_status(_team_status, QString::fromLatin1(UNAVAILABLE), true);
    return;
  }
  if (window) window->hide();
  editor.join_by_code(code);
}

// Works like _join_session() but passes no code: the editor hosts whatever project is open,
// whichever card was clicked.
void StudioUI::_host_current_project() {
  if (!editor.open_host_for_current_project) {
    _ensure_window();
    _set_status(_team_status, QString::fromLatin1(UNAVAILABLE), true);
    return;
  }
  if (window) window->hide();
  editor.open_host_for_current_project();
}
