// Start, screen, boot, sign-in and failures of the Client menu.

#include "client/client_menu.h"

#include "client/client_api.h"
#include "client/client_session.h"
#include "engine/core/console.h"
#include "engine/core/paths.h"
#include "engine/core/resources.h"
#include "engine/platform/os.h"
#include "engine/ui/windows.h"
#include "shell/client_ui_kit.h"
#include "shell/discord_presence.h"
#include "shell/settings.h"
#include "shell/stylesheet.h"
#include "shell/ui_scale.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Null when there is no main window or it is not a QMainWindow; the callers check for that and go
// on without one.
QMainWindow* main_window() { return qobject_cast<QMainWindow*>(engine::ui::Windows::main_window()); }

// The screen's root: tells the menu when its width changes.
class ScreenWidget : public QWidget {
public:
  // A plain callback is enough here, so the class needs no signal of its own. It stays unset until
  // the end of _build_screen(), and resizes before that are ignored.
  std::function<void()> on_resize;

protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    if (on_resize) on_resize();
  }
};

}  // namespace

void Client::paint_label(QLabel* label, const engine::Color& c) {
  if (!label) return;
  // The style sheet does the painting. The property keeps the same colour in a form that other
  // code can read back without parsing the style text, so both have to change together.
  label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(Stylesheet::css(c)));
  label->setProperty("text_color", c.to_qcolor());
}

Client::Client(ClientSession* session, DiscordPresence* presence)
    : engine::Node(QStringLiteral("Client")), _session(session), _presence(presence) {}

Client::~Client() {
  // cancel() drops the request without emitting a failure, so no slot of this menu runs while it
  // is being destroyed.
  if (_api) _api->cancel();
  _drop_join_subscription();
  // Qt would break this link only in the QObject destructor, when the members the lambda uses are
  // already gone.
  if (_token_wait) disconnect(_token_wait);
  // A screen that never went into the window is ours to free.
  if (_screen && !_screen->parent()) delete _screen.data();
}

QString Client::domain() { return QUrl(QString::fromLatin1(ClientSession::DEFAULT_SITE)).host(); }

// Turns a game id into a bare file name. Slashes and dots become underscores too, so "../x" gives
// "___x" and the result holds no folder part. A character outside the basic plane takes two UTF-16
// units and gives two underscores.
QString Client::world_file_name(const QString& game_id) {
  QString out;
  for (const QChar c : game_id) {
    const ushort u = c.unicode();
    const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
    out += keep ? c : QChar('_');
  }
  return out;
}

QString Client::world_path_for(const QString& game_id) const {
  return engine::Paths::user_data_file(QString::fromLatin1(WORLDS_DIR) + QChar('/') + world_file_name(game_id) +
                                       QString::fromLatin1(WORLD_EXT));
}

void Client::_log(const QString& line) {
  // The line end is added here, so callers pass the bare text.
  if (_session) _session->write_log(line + QChar('\n'));
}

// --- start

void Client::ready() {
  if (_session) {
    _session->client_mode = true;
  } else {
    engine::print_error(QStringLiteral("🎮 Client: the client session service is missing"));
  }
  _api = new ClientApi();
  // The tree owns the client from here on. Its signals are connected next, before _boot() can
  // start a call, because a call with a bad address answers before it returns.
  add_child(_api);
  _connect_api();
  // The pointer is free in the menu.
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  _print_build();
  _build_screen();
  UIScale::apply(_screen, Settings::get_ui_content_scale());
  if (_presence) {
    _presence->start();
    _presence->set_menu();
  }
  // process() moves the progress bar and runs the step that waits for it, so without this neither
  // would advance.
  set_process(true);
  // Deferred, so that the first sign-in step runs after ready() has returned. Passing this ties
  // the call to the menu.
  if (tree()) tree()->call_deferred([this] { _boot(); }, this);
}

void Client::exit_tree() {
  // No answer may reach a menu that is gone.
  if (_api) _api->cancel();
  _drop_join_subscription();
  _stop_refresh();
}

void Client::_print_build() {
  const QString build = _session ? QString::fromLatin1(ClientSession::CLIENT_BUILD) : QString();
  engine::print(QStringLiteral("🎮 Client build: ") + (_session ? build : QStringLiteral("?")));
  if (QMainWindow* window = main_window()) window->setWindowTitle(QStringLiteral("Zolvar Client ") + build);
}

