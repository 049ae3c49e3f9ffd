/*
 * Builds the menu's frame once in setup() and afterwards only moves it and changes its page.
 * open() and close() prepare a slide and switch processing on; process() then moves and fades the
 * panel frame by frame, hides it after a closing slide and switches processing off again. Sidebar,
 * arrows and show_page() all end in _build_body(), which discards the old page and fills a new
 * one. _open changes at once on request, while the widgets stay on screen until the slide is over.
 * Without a view from setup() the state still changes, but nothing is drawn.
 */
#include "client/game_menu.h"

#include "client/client_api.h"
#include "client/client_session.h"
#include "client/menu_page_kit.h"
#include "client/menu_root.h"
#include "client/overlay_host.h"
#include "engine/platform/os.h"
#include "engine/ui/backdrop.h"
#include "engine/ui/layer.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSysInfo>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Where R and L lie on the keyboard, for layouts on which they mean something else.
#if defined(Q_OS_WIN)
constexpr quint32 SCAN_R = 0x13;
constexpr quint32 SCAN_L = 0x26;
#elif defined(Q_OS_MACOS)
// Zero switches the position test in input() off, so on this platform only the letter that the
// layout gives can match.
constexpr quint32 SCAN_R = 0;
constexpr quint32 SCAN_L = 0;
#else
// X11 key codes.
constexpr quint32 SCAN_R = 27;
constexpr quint32 SCAN_L = 46;
#endif

// Above the screen, with room for the panel's shadow.
constexpr int HIDDEN_GAP = 30;

struct FrameSizes {
  int title_font, arrow_w, arrow_h, sidebar_w, nav_h, nav_font, bottom_h, bottom_font;
};
constexpr FrameSizes REGULAR{30, 38, 36, 196, 46, 17, 58, 21};
constexpr FrameSizes COMPACT{24, 32, 30, 132, 38, 14, 46, 17};

struct NavEntry {
  const char* key;
  const char* text;
  const char* icon;
};
// The sidebar is drawn from this table, while the arrows step through NAV_ORDER, where the main
// page's key is the empty string. A new page needs an entry in both, in the same place, and a
// branch in _build_body(), else it falls through to the main page.
constexpr NavEntry NAV[] = {{"main", "Main", "ic_main.svg"},
                            {"sound", "Sound", "ic_sound.svg"},
                            {"display", "Display", "ic_display.svg"},
                            {"camera", "Camera", "ic_camera.svg"},
                            {"report", "Report", "ic_report.svg"}};

QString rgb(const engine::Color& c) {
  return QStringLiteral("rgb(%1, %2, %3)")
      .arg(engine::Color::to_byte(c.r))
      .arg(engine::Color::to_byte(c.g))
      .arg(engine::Color::to_byte(c.b));
}

QString gradient(const QColor& top, const QColor& bottom) {
  return QStringLiteral("qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 %1, stop: 1 %2)")
      .arg(top.name(), bottom.name());
}

QColor tint(const QColor& c, const QColor& with, double amount) {
  return QColor::fromRgbF(float(c.redF() + (with.redF() - c.redF()) * amount),
                          float(c.greenF() + (with.greenF() - c.greenF()) * amount),
                          float(c.blueF() + (with.blueF() - c.blueF()) * amount));
}

bool text_field_focused() {
  QWidget* w = QApplication::focusWidget();
  return qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
}

bool mobile_system() {
  const QString os = QSysInfo::productType();
  return os == QLatin1String("android") || os == QLatin1String("ios");
}

// Halfway through, easing out has covered 0.875 of the distance and easing in only 0.125: the
// panel arrives slowing down and leaves speeding up.
double ease_out_cubic(double t) { return 1.0 - std::pow(1.0 - t, 3.0); }
double ease_in_cubic(double t) { return t * t * t; }

}  // namespace

// --- rules

int GameMenu::port_from(const QString& text) {
  // toInt() clears ok for empty or non-numeric text and for overflow, so "abc", "0" and "70000"
  // all give 4242, while " 8080 " gives 8080 after trimming.
  bool ok = false;
  const int port = text.trimmed().toInt(&ok);
  return ok && port >= 1 && port <= 65535 ? port : DEFAULT_PORT;
}

bool GameMenu::is_session_code(const QString& address) {
  return address.size() == 6 && !address.contains(QLatin1Char('.')) && !address.contains(QLatin1Char(':'));
}

