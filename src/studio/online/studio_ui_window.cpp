// The Studio window, built once: header, tab buttons, the two toolbars, the
// sign-in panel, a card area and a status line per tab.

#include "studio/online/studio_ui.h"

#include "engine/core/resources.h"
#include "engine/platform/os.h"
#include "engine/ui/windows.h"
#include "shell/stylesheet.h"
#include "studio/online/studio_api.h"
#include "studio/online/studio_ui_style.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using studio_ui_style::make_button;
using studio_ui_style::make_label;

namespace {

// Builds the Studio window on first use and leaves its parts in members that the rest of StudioUI
// updates. _ensure_window() stacks the pieces from the _build_ methods in one column, with the
// widgets of both tabs side by side in the same layout, creates the sign-in timer, and finally
// brings the account line and the tab display up to date. Clicks are wired where each button is
// made, so the methods that react to them can count on the window being there.
const engine::Color TITLE_COLOR{0.95f, 0.95f, 0.95f};
const engine::Color SUBTITLE_COLOR{0.62f, 0.66f, 0.62f};
const engine::Color TEXT_COLOR{0.82f, 0.84f, 0.82f};
const engine::Color HINT_COLOR{0.6f, 0.62f, 0.6f};
constexpr int LOGO_SIZE = 34;
constexpr int TAB_MIN_W = 140;
constexpr int TAB_MIN_H = 28;

}  // namespace

void StudioUI::_ensure_window() {
  // Makes repeated calls cheap and harmless to the existing widgets: handlers call this first
  // whenever they are about to touch the window, without knowing whether it was opened before.
  if (window) return;
  QWidget* w = studio_ui_style::make_window(engine::ui::Windows::main_window(), QStringLiteral("StudioWindow"),
                                            QStringLiteral("Zolvar Studio"), QSize(WINDOW_MIN_W, WINDOW_MIN_H));
  w->resize(WINDOW_W, WINDOW_H);
  // Events of the window pass through StudioUI::eventFilter() before the window handles them.
  w->installEventFilter(this);
  window = w;

  auto* box = new QVBoxLayout(w);
  box->setContentsMargins(14, 12, 14, 12);
  box->setSpacing(8);
  box->addWidget(_build_header());
  auto* divider = new QFrame();
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background-color: %1; border: 0px;").arg(Stylesheet::css(Stylesheet::PANEL_BORDER)));
  box->addWidget(divider);
  box->addWidget(_build_tab_row());
  box->addWidget(_build_games_toolbar());
  box->addWidget(_build_team_toolbar());
  _signin_panel = _build_signin_panel();
  box->addWidget(_signin_panel);
  // _build_grid_area() hands back its label and grid through plain pointers, so locals receive
  // them and the members are set afterwards. The same is done for the team area below.
  QLabel* games_empty = nullptr;
  QGridLayout* games_grid = nullptr;
  _games_scroll = _build_grid_area(&games_empty, &games_grid);
  _games_empty = games_empty;
  _games_grid = games_grid;
  // Only the two scroll areas have a stretch factor, so they take the spare height while the bars
  // and status lines keep their own.
  box->addWidget(_games_scroll, 1);
  QLabel* team_empty = nullptr;
  QGridLayout* team_grid = nullptr;
  _team_scroll = _build_grid_area(&team_empty, &team_grid);
  _team_empty = team_empty;
  _team_grid = team_grid;
  box->addWidget(_team_scroll, 1);
  _games_status = _build_status_line();
  _team_status = _build_status_line();
  box->addWidget(_games_status);
  box->addWidget(_team_status);

  // The sign-in poll: repeating, stopped until a start reply names its interval.
  auto* timer = new QTimer(this);
  // Seconds to milliseconds; _on_auth_started() replaces this value before it starts the timer.
  timer->setInterval(int(DEFAULT_POLL_INTERVAL * 1000));
  connect(timer, &QTimer::timeout, this, &StudioUI::_on_poll_tick);
  _poll_timer = timer;

  // These come last, once the header, both toolbars, both card areas and the status lines exist.
  _update_account_line();
  _apply_tab_display();
}