// Runs once for each ClientApi: a second round of connections would deliver every answer twice. A
// typed login and a link's handshake both arrive in _on_login_succeeded(), which tells them apart
// by _login_from_code.
void Client::_connect_api() {
  connect(_api, &ClientApi::login_succeeded, this, &Client::_on_login_succeeded);
  connect(_api, &ClientApi::login_failed, this, &Client::_on_login_failed);
  connect(_api, &ClientApi::profile_loaded, this, &Client::_on_profile_loaded);
  connect(_api, &ClientApi::profile_failed, this, &Client::_on_profile_failed);
  connect(_api, &ClientApi::game_loaded, this, &Client::_on_game_loaded);
  connect(_api, &ClientApi::game_failed, this, &Client::_on_game_failed);
  connect(_api, &ClientApi::games_found, this, &Client::_on_games_found);
  connect(_api, &ClientApi::games_failed, this, &Client::_on_games_failed);
  connect(_api, &ClientApi::home_loaded, this, &Client::_on_home_loaded);
  connect(_api, &ClientApi::home_failed, this, &Client::_on_home_failed);
  connect(_api, &ClientApi::world_downloaded, this, &Client::_on_world_downloaded);
  connect(_api, &ClientApi::world_failed, this, &Client::_on_world_failed);
}

// --- screen

void Client::_build_screen() {
  auto* screen = new ScreenWidget();
  screen->setObjectName(QStringLiteral("ClientMenu"));
  screen->setAutoFillBackground(true);
  QPalette pal = screen->palette();
  pal.setColor(QPalette::Window, QColor(18, 20, 19));
  screen->setPalette(pal);
  _screen = screen;
  auto* outer = new QVBoxLayout(screen);
  outer->setContentsMargins(0, 0, 0, 0);

  _scroll = new QScrollArea();
  _scroll->setObjectName(QStringLiteral("MenuScroll"));
  _scroll->setWidgetResizable(true);
  _scroll->setFrameShape(QFrame::NoFrame);
  // The column's width is set by _fit_column(), so content is meant to scroll only up and down.
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(_scroll);

  auto* holder = new QWidget();
  holder->setObjectName(QStringLiteral("MenuHolder"));
  holder->setAutoFillBackground(true);
  holder->setPalette(pal);
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 24, 0, 24);
  _column = new QWidget();
  _column->setObjectName(QStringLiteral("MenuColumn"));
  // The equal stretches on both sides keep the column centred at whatever width _fit_column()
  // gives it.
  row->addStretch(1);
  row->addWidget(_column, 0, Qt::AlignTop);
  row->addStretch(1);
  _scroll->setWidget(holder);
  // The viewport paints no background of its own, so the dark colour from the shared palette shows
  // through.
  _scroll->viewport()->setAutoFillBackground(false);

  auto* col = new QVBoxLayout(_column);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  col->addWidget(_build_header());

  _status = ClientUiKit::make_title(QStringLiteral("Starting…"), 18);
  _status->setObjectName(QStringLiteral("Status"));
  _status->setWordWrap(true);
  col->addWidget(_status);

  _bar = new QFrame();
  _bar->setObjectName(QStringLiteral("ProgressBar"));
  _bar->setFixedSize(BAR_WIDTH, BAR_HEIGHT);
  _bar->setStyleSheet(QStringLiteral("QFrame#ProgressBar { background: %1; border-radius: 3px; }")
                          .arg(Stylesheet::css(engine::Color(0.16f, 0.17f, 0.16f))));
  // The fill is a child of the bar without a layout, so _set_bar_fill() can set its width
  // directly; a layout would resize it again.
  _bar_fill = new QFrame(_bar);
  _bar_fill->setObjectName(QStringLiteral("ProgressFill"));
  _bar_fill->setGeometry(0, 0, 0, BAR_HEIGHT);
  _bar_fill->setStyleSheet(QStringLiteral("QFrame#ProgressFill { background: %1; border-radius: 3px; }")
                               .arg(Stylesheet::css(engine::Color(0.36f, 0.66f, 0.42f))));
  col->addWidget(_bar, 0, Qt::AlignHCenter);

  _detail = ClientUiKit::make_label(QString(), 13, ERROR_RED);
  _detail->setObjectName(QStringLiteral("Detail"));
  _detail->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  _detail->setWordWrap(true);
  paint_label(_detail, ERROR_RED);
  col->addWidget(_detail);

  // The home panel, the sign-in panel and the button row are built once and start hidden. _boot()
  // hides them again on every run, and the step that ends the run shows the ones it needs.
  _home = _build_home_panel();
  _home->setVisible(false);
  col->addWidget(_home);
  _sign_in = _build_sign_in_panel();
  _sign_in->setVisible(false);
  col->addWidget(_sign_in);
  _button_row = _build_button_row();
  _button_row->setVisible(false);
  col->addWidget(_button_row);
  col->addStretch(1);

  // Set only now that the column exists, since _fit_column() resizes it.
  screen->on_resize = [this] { _fit_column(); };
  if (QMainWindow* window = main_window()) {
    // The window takes ownership of the screen here and deletes the central widget it had before.
    window->setCentralWidget(screen);
  } else {
    // Without a window the screen keeps no parent, and the destructor frees it. The size gives
    // _fit_column() a width to work from.
    screen->resize(1280, 720);
  }
  // Called directly as well, because the resize event may come only when the screen is shown.
  _fit_column();
}