bool GameMenu::is_compact_width(int screen_width, bool mobile) { return mobile || screen_width < COMPACT_BELOW; }

// The floor of 280 by 240 wins over the margin on tiny screens. A 1920 by 1080 desktop gives 820
// by 560 at (550, 260); 600 by 400 gives 568 by 368 at (16, 16). The top edge never goes above the
// screen, so one less than 240 high cuts the panel at the bottom and keeps the header.
QRect GameMenu::panel_rect(int screen_width, int screen_height, bool mobile) {
  const int margin = mobile ? 16 : 32;
  const int w = std::min(PANEL_W, std::max(280, screen_width - margin));
  const int h = std::min(PANEL_H, std::max(240, screen_height - margin));
  return QRect((screen_width - w) / 2, std::max(0, (screen_height - h) / 2), w, h);
}

QString GameMenu::step_page(const QString& key, int direction) {
  // Host and join are sub-pages of the main page and are missing from NAV_ORDER: back returns to
  // main, forward goes on to the page after it.
  if (key == QLatin1String("host") || key == QLatin1String("join")) {
    return direction < 0 ? QString() : QStringLiteral("sound");
  }
  const int n = int(NAV_ORDER.size());
  const int at = std::max(0, int(NAV_ORDER.indexOf(key)));
  // The added n keeps the index from going negative: back from main is (0 - 1) % 5 = -1, then 4,
  // the report page.
  return NAV_ORDER[((at + (direction < 0 ? -1 : 1)) % n + n) % n];
}

int GameMenu::volume_position(double stored) {
  // Rounded to a whole percent, then to the nearest multiple of 5: 0.73 becomes 73, then 14.6
  // steps, 15 steps, 75.
  const long whole = std::lround(stored * 100.0);
  return std::clamp(int(std::lround(double(whole) / 5.0)) * 5, 0, 100);
}

int GameMenu::sensitivity_position(double stored) {
  const long whole = std::lround(stored * 100.0);
  // The clamp comes after the rounding, so 0.04 becomes 5 and then the lower end, 10.
  return std::clamp(int(std::lround(double(whole) / 5.0)) * 5, 10, 300);
}

int GameMenu::scale_index_for(double stored) {
  // A negative value means Auto. The search below starts at index 1, so Auto is never picked by
  // nearness: 0.0 gives 100%, and 1.375, halfway between 1.25 and 1.5, gives index 2.
  if (stored < 0.0) return 0;
  int best = 1;
  for (int i = 2; i < int(UI_SCALE_VALUES.size()); ++i) {
    // Strictly nearer only: the earlier entry wins a tie.
    if (std::abs(UI_SCALE_VALUES[size_t(i)] - stored) < std::abs(UI_SCALE_VALUES[size_t(best)] - stored)) best = i;
  }
  return best;
}

// --- set-up

GameMenu::GameMenu() { set_process_input(true); }

GameMenu::~GameMenu() {
  if (_view) _view->removeEventFilter(this);
  delete _layer.data();
}

void GameMenu::setup(OverlayHost* host, MenuRoot* root) {
  // _api doubles as the mark that set-up is done: a second call would connect the signals twice
  // and build a second frame. Host and root may both be null; with no overlay widget the frame is
  // left out, which is why the other methods test their widgets before use.
  if (_api) return;
  _host = host;
  _root = root;
  _session = root ? root->client_session() : nullptr;
  if (_session) {
    connect(_session.data(), &ClientSession::join_resolved, this, &GameMenu::_on_join_resolved);
    connect(_session.data(), &ClientSession::join_failed, this, &GameMenu::_on_join_failed);
  }
  _api = new ClientApi(QString::fromLatin1(API_NODE));
  add_child(_api);
  connect(_api.data(), &ClientApi::action_done, this, &GameMenu::_on_report_done);
  connect(_api.data(), &ClientApi::action_failed, this, &GameMenu::_on_report_failed);
  _mobile = mobile_system() || engine::Os::all_args().contains(QStringLiteral("--touch-controls"));
  if (QWidget* view = host ? host->overlay_widget() : nullptr) _build_frame(view);
}

bool GameMenu::is_compact() const { return is_compact_width(_view ? _view->width() : PANEL_W, _mobile); }