QWidget* StudioUI::_build_header() {
  auto* header = new QWidget();
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  auto* logo = new QLabel();
  // The size is fixed before the picture is read, so a missing or unreadable file leaves an empty
  // square and the titles stay in place.
  logo->setFixedSize(LOGO_SIZE, LOGO_SIZE);
  if (const auto bytes = engine::Resources::read(QStringLiteral("misc/ZolvarPic.png"))) {
    QPixmap pic;
    // The picture is fitted inside the square without distortion: one of 200 x 100 becomes 34 x
    // 17.
    if (pic.loadFromData(*bytes)) logo->setPixmap(pic.scaled(LOGO_SIZE, LOGO_SIZE, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  row->addWidget(logo);
  auto* titles = new QVBoxLayout();
  titles->setSpacing(0);
  titles->addWidget(make_label(QStringLiteral("Zolvar Studio"), TITLE_COLOR, 17));
  titles->addWidget(make_label(QStringLiteral("Publish, update and manage your games"), SUBTITLE_COLOR, 11));
  row->addLayout(titles);
  row->addStretch(1);
  // A starting text only; _ensure_window() calls _update_account_line() once the window is
  // complete.
  _account_label = make_label(QStringLiteral("Not signed in"), TEXT_COLOR, 12);
  row->addWidget(_account_label);
  _login_btn = make_button(QStringLiteral("Log in"), true, QStringLiteral("Sign in through the Zolvar website"));
  connect(_login_btn, &QPushButton::clicked, this, &StudioUI::_start_sign_in);
  row->addWidget(_login_btn);
  _logout_btn = make_button(QStringLiteral("Log out"));
  connect(_logout_btn, &QPushButton::clicked, this, &StudioUI::_logout);
  row->addWidget(_logout_btn);
  _site_btn = make_button(QStringLiteral("Open site"));
  connect(_site_btn, &QPushButton::clicked, this, [this] {
    // api is checked at the click, not when the button is made, so the window can be built before
    // the service is there.
    if (api) engine::Os::open_url(api->site_url);
  });
  row->addWidget(_site_btn);
  _close_btn = make_button(QStringLiteral("Close"));
  connect(_close_btn, &QPushButton::clicked, this, &StudioUI::_close_window);
  row->addWidget(_close_btn);
  return header;
}

QWidget* StudioUI::_build_tab_row() {
  auto* tabs = new QWidget();
  auto* row = new QHBoxLayout(tabs);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  // The games tab starts in the primary look and the team tab in the plain one.
  _games_tab_btn = make_button(QStringLiteral("My Games"), true);
  _team_tab_btn = make_button(QStringLiteral("Raru Vivudi Games"));
  for (QPushButton* b : {_games_tab_btn.data(), _team_tab_btn.data()}) {
    // Replaces the minimum height make_button() set, 26, with 28, and gives both tabs the same
    // least width.
    b->setMinimumSize(TAB_MIN_W, TAB_MIN_H);
    row->addWidget(b);
  }
  row->addStretch(1);
  // The words "games" and "team" are the keys _select_tab() receives; they must stay the same
  // wherever tabs are compared.
  connect(_games_tab_btn, &QPushButton::clicked, this, [this] { _select_tab(QStringLiteral("games")); });
  connect(_team_tab_btn, &QPushButton::clicked, this, [this] { _select_tab(QStringLiteral("team")); });
  return tabs;
}

QWidget* StudioUI::_build_games_toolbar() {
  auto* bar = new QWidget();
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  _new_game_btn = make_button(QStringLiteral("New Game…"), true, QStringLiteral("Create a new blank local project"));
  _publish_btn = make_button(QStringLiteral("Publish Current Project…"), false,
                             QStringLiteral("Upload the world that is open in the editor"));
  connect(_new_game_btn, &QPushButton::clicked, this, &StudioUI::_open_new_game);
  connect(_publish_btn, &QPushButton::clicked, this, &StudioUI::_open_publish);
  _games_refresh_btn = make_button(QStringLiteral("Refresh"));
  // This button reloads through refresh(), while the one on the team toolbar calls
  // _load_team_sessions() directly.
  connect(_games_refresh_btn, &QPushButton::clicked, this, &StudioUI::refresh);
  row->addWidget(_new_game_btn);
  row->addWidget(_publish_btn);
  row->addWidget(_games_refresh_btn);
  row->addStretch(1);
  row->addWidget(make_label(QStringLiteral("Games are shown after moderation approves them."), HINT_COLOR, 11));
  // Kept in a member so that the bar can be reached as a whole, buttons and note together. The
  // team toolbar is kept the same way.
  _games_toolbar = bar;
  return bar;
}

QWidget* StudioUI::_build_team_toolbar() {
  auto* bar = new QWidget();
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  _host_btn = make_button(QStringLiteral("Host Current Project…"), true,
                          QStringLiteral("Open Raru Vivudi for the world in the editor"));
  connect(_host_btn, &QPushButton::clicked, this, &StudioUI::_host_current_project);
  _team_refresh_btn = make_button(QStringLiteral("Refresh"));
  connect(_team_refresh_btn, &QPushButton::clicked, this, &StudioUI::_load_team_sessions);
  row->addWidget(_host_btn);
  row->addWidget(_team_refresh_btn);
  row->addStretch(1);
  _team_toolbar = bar;
  return bar;
}

QFrame* StudioUI::_build_signin_panel() {
  auto* panel = new QFrame();
  // card_sheet() selects by this name, so the two literals must change together; otherwise the
  // panel loses its background and border. The name also keeps the border off the labels inside.
  panel->setObjectName(QStringLiteral("SignInPanel"));
  panel->setStyleSheet(studio_ui_style::card_sheet(QStringLiteral("SignInPanel")));
  auto* box = new QVBoxLayout(panel);
  box->setContentsMargins(14, 12, 14, 12);
  box->setSpacing(6);
  box->addWidget(make_label(QStringLiteral("Sign in to Zolvar"), TITLE_COLOR, 15));
  QLabel* text = make_label(QStringLiteral("Studio opens the website. Log in there, compare the code and approve the "
                                           "connection. Your password never enters the editor."),
                            TEXT_COLOR, 12);
  text->setWordWrap(true);
  box->addWidget(text);
  _code_label = make_label(QStringLiteral("Code: —"), CODE_COLOR, 24);
  // Lets the user select the code and copy it.
  _code_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  box->addWidget(_code_label);
  _hint_label = make_label(QString(), HINT_COLOR, 12);
  _hint_label->setWordWrap(true);
  // The hint can hold the sign-in address when no browser opened, so it must be possible to select
  // and copy it.
  _hint_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  box->addWidget(_hint_label);
  auto* row = new QHBoxLayout();
  _cancel_btn = make_button(QStringLiteral("Cancel"));
  // Hidden until _on_auth_started() has a code to show; before that there is no polling to cancel.
  _cancel_btn->hide();
  connect(_cancel_btn, &QPushButton::clicked, this, &StudioUI::_cancel_sign_in);
  row->addWidget(_cancel_btn);
  row->addStretch(1);
  box->addLayout(row);
  return panel;
}

// Builds the scrolling card area of one tab. Both out pointers must be valid, as they are written
// without a check. The label and the grid belong to the content widget, which the scroll area
// owns, so they live exactly as long as the returned area unless deleted earlier.
QScrollArea* StudioUI::_build_grid_area(QLabel** empty, QGridLayout** grid) {
  auto* scroll = new QScrollArea();
  // The content follows the width of the area, which lets the label wrap and the columns share the
  // space.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget();
  content->setStyleSheet(QStringLiteral("background: transparent;"));
  auto* box = new QVBoxLayout(content);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(GRID_GAP);
  QLabel* label = make_label(QString(), HINT_COLOR, 13);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  box->addWidget(label);
  auto* cards = new QGridLayout();
  cards->setSpacing(GRID_GAP);
  cards->setContentsMargins(0, 0, 0, 0);
  // Equal stretch gives empty columns their share too, so a single card keeps to its own column
  // instead of spreading over the row.
  for (int c = 0; c < GRID_COLUMNS; ++c) cards->setColumnStretch(c, 1);
  box->addLayout(cards);
  // Takes the height left over, which keeps a short list of cards at the top.
  box->addStretch(1);
  scroll->setWidget(content);
  *empty = label;
  *grid = cards;
  return scroll;
}

QLabel* StudioUI::_build_status_line() {
  QLabel* line = make_label(QString(), STATUS_COLOR, 12);
  // Reserves the line's height while it has no text, so the layout does not jump when a message
  // appears.
  line->setMinimumHeight(18);
  return line;
}