void Client::_fit_column() {
  if (!_screen || !_column) return;
  // The column follows the window less a margin, up to COLUMN_WIDTH. The minimum is applied last,
  // so in a very narrow window it wins and the column is wider than the space left for it.
  const int width = std::max(COLUMN_MIN_WIDTH, std::min(COLUMN_WIDTH, _screen->width() - COLUMN_WINDOW_MARGIN));
  _column->setFixedWidth(width);
  if (_settings) {
    // The settings layer covers the whole screen and is placed by hand, so it has to be resized
    // here along with the window. Its inner panel is found by object name: renaming
    // "SettingsPanel" would silently leave the panel at its old width.
    _settings->setGeometry(_screen->rect());
    if (auto* panel = _settings->findChild<QWidget*>(QStringLiteral("SettingsPanel"))) {
      const int w = std::max(COLUMN_MIN_WIDTH, std::min(SETTINGS_WIDTH, _screen->width() - SETTINGS_WINDOW_MARGIN));
      panel->setFixedWidth(w);
    }
  }
}

QWidget* Client::_build_header() {
  auto* header = new QWidget();
  header->setObjectName(QStringLiteral("Header"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addStretch(1);
  const QString logo_path = engine::Resources::path(QString::fromLatin1(LOGO));
  QPixmap logo;
  // A missing or unreadable logo is left out, and the titles stand alone in the header.
  if (!logo_path.isEmpty() && logo.load(logo_path)) {
    auto* image = new QLabel();
    image->setObjectName(QStringLiteral("Logo"));
    image->setFixedSize(64, 64);
    image->setScaledContents(true);
    image->setPixmap(logo);
    row->addWidget(image);
  }
  auto* titles = ClientUiKit::make_box(2);
  QLabel* title = ClientUiKit::make_title(QStringLiteral("Zolvar"), 30);
  title->setObjectName(QStringLiteral("Title"));
  title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QLabel* tagline = ClientUiKit::make_label(QStringLiteral("Create and be inspired!"), 13, NEUTRAL_GREY);
  tagline->setObjectName(QStringLiteral("Tagline"));
  titles->layout()->addWidget(title);
  titles->layout()->addWidget(tagline);
  row->addWidget(titles);
  row->addStretch(1);
  return header;
}

QFrame* Client::_build_sign_in_panel() {
  QFrame* panel = ClientUiKit::make_panel(COLUMN_MIN_WIDTH - 40);
  panel->setObjectName(QStringLiteral("SignInPanel"));
  // Relies on make_panel() giving its frame a QVBoxLayout; with another kind of layout the cast
  // gives null and the lines below cannot work.
  auto* box = qobject_cast<QVBoxLayout*>(panel->layout());
  box->setSpacing(8);
  box->addWidget(ClientUiKit::make_title(QStringLiteral("Sign in to Zolvar"), 16));
  QLabel* hint = ClientUiKit::make_label(QStringLiteral("Use the same account as on %1. The password is sent only to the "
                                                        "official server and is never saved on this device.")
                                             .arg(domain()),
                                         12, NEUTRAL_GREY);
  hint->setObjectName(QStringLiteral("SignInHint"));
  hint->setWordWrap(true);
  box->addWidget(hint);

  // Asked when a game link would sign in as another account than the saved one.
  _switch_box = ClientUiKit::make_box(6);
  _switch_box->setObjectName(QStringLiteral("AccountSwitch"));
  _switch_text = ClientUiKit::make_label(QString(), 12, Stylesheet::LABEL_COLOR);
  _switch_text->setObjectName(QStringLiteral("AccountSwitchText"));
  _switch_text->setWordWrap(true);
  _switch_box->layout()->addWidget(_switch_text);
  _switch_use = ClientUiKit::make_button(QString());
  _switch_use->setObjectName(QStringLiteral("AccountSwitchUse"));
  _switch_keep = ClientUiKit::make_button(QString());
  _switch_keep->setObjectName(QStringLiteral("AccountSwitchKeep"));
  _switch_box->layout()->addWidget(_switch_use);
  _switch_box->layout()->addWidget(_switch_keep);
  _switch_box->setVisible(false);
  box->addWidget(_switch_box);

  box->addWidget(ClientUiKit::make_label(QStringLiteral("Username"), 12, Stylesheet::LABEL_COLOR));
  _user_field = ClientUiKit::make_edit(QStringLiteral("Username"));
  _user_field->setObjectName(QStringLiteral("UsernameField"));
  // The last known name is filled in, so a player whose session has run out types only the
  // password.
  if (_session && !_session->username.isEmpty()) _user_field->setText(_session->username);
  box->addWidget(_user_field);
  box->addWidget(ClientUiKit::make_label(QStringLiteral("Password"), 12, Stylesheet::LABEL_COLOR));
  _password_field = ClientUiKit::make_edit(QStringLiteral("Password"), true);
  _password_field->setObjectName(QStringLiteral("PasswordField"));
  box->addWidget(_password_field);
  _login_button = ClientUiKit::make_button(QStringLiteral("Log In"));
  _login_button->setObjectName(QStringLiteral("LogInButton"));
  box->addWidget(_login_button);
  _sign_in_status = ClientUiKit::make_label(QString(), 12, ERROR_RED);
  _sign_in_status->setObjectName(QStringLiteral("SignInStatus"));
  _sign_in_status->setWordWrap(true);
  paint_label(_sign_in_status, ERROR_RED);
  box->addWidget(_sign_in_status);
  QPushButton* on_site = ClientUiKit::make_button(QStringLiteral("Sign in on %1").arg(domain()));
  on_site->setObjectName(QStringLiteral("SignInOnSite"));
  box->addWidget(on_site);

  // Enter and the button lead to the same method. A second press while the first is under way is
  // ignored there through _busy.
  connect(_password_field, &QLineEdit::returnPressed, this, [this] { _try_login(); });
  connect(_login_button, &QPushButton::clicked, this, [this] { _try_login(); });
  connect(on_site, &QPushButton::clicked, this, [this] { _open_site(); });
  return panel;
}

QWidget* Client::_build_button_row() {
  auto* row = new QWidget();
  row->setObjectName(QStringLiteral("ButtonRow"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  _retry = ClientUiKit::make_button(QStringLiteral("Retry"));
  _retry->setObjectName(QStringLiteral("RetryButton"));
  _site_button = ClientUiKit::make_button(QStringLiteral("Open %1").arg(domain()));
  _site_button->setObjectName(QStringLiteral("SiteButton"));
  _settings_button = ClientUiKit::make_button(QStringLiteral("Settings"));
  _settings_button->setObjectName(QStringLiteral("SettingsButton"));
  layout->addWidget(_retry, 1);
  layout->addWidget(_site_button, 1);
  layout->addWidget(_settings_button, 1);
  // Retry starts the whole road again. _boot() ignores the click while a run is still under way.
  connect(_retry, &QPushButton::clicked, this, [this] { _boot(); });
  connect(_site_button, &QPushButton::clicked, this, [this] { _open_site(); });
  connect(_settings_button, &QPushButton::clicked, this, [this] { _open_settings(); });
  return row;
}

void Client::_open_site() {
  engine::Os::open_url(_session ? _session->site_url : QString::fromLatin1(ClientSession::DEFAULT_SITE));
}

void Client::_set_status(const QString& status, const QString& detail) {
  if (_status) _status->setText(status);
  if (_detail) _detail->setText(detail);
}

void Client::_set_detail_color(const engine::Color& c) { paint_label(_detail, c); }

void Client::_set_sign_in_status(const QString& text, const engine::Color& c) {
  if (!_sign_in_status) return;
  _sign_in_status->setText(text);
  paint_label(_sign_in_status, c);
}

// Only Retry depends on the argument; the row itself and the site button are shown in either case.
void Client::_show_button_row(bool retry) {
  if (_retry) _retry->setVisible(retry);
  if (_site_button) _site_button->setVisible(true);
  if (_button_row) _button_row->setVisible(true);
}

void Client::_stop_refresh() {
  if (_refresh) _refresh->stop();
}

bool Client::is_refresh_running() const { return _refresh && _refresh->is_active(); }

// --- progress bar

void Client::_set_bar_fill(double fraction) {
  // The exact fraction is kept next to the rounded pixel width, because _finish_bar_then() starts
  // its run from it.
  _bar_fraction = std::clamp(fraction, 0.0, 1.0);
  if (_bar_fill) _bar_fill->setFixedWidth(int(std::lround(_bar_fraction * BAR_WIDTH)));
}

// Only sets the start values; the movement happens in process(), frame by frame. The fill is put
// at 0 right away, so the previous run's length does not show for a frame.
void Client::_restart_bar() {
  if (_bar) _bar->setVisible(true);
  _set_bar_fill(0.0);
  _bar_from = 0.0;
  _bar_to = 1.0;
  _bar_time = 0.0;
  _bar_length = BAR_SECONDS;
  _bar_running = true;
}

void Client::_hide_bar() {
  if (_bar) _bar->setVisible(false);
  _bar_running = false;
}

// Runs the bar to its end, holds it there for a moment and then calls the given step. With no bar
// on show the step runs at once, before this method returns, so callers must be ready for both.
void Client::_finish_bar_then(std::function<void()> then) {
  // isVisibleTo() asks whether the bar itself was hidden. isVisible() would also be false while
  // the whole window is hidden, and would skip the run then.
  if (!_bar || !_bar->isVisibleTo(_column)) {
    then();
    return;
  }
  _bar_from = _bar_fraction;
  _bar_to = 1.0;
  _bar_time = 0.0;
  _bar_length = BAR_FINISH_SECONDS;
  _bar_running = true;
  // The hold is only counted down once the bar has stopped, because process() returns early while
  // it runs.
  _hold_left = BAR_HOLD_SECONDS;
  _after_bar = std::move(then);
}

void Client::process(double delta) {
  if (_bar_running) {
    _bar_time += delta;
    // The share of time that has passed, capped at 1; a length of zero finishes in one frame. The
    // sine makes the bar fast at first and slow at the end: from 0.4 to 1.0 at t = 0.5 it stands
    // at 0.4 + 0.6 * 0.707, about 0.82. At t = 1 the sine is 1, so the bar ends on _bar_to.
    const double t = _bar_length > 0.0 ? std::min(1.0, _bar_time / _bar_length) : 1.0;
    // Sine, easing out.
    _set_bar_fill(_bar_from + (_bar_to - _bar_from) * std::sin(t * M_PI / 2.0));
    if (t >= 1.0) _bar_running = false;
    return;
  }
  if (_after_bar) {
    _hold_left -= delta;
    if (_hold_left > 0.0) return;
    // The step is taken out and the member cleared before the call, because the step may itself
    // call _finish_bar_then(). Clearing afterwards would throw away the step it had just stored.
    auto then = std::move(_after_bar);
    _after_bar = nullptr;
    then();
  }
}

// --- boot and sign-in

void Client::_boot() {
  // _busy lets one run or login go on at a time. Each way a run can end has to clear it, or Retry
  // and Log In would stay without effect.
  if (!_session || _busy) return;
  _busy = true;
  _set_status(QStringLiteral("Starting…"));
  if (_button_row) _button_row->setVisible(false);
  _close_settings();
  _stop_refresh();
  if (_home) _home->setVisible(false);
  if (_sign_in) _sign_in->setVisible(false);
  if (_switch_box) _switch_box->setVisible(false);
  // An unanswered account question ends here: the reply it held is dropped, and the link's account
  // is not applied.
  _pending_switch.clear();
  _restart_bar();
  // The saved token is read from the credential store in the background:
  // what to do depends on it.
  if (_session->is_token_pending()) {
    // Connects once, and the handler removes itself when it fires, so a later token_loaded does
    // not start the road again.
    if (!_token_wait) {
      _token_wait = connect(_session, &ClientSession::token_loaded, this, [this] {
        disconnect(_token_wait);
        _token_wait = {};
        // Cleared first, because _boot() returns at once while _busy is set.
        _busy = false;
        _boot();
      });
    }
    // _busy stays set during the wait, so Retry and Log In do nothing until the token has arrived.
    return;
  }
  _login_from_code = false;
  // A code from a game link comes before the saved account. If the two accounts differ,
  // _on_login_succeeded() asks the player before anything is replaced.
  if (!_session->pending_code.isEmpty()) {
    _set_status(QStringLiteral("Signing in with your Zolvar account…"));
    const QString code = _session->pending_code;
    // Taken out before it is sent, since the code works only once: a Retry after a failure goes on
    // with the saved account or the sign-in panel.
    _session->pending_code.clear();
    _log(QStringLiteral("Play: handshake"));
    // Set before the call, because handshake() can fail before it returns, and _on_login_failed()
    // then resets the flag.
    _login_from_code = true;
    _api->handshake(_session->site_url, code);
  } else if (_session->is_signed_in()) {
    _set_status(QStringLiteral("Checking the saved session…"));
    _api->fetch_profile(_session->site_url, _session->token);
  } else {
    _log(QStringLiteral("Play: no saved account — sign-in required"));
    _require_sign_in();
  }
}

void Client::_require_sign_in() {
  // Without this _try_login() would refuse the login that the panel asks for.
  _busy = false;
  _hide_bar();
  _stop_refresh();
  if (_home) _home->setVisible(false);
  if (_sign_in) _sign_in->setVisible(true);
  if (_login_button) _login_button->setEnabled(true);
  _set_status(QStringLiteral("Sign in to play"),
              QStringLiteral("Use your Zolvar account, or open %1 to sign in there.").arg(domain()));
  // The detail line is a hint here and not an error, so it loses its red; _fail() paints it red
  // again.
  _set_detail_color(CALM_GREEN);
  engine::print(QStringLiteral("🎮 Client: no account session — sign-in required"));
  _show_button_row(true);
  if (_user_field) _user_field->setFocus();
}

void Client::_try_login() {
  if (!_session || _busy) return;
  // Blanks around the name are dropped, but the password is taken as typed, since a blank may be
  // part of it.
  const QString name = _user_field ? _user_field->text().trimmed() : QString();
  const QString password = _password_field ? _password_field->text() : QString();
  if (name.isEmpty() || password.isEmpty()) {
    _set_sign_in_status(QStringLiteral("Enter your username and password."), ERROR_RED);
    return;
  }
  // Set before login(), which can fail before it returns: set afterwards, it would undo the reset
  // in _on_login_failed() and lock the menu.
  _busy = true;
  _login_from_code = false;
  if (_login_button) _login_button->setEnabled(false);
  _set_sign_in_status(QStringLiteral("Signing in…"), NEUTRAL_GREY);
  _set_status(QStringLiteral("Signing in…"));
  _api->login(_session->site_url, name, password);
}

void Client::_on_login_succeeded(const QVariantMap& data) {
  // Only a link's sign-in is compared with the saved account. A player who types a name and
  // password has already chosen, so that reply is applied directly.
  if (_login_from_code && _session && _session->is_signed_in()) {
    // A link must not silently replace the account that is signed in here.
    const QString link_name = data.value(QStringLiteral("user")).toMap().value(QStringLiteral("username")).toString();
    // Letter case does not count, so "Anna" and "anna" are one account and raise no question. A
    // reply without a user name gives an empty string, which differs from a saved name and so
    // leads to the question.
    if (link_name.compare(_session->username, Qt::CaseInsensitive) != 0) {
      _ask_account_switch(data, link_name);
      return;
    }
  }
  _apply_code_login(data);
}

// Finishes typed logins as well as those from a link. The session takes the reply before
// _after_account() runs, so the next step already works with the new account.
void Client::_apply_code_login(const QVariantMap& data) {
  _login_from_code = false;
  if (_sign_in) _sign_in->setVisible(false);
  if (_login_button) _login_button->setEnabled(true);
  _set_sign_in_status(QString(), ERROR_RED);
  if (_password_field) _password_field->clear();
  if (_session) _session->apply_login(data);
  _busy = false;
  _after_account();
}

void Client::_ask_account_switch(const QVariantMap& data, const QString& link_name) {
  // Nothing is in flight while the question stands, so the player may also type another login or
  // press Retry. The reply waits in _pending_switch, and the session is unchanged until a button
  // is pressed.
  _busy = false;
  _pending_switch = data;
  const QString shown = link_name.isEmpty() ? QStringLiteral("another account") : link_name;
  _hide_bar();
  if (_sign_in) _sign_in->setVisible(true);
  _set_status(QStringLiteral("Sign in to play"));
  _switch_text->setText(QStringLiteral("This game link signs in as %1, but %2 is signed in on this device.")
                            .arg(shown, _session->username));
  _switch_use->setText(QStringLiteral("Continue as %1").arg(shown));
  _switch_keep->setText(QStringLiteral("Stay signed in as %1").arg(_session->username));
  // The buttons live as long as the panel, so handlers from an earlier question are removed first.
  // Otherwise one click would run several of them, with outdated captures of the flow.
  _switch_use->disconnect(this);
  _switch_keep->disconnect(this);
  connect(_switch_use, &QPushButton::clicked, this, [this] {
    // An empty reply means the question was already answered or dropped by _boot(), so a late
    // click does nothing.
    if (_pending_switch.isEmpty()) return;
    // Copied before the member is cleared, because _apply_code_login() still needs the content.
    const QVariantMap reply = _pending_switch;
    _pending_switch.clear();
    _switch_box->setVisible(false);
    _apply_code_login(reply);
  });
  connect(_switch_keep, &QPushButton::clicked, this, [this] {
    if (_pending_switch.isEmpty() || !_session) return;
    _pending_switch.clear();
    _switch_box->setVisible(false);
    _login_from_code = false;
    // The road goes on with the saved account.
    _busy = true;
    if (_sign_in) _sign_in->setVisible(false);
    _set_status(QStringLiteral("Checking the saved session…"));
    // Goes on with the saved token; the one from the link's reply was dropped with
    // _pending_switch.
    _api->fetch_profile(_session->site_url, _session->token);
  });
  _switch_box->setVisible(true);
}

void Client::_on_login_failed(const QString& text) {
  _login_from_code = false;
  _busy = false;
  if (_sign_in) _sign_in->setVisible(true);
  if (_login_button) _login_button->setEnabled(true);
  if (_password_field) {
    _password_field->setFocus();
    // The wrong password is selected, so typing replaces it.
    _password_field->selectAll();
  }
  _set_sign_in_status(text, ERROR_RED);
  _set_status(QStringLiteral("Could not sign in."), text);
  _set_detail_color(ERROR_RED);
}

void Client::_on_profile_loaded(const QVariantMap& data) {
  if (_session) _session->apply_profile(data);
  _busy = false;
  _after_account();
}

void Client::_on_profile_failed(const QString& text) {
  if (!_session) return;
  // Still holds the status of the answer that failed, since only the next call resets it. It is 0
  // when no answer came, which leads past the check below and keeps the saved account.
  const int status = _api->last_status();
  if (status == 401 || status == 403) {
    // Refused: the saved sign-in is no good any more.
    _session->token.clear();
    _session->username.clear();
    _session->save_config();
    if (_password_field) _password_field->clear();
    engine::print(QStringLiteral("🎮 Client: saved session is not valid (%1) — sign-in required").arg(text));
    _require_sign_in();
    _set_sign_in_status(QStringLiteral("Session expired. Please sign in again."), ERROR_RED);
    return;
  }
  // Offline or the site is down: the account stays for the next try.
  engine::print(QStringLiteral("🎮 Client: the saved session could not be checked (%1)").arg(text));
  _fail(QStringLiteral("Could not sign in."), text);
}

// The common end for failures outside the sign-in form: it hides the panels and leaves the message
// with the button row. _busy is cleared so that Retry can run _boot() again.
void Client::_fail(const QString& text, const QString& detail) {
  _busy = false;
  _hide_bar();
  _stop_refresh();
  if (_home) _home->setVisible(false);
  if (_sign_in) _sign_in->setVisible(false);
  _set_detail_color(ERROR_RED);
  _set_status(text, detail);
  _show_button_row(true);
}