// Stays true during the closing slide, when is_open() is already false. isHidden() asks only
// whether the sheet itself was hidden, so a parent window not yet on screen does not matter.
bool GameMenu::is_shown() const { return _overlay && !_overlay->isHidden(); }

void GameMenu::_build_frame(QWidget* view) {
  // _view must be set before is_compact() measures it, and _compact_frame before the header,
  // sidebar and bottom bar are built, since they pick their sizes by it. A later resize does not
  // change that pick.
  _view = view;
  _compact_frame = is_compact();
  _layer = new engine::ui::Layer(view, LAYER, this);
  view->installEventFilter(this);

  // Clear, but it takes every pointer event while the menu is shown.
  _overlay = new engine::ui::Backdrop(nullptr, engine::Color(0.0f, 0.0f, 0.0f, 0.0f));
  _overlay->setObjectName(QStringLiteral("MenuOverlay"));
  _layer->add(_overlay, engine::ui::Anchors::full_rect());
  _overlay->hide();

  auto* panel = new QFrame();
  panel->setObjectName(QStringLiteral("MenuPanel"));
  panel->setStyleSheet(QStringLiteral("QFrame#MenuPanel { background: rgba(14, 20, 17, 0.94); border: 1px solid "
                                      "rgba(255, 255, 255, 0.12); border-radius: 12px; }"));
  auto* box = new QVBoxLayout(panel);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  // The panel takes the size the screen leaves, even below what its contents would like.
  box->setSizeConstraint(QLayout::SetNoConstraint);
  box->addWidget(_build_header());
  auto* line = new QFrame();
  line->setFixedHeight(2);
  line->setStyleSheet(QStringLiteral("QFrame { background: rgba(255, 255, 255, 0.1); border: none; }"));
  box->addWidget(line);

  auto* middle = new QWidget();
  auto* mid = new QHBoxLayout(middle);
  mid->setContentsMargins(0, 0, 0, 0);
  mid->setSpacing(0);
  mid->addWidget(_build_sidebar());
  auto* vline = new QFrame();
  vline->setFixedWidth(2);
  vline->setStyleSheet(QStringLiteral("QFrame { background: rgba(255, 255, 255, 0.1); border: none; }"));
  mid->addWidget(vline);
  _scroll = new QScrollArea();
  _scroll->setObjectName(QStringLiteral("MenuPageArea"));
  _scroll->setWidgetResizable(true);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"
                                        "QScrollArea > QWidget > QWidget { background: transparent; }"));
  mid->addWidget(_scroll, 1);
  box->addWidget(middle, 1);
  box->addWidget(_build_bottom_bar());

  _panel = panel;
  _fade = new QGraphicsOpacityEffect(panel);
  _fade->setOpacity(0.0);
  panel->setGraphicsEffect(_fade);
  const QRect rest = panel_rect(view->width(), view->height(), _mobile);
  // Parked with its lower edge 30 pixels above the screen: a panel 560 high starts at -590.
  _layer->add(panel, engine::ui::Anchors::top_left(rest.x(), -rest.height() - HIDDEN_GAP, rest.width(), rest.height()));
  panel->hide();
  _build_body();
}

QWidget* GameMenu::_build_header() {
  const FrameSizes& s = _compact_frame ? COMPACT : REGULAR;
  auto* header = new QWidget();
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(6);
  // As wide as the two arrows and their gap, so the title stays centred.
  row->addSpacing(2 * s.arrow_w + 6);
  QLabel* title = MenuPageKit::label(QStringLiteral("Menu"), s.title_font, TEXT_COLOR);
  QFont f = title->font();
  f.setBold(true);
  title->setFont(f);
  title->setAlignment(Qt::AlignCenter);
  row->addWidget(title, 1);
  for (int direction : {-1, 1}) {
    auto* b = new QPushButton();
    b->setObjectName(direction < 0 ? QStringLiteral("MenuBack") : QStringLiteral("MenuNext"));
    b->setToolTip(direction < 0 ? QStringLiteral("Back") : QStringLiteral("Next"));
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(s.arrow_w, s.arrow_h);
    b->setStyleSheet(QStringLiteral("QPushButton { background: rgba(255, 255, 255, 0.06); border: 1px solid rgba(255, "
                                    "255, 255, 0.18); border-radius: 6px; }"
                                    "QPushButton:hover { background: rgba(255, 255, 255, 0.14); }"));
    MenuPageKit::set_icon(b, direction < 0 ? QStringLiteral("ic_arrow_left.svg") : QStringLiteral("ic_arrow_right.svg"),
                          18);
    connect(b, &QPushButton::clicked, this, [this, direction] { step(direction); });
    row->addWidget(b);
    (direction < 0 ? _back : _next) = b;
  }
  return header;
}

QWidget* GameMenu::_build_sidebar() {
  const FrameSizes& s = _compact_frame ? COMPACT : REGULAR;
  auto* bar = new QWidget();
  bar->setFixedWidth(s.sidebar_w);
  auto* col = new QVBoxLayout(bar);
  col->setContentsMargins(10, 12, 10, 12);
  col->setSpacing(6);
  for (const NavEntry& e : NAV) {
    const QString key = QString::fromLatin1(e.key);
    auto* b = new QPushButton(QString::fromLatin1(e.text));
    b->setObjectName(QStringLiteral("Nav_") + key);
    // A click toggles the button by itself, even that of the current page. The marks come out
    // right because show_page() rebuilds the body each time, and _build_body() sets every button's
    // check again.
    b->setCheckable(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedHeight(s.nav_h);
    QFont f = b->font();
    f.setPixelSize(s.nav_font);
    b->setFont(f);
    const engine::Color color = key == QLatin1String("report") ? DANGER_COLOR : TEXT_COLOR;
    b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none; border-radius: 8px;"
                                    " text-align: left; padding: 0px 10px; }"
                                    "QPushButton:hover { background: rgba(255, 255, 255, 0.08); }"
                                    "QPushButton:checked { background: rgba(110, 200, 140, 0.24); }")
                         .arg(rgb(color)));
    MenuPageKit::set_icon(b, QString::fromLatin1(e.icon), 20);
    connect(b, &QPushButton::clicked, this,
            [this, key] { show_page(key == QLatin1String("main") ? QString() : key); });
    col->addWidget(b);
    _nav.insert(key, b);
  }
  col->addStretch(1);
  return bar;
}

QWidget* GameMenu::_build_bottom_bar() {
  const FrameSizes& s = _compact_frame ? COMPACT : REGULAR;
  struct Entry {
    const char* text;
    QColor top, bottom;
    const char* key_image;
  };
  const Entry entries[] = {{"Respawn", QColor(70, 130, 220), QColor(40, 86, 170), "key_r.svg"},
                           {"Leave", QColor(214, 78, 70), QColor(160, 44, 40), "key_l.svg"},
                           {"Resume", QColor(72, 178, 96), QColor(40, 128, 62), "key_esc.svg"}};
  auto* bar = new QWidget();
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(12, 10, 12, 12);
  row->setSpacing(10);
  for (const Entry& e : entries) {
    auto* b = new QPushButton(QString::fromLatin1(e.text));
    b->setObjectName(QString::fromLatin1(e.text));
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedHeight(s.bottom_h);
    QFont f = b->font();
    f.setPixelSize(s.bottom_font);
    f.setBold(true);
    b->setFont(f);
    const QColor white(255, 255, 255), black(0, 0, 0);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px; }"
                                    "QPushButton:hover { background: %2; }"
                                    "QPushButton:pressed { background: %3; }")
                         .arg(gradient(e.top, e.bottom),
                              gradient(tint(e.top, white, 0.14), tint(e.bottom, white, 0.14)),
                              gradient(tint(e.top, black, 0.16), tint(e.bottom, black, 0.16))));
    if (!_mobile) {
      // The key's image after the label.
      b->setLayoutDirection(Qt::RightToLeft);
      MenuPageKit::set_icon(b, QString::fromLatin1(e.key_image), s.bottom_font + 8);
    }
    row->addWidget(b, 1);
    _bottom << b;
  }
  // The indices rely on the order of the entries above: 0 is Respawn, 1 Leave, 2 Resume.
  // Reordering the table without these lines would swap the actions behind the labels.
  connect(_bottom[0], &QPushButton::clicked, this, &GameMenu::_respawn);
  connect(_bottom[1], &QPushButton::clicked, this, &GameMenu::_leave);
  connect(_bottom[2], &QPushButton::clicked, this, &GameMenu::close);
  return bar;
}

QPushButton* GameMenu::bottom_button(const QString& text) const {
  for (QPushButton* b : _bottom) {
    if (b->text() == text) return b;
  }
  return nullptr;
}

void GameMenu::bring_to_front() {
  if (_layer) _layer->raise();
}

// --- pages

void GameMenu::show_page(const QString& key) {
  _page = key;
  _build_body();
}

void GameMenu::step(int direction) { show_page(step_page(_page, direction)); }

void GameMenu::_build_body() {
  // Cleared by hand, because the old page's fields live on until the deferred deletion runs and
  // their guarded pointers would still reach them. A page without such a field leaves its pointer
  // null.
  _report_nicks = nullptr;
  _report_reason = nullptr;
  _port_field = nullptr;
  _address_field = nullptr;
  if (!_scroll) return;
  if (QWidget* old = _scroll->takeWidget()) {
    // Gone from the screen at once; freed later, since a control of it may be
    // the one whose press built the new body.
    old->hide();
    old->deleteLater();
  }
  const bool compact = is_compact();
  auto* body = new QWidget();
  body->setObjectName(QStringLiteral("MenuPage_") + (_page.isEmpty() ? QStringLiteral("main") : _page));
  auto* box = new QVBoxLayout(body);
  if (compact) box->setContentsMargins(16, 12, 16, 8);
  else box->setContentsMargins(28, 18, 28, 8);
  box->setSpacing(compact ? 8 : 12);
  if (_page == QLatin1String("sound")) _page_sound(box);
  else if (_page == QLatin1String("display")) _page_display(box);
  else if (_page == QLatin1String("camera")) _page_camera(box);
  else if (_page == QLatin1String("host")) _page_host(box);
  else if (_page == QLatin1String("join")) _page_join(box);
  else if (_page == QLatin1String("report")) _page_report(box);
  else _page_main(box);

  // Made after the page, so set_status() called while a page is being filled would still reach the
  // previous label, or none.
  QLabel* status = MenuPageKit::label(QString(), 11, MUTED_COLOR);
  status->setObjectName(QStringLiteral("MenuStatus"));
  status->setWordWrap(true);
  status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  status->setMinimumHeight(26);
  // Two lines at most; a longer text is clipped.
  status->setMaximumHeight(std::max(26, 2 * status->fontMetrics().lineSpacing() + 4));
  box->addWidget(status);
  box->addStretch(1);
  _status = status;
  _scroll->setWidget(body);
  _body = body;

  const QString lit = _page.isEmpty() || _page == QLatin1String("host") || _page == QLatin1String("join")
                          ? QStringLiteral("main")
                          : _page;
  for (auto it = _nav.cbegin(); it != _nav.cend(); ++it) it.value()->setChecked(it.key() == lit);
}

void GameMenu::set_status(const QString& text, const engine::Color& color) {
  if (!_status) return;
  _status->setText(text);
  _status->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(rgb(color)));
}

// --- opening and closing

void GameMenu::_place_panel(int top) {
  // _top is kept even when there is nothing to place, so the slides can count on it. The width and
  // left edge are worked out anew on each call, so a screen resized during a slide is followed in
  // those at the next frame.
  _top = top;
  if (!_layer || !_panel || !_view) return;
  const QRect rest = panel_rect(_view->width(), _view->height(), _mobile);
  _layer->set_anchors(_panel, engine::ui::Anchors::top_left(rest.x(), top, rest.width(), rest.height()));
}

void GameMenu::_apply_opacity() {
  if (_fade) {
    _fade->setOpacity(_opacity);
    // Without the effect at full opacity, the panel draws at full speed.
    _fade->setEnabled(_opacity < 1.0);
  }
}

void GameMenu::open() {
  if (_open) return;
  _slide.running = false;
  _open = true;
  _page.clear();
  _build_body();
  const QRect rest = _view ? panel_rect(_view->width(), _view->height(), _mobile) : QRect();
  if (_overlay) _overlay->show();
  if (_panel) _panel->show();
  _opacity = 0.0;
  _apply_opacity();
  _place_panel(-rest.height() - HIDDEN_GAP);
  if (_host) _host->block_player_input(true);
  // The slide starts one frame later, so that the new page can be laid out first and the time
  // spent building it does not count as slide time.
  _wait_frame = true;
  set_process(true);
}

void GameMenu::close() {
  if (!_open) return;
  _slide.running = false;
  _wait_frame = false;
  // _open falls before the slide begins, so the game gets its input back at once, while the sheet
  // still takes the pointer until process() hides it.
  _open = false;
  const QRect rest = _view ? panel_rect(_view->width(), _view->height(), _mobile) : QRect();
  // Starts from the present top and opacity, so closing during the opening slide does not jump.
  // The way out is quicker: 0.28 * 0.7 = 0.196 s for the move and 0.14 s for the fade, so the
  // panel is clear before it has left.
  _slide = Slide{true, false, 0.0, double(_top), double(-rest.height() - HIDDEN_GAP), _opacity,
                 SLIDE_TIME * 0.7, SLIDE_TIME * 0.5};
  set_process(true);
  if (_host) _host->block_player_input(false);
}

void GameMenu::process(double delta) {
  // A one-off request to put the resting panel in place again; it lapses when the menu is closed,
  // sliding or waiting.
  if (_replace_next_frame) {
    _replace_next_frame = false;
    if (_open && !_slide.running && !_wait_frame && _view) _place_panel(panel_rect(_view->width(), _view->height(), _mobile).y());
  }
  if (_wait_frame) {
    _wait_frame = false;
    if (!_open) return;
    // The layout may have changed during the frame.
    const QRect rest = _view ? panel_rect(_view->width(), _view->height(), _mobile) : QRect();
    _place_panel(-rest.height() - HIDDEN_GAP);
    // With a panel 560 high on a screen 1080 high, this runs from -590 to 260. After 0.14 s the
    // move is half over: -590 + 850 * 0.875 gives 153.75, rounded to 154. The fade, 0.196 s long,
    // is then at about 0.71.
    _slide = Slide{true, true, 0.0, double(_top), double(rest.y()), 0.0, SLIDE_TIME, SLIDE_TIME * 0.7};
    return;
  }
  if (!_slide.running) {
    set_process(false);
    return;
  }
  _slide.elapsed += delta;
  const double tm = std::clamp(_slide.elapsed / _slide.move_time, 0.0, 1.0);
  const double tf = std::clamp(_slide.elapsed / _slide.fade_time, 0.0, 1.0);
  const double eased = _slide.in ? ease_out_cubic(tm) : ease_in_cubic(tm);
  _place_panel(int(std::lround(_slide.from_top + (_slide.to_top - _slide.from_top) * eased)));
  _opacity = _slide.from_opacity + ((_slide.in ? 1.0 : 0.0) - _slide.from_opacity) * tf;
  _apply_opacity();
  // Move and fade last differently, so the longer one decides. Only a closing slide hides the
  // widgets; after an opening one they stay.
  if (tm >= 1.0 && tf >= 1.0) {
    _slide.running = false;
    set_process(false);
    if (!_slide.in && !_open) {
      if (_overlay) _overlay->hide();
      if (_panel) _panel->hide();
    }
  }
}

void GameMenu::_on_view_resized() {
  if (_open && !_slide.running && !_wait_frame && _view) _place_panel(panel_rect(_view->width(), _view->height(), _mobile).y());
}

bool GameMenu::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == _view) _on_view_resized();
  return MenuOverlay::eventFilter(watched, event);
}

// --- keys and the bottom bar

void GameMenu::input(engine::InputEvent& event) {
  if (!_open || _mobile || !event.event || event.event->type() != QEvent::KeyPress) return;
  const auto* key = static_cast<const QKeyEvent*>(event.event);
  // A held key acts once, and R or L typed into a field, such as the reason of a report, stays a
  // letter.
  if (key->isAutoRepeat() || text_field_focused()) return;
  // Either the letter or the place on the keyboard is enough: on a Cyrillic layout key() is not R,
  // but the scan code, where one is set, still matches.
  auto is = [key](int code, quint32 scan) {
    return key->key() == code || (scan != 0 && key->nativeScanCode() == scan);
  };
  if (is(Qt::Key_R, SCAN_R)) {
    event.handled = true;
    _respawn();
  } else if (is(Qt::Key_L, SCAN_L)) {
    // Marked before the call, since _leave() takes this menu down and nothing is left to do
    // afterwards.
    event.handled = true;
    _leave();
  }
}

void GameMenu::_respawn() {
  if (_host) _host->respawn_player();
}

void GameMenu::_leave() {
  // The scene and this menu go with it.
  if (_root) _root->leave_to_menu();
}
