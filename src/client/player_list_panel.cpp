/*
 * Shows a roster as a framed list that slides in and out at the right edge. setup() finds the
 * overlay host and builds the widgets, set_players() swaps the rows and refits the frame, and
 * open() and close() start a slide that process() advances. The results reach the frame and its
 * separate close button through _apply(), which writes out _margin, _opacity and _shown. With no
 * host to draw on, the widgets stay null while the open state, title and slide still work.
 */
#include "client/player_list_panel.h"

#include "client/overlay_host.h"
#include "engine/core/resources.h"
#include "engine/ui/layer.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

const engine::Color PlayerListPanel::MUTED(0.55f, 0.63f, 0.57f);
const engine::Color PlayerListPanel::GOLD(1.0f, 0.85f, 0.45f);
const engine::Color PlayerListPanel::GREEN(0.48f, 0.88f, 0.56f);
const engine::Color PlayerListPanel::YELLOW(0.95f, 0.85f, 0.45f);
const engine::Color PlayerListPanel::RED(1.0f, 0.52f, 0.45f);

namespace {
constexpr int PADDING = 8;
constexpr int HEADER_SIZE = 12;
constexpr int NICK_SIZE = 15;
constexpr int CLOSE_ICON = 14;
const engine::Color TEXT(0.92f, 0.96f, 0.93f);

// Expects components from 0 to 1 and does not clamp them. Adding 0.5 before the cast rounds to
// nearest: MUTED's 0.63 gives 160.65, then 161.15, so 161.
QString color_rule(const engine::Color& c) {
  return QStringLiteral("color: rgb(%1, %2, %3);")
      .arg(int(c.r * 255.0f + 0.5f))
      .arg(int(c.g * 255.0f + 0.5f))
      .arg(int(c.b * 255.0f + 0.5f));
}

QLabel* make_label(const QString& text, int size, const engine::Color& color) {
  auto* label = new QLabel(text);
  // Nicknames come from other players: never read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(false);
  QFont f = label->font();
  f.setPixelSize(size);
  label->setFont(f);
  label->setStyleSheet(QStringLiteral("QLabel { %1 background: transparent; }").arg(color_rule(color)));
  return label;
}

// Halfway through, ease-out has covered 0.875 of the way and ease-in 0.125, so the panel arrives
// slowing down and leaves speeding up.
double ease_out_cubic(double t) { return 1.0 - std::pow(1.0 - t, 3.0); }
double ease_in_cubic(double t) { return t * t * t; }
}  // namespace

PlayerListPanel::PlayerListPanel() = default;

PlayerListPanel::~PlayerListPanel() { delete _layer.data(); }

// The order matters: the host's ping is not looked at, and a negative rtt must be caught before
// the limits, where it would pass as green. Limits are inclusive: 80 is green, 81 and 180 are
// yellow, 181 is red.
PlayerListPanel::Tag PlayerListPanel::tag_for(const RosterEntry& entry) {
  if (entry.host) return {QStringLiteral("host"), GOLD};
  if (entry.rtt < 0) return {QStringLiteral("\u2014"), MUTED};
  const QString text = QStringLiteral("%1 ms").arg(entry.rtt);
  if (entry.rtt <= 80) return {text, GREEN};
  if (entry.rtt <= 180) return {text, YELLOW};
  return {text, RED};
}

QString PlayerListPanel::title_for(int count, int maximum) {
  QString t = QStringLiteral("Players  %1").arg(count);
  if (maximum > 0) t += QStringLiteral(" / %1").arg(maximum);
  return t;
}

void PlayerListPanel::setup() {
  if (_frame) return;
  _open = true;
  _shown = true;
  _opacity = 1.0;
  _margin = EDGE_MARGIN;
  // The HUD that made the panel is the one it draws over.
  auto* host = dynamic_cast<OverlayHost*>(parent_node());
  if (QWidget* view = host ? host->overlay_widget() : nullptr) _build(view);
}

void PlayerListPanel::_build(QWidget* view) {
  _layer = new engine::ui::Layer(view, LAYER, this);

  auto* frame = new QFrame();
  // The selector below names PlayersPanel, so NODE_NAME must hold that same text. Selecting by
  // name also keeps the border off the labels, which are QFrames too.
  frame->setObjectName(QString::fromLatin1(NODE_NAME));
  frame->setStyleSheet(QStringLiteral("QFrame#PlayersPanel { background: rgba(10, 15, 12, 0.62); border: 1px solid "
                                      "rgba(255, 255, 255, 0.1); border-radius: 6px; }"));
  // The game beneath takes the pointer; the close button is a control of its own above.
  frame->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  auto* box = new QVBoxLayout(frame);
  box->setContentsMargins(PADDING, PADDING - 2, PADDING, PADDING);
  box->setSpacing(4);

  auto* header = new QWidget();
  auto* hl = new QHBoxLayout(header);
  hl->setContentsMargins(0, 0, 0, 0);
  hl->setSpacing(0);
  _title_label = make_label(_title, HEADER_SIZE, MUTED);
  _title_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  hl->addWidget(_title_label, 1);
  QLabel* ping = make_label(QStringLiteral("Ping"), HEADER_SIZE, MUTED);
  ping->setFixedWidth(PING_COLUMN);
  ping->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  hl->addWidget(ping);
  // Leaves the corner free for the close button; the rows end with the same gap, which keeps their
  // pings under the heading.
  hl->addSpacing(CLOSE_COLUMN);
  header->setFixedHeight(CLOSE_COLUMN);
  box->addWidget(header);

  auto* line = new QFrame();
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("QFrame { background: rgba(255, 255, 255, 0.18); border: none; }"));
  box->addWidget(line);

  auto* rows = new QWidget();
  _row_box = new QVBoxLayout(rows);
  _row_box->setContentsMargins(0, 0, 0, 0);
  _row_box->setSpacing(ROW_GAP);
  box->addWidget(rows);
  _frame = frame;
  _frame_fade = new QGraphicsOpacityEffect(frame);
  _frame_fade->setEnabled(false);
  frame->setGraphicsEffect(_frame_fade);

  // Not a child of the frame: the frame's mouse transparency covers its children as well, so a
  // button in there would get no clicks.
  auto* close = new QPushButton();
  close->setObjectName(QStringLiteral("PlayersClose"));
  close->setFlat(true);
  close->setFocusPolicy(Qt::NoFocus);
  close->setToolTip(QStringLiteral("Hide player list (Tab)"));
  close->setCursor(Qt::PointingHandCursor);
  close->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"
                                      "QPushButton:hover { background: rgba(255, 255, 255, 0.12); border-radius: 4px; }"));
  // A missing icon leaves a working button without one.
  const QString icon = engine::Resources::path(QString::fromLatin1(ICON));
  if (!icon.isEmpty()) {
    close->setIcon(QIcon(icon));
    close->setIconSize(QSize(CLOSE_ICON, CLOSE_ICON));
  }
  connect(close, &QPushButton::clicked, this, &PlayerListPanel::close);
  _close = close;
  _close_fade = new QGraphicsOpacityEffect(close);
  _close_fade->setEnabled(false);
  close->setGraphicsEffect(_close_fade);

  // The height of 40 only lasts until _fit() below measures the layout. The button goes 18 from
  // the right and 16 from the top, over the gap left in the header.
  _layer->add(frame, engine::ui::Anchors::top_right(EDGE_MARGIN, EDGE_MARGIN, PANEL_WIDTH, 40));
  _layer->add(close, engine::ui::Anchors::top_right(EDGE_MARGIN + PADDING, EDGE_MARGIN + PADDING - 2, CLOSE_COLUMN,
                                                    CLOSE_COLUMN));
  _fit();
}

void PlayerListPanel::bring_to_front() {
  if (_layer) _layer->raise();
}

QString PlayerListPanel::title() const { return _title; }

QLabel* PlayerListPanel::row_nick(int i) const { return i >= 0 && i < _rows.size() ? _rows[i].nick.data() : nullptr; }

QLabel* PlayerListPanel::row_tag(int i) const { return i >= 0 && i < _rows.size() ? _rows[i].tag.data() : nullptr; }

void PlayerListPanel::set_players(const Roster& players, int max_players) {
  for (Row& r : _rows) delete r.row.data();
  _rows.clear();
  for (const RosterEntry& e : players) {
    // Skipped here but still counted in players.size() below: three entries with one non-record
    // give two rows under a title that says 3.
    if (!e.record) continue;
    Row r;
    if (_row_box) {
      auto* row = new QWidget();
      row->setFixedHeight(ROW_HEIGHT);
      auto* rl = new QHBoxLayout(row);
      rl->setContentsMargins(0, 0, 0, 0);
      rl->setSpacing(0);
      QLabel* nick = make_label(e.nick.isEmpty() ? QStringLiteral("Player") : e.nick, NICK_SIZE, TEXT);
      // Clipped at the ping column, never wrapped.
      nick->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      nick->setMinimumWidth(0);
      rl->addWidget(nick, 1);
      const Tag t = tag_for(e);
      QLabel* tag = make_label(t.text, HEADER_SIZE, t.color);
      tag->setFixedWidth(PING_COLUMN);
      tag->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      rl->addWidget(tag);
      rl->addSpacing(CLOSE_COLUMN);
      _row_box->addWidget(row);
      // At once, not on the next turn of the event loop, so the panel fits its rows now.
      row->show();
      r = Row{row, nick, tag};
    }
    _rows << r;
  }
  const int count = int(players.size());
  _title = title_for(count, max_players);
  if (_title_label) _title_label->setText(_title);
  // A roster every two seconds would undo Tab at once: a closed list opens
  // by itself only when someone new came in.
  const bool grew = count > _last_count;
  _last_count = count;
  if (!_open && count > 1 && grew) open();
  _fit();
}

// Order counts: the inner rows are invalidated before the outer layout is measured, and the height
// is fixed before _apply(), which reads it back from the frame for the anchors.
void PlayerListPanel::_fit() {
  if (!_frame || !_layer) return;
  // The rows' box tells the frame of its new size only on the next turn of
  // the event loop (and never while hidden): ask it now.
  if (QWidget* rows = _row_box ? _row_box->parentWidget() : nullptr) {
    _row_box->invalidate();
    rows->updateGeometry();
  }
  _frame->layout()->invalidate();
  _frame->layout()->activate();
  const int h = _frame->layout()->sizeHint().height();
  _frame->setFixedHeight(h);
  _apply();
}

void PlayerListPanel::toggle() {
  if (_open) close();
  else open();
}

// Does nothing only when fully open and at rest. Otherwise the slide starts over from beyond the
// edge, even if one is under way. The start values must be set before _start_slide(), which copies
// them.
void PlayerListPanel::open() {
  if (_open && _shown && _opacity >= 1.0 && !_slide.running) return;
  _open = true;
  _shown = true;
  _opacity = 0.0;
  _margin = -double(PANEL_WIDTH);
  _start_slide(true);
}

// Unlike open(), this sets no start values: the slide out begins wherever the panel is, so closing
// halfway in does not make it jump.
void PlayerListPanel::close() {
  if (!_open) return;
  _open = false;
  _start_slide(false);
}

// Applies the start values at once, so a hidden panel is made visible before the first process()
// call.
void PlayerListPanel::_start_slide(bool in) {
  _slide = Slide{true, in, 0.0, _margin, _opacity};
  set_process(true);
  _apply();
}

void PlayerListPanel::process(double delta) {
  if (!_slide.running) {
    set_process(false);
    return;
  }
  _slide.elapsed += delta;
  // Clamping lets a long frame land exactly on the target. Example, sliding in from -240 to 10:
  // after 0.11 of 0.22 seconds t is 0.5 and eased 0.875, so the margin is -240 + 250 * 0.875 =
  // -21.25, while the opacity, which is not eased, is 0.5.
  const double t = std::clamp(_slide.elapsed / SLIDE_TIME, 0.0, 1.0);
  const double target_margin = _slide.in ? double(EDGE_MARGIN) : -double(PANEL_WIDTH);
  const double target_opacity = _slide.in ? 1.0 : 0.0;
  const double eased = _slide.in ? ease_out_cubic(t) : ease_in_cubic(t);
  _margin = _slide.from_margin + (target_margin - _slide.from_margin) * eased;
  _opacity = _slide.from_opacity + (target_opacity - _slide.from_opacity) * t;
  if (t >= 1.0) {
    _slide.running = false;
    set_process(false);
    // Hidden only when nobody opened it again meanwhile.
    if (!_slide.in && !_open) _shown = false;
  }
  _apply();
}

void PlayerListPanel::_apply() {
  if (!_frame || !_layer) return;
  const int margin = int(std::lround(_margin));
  _layer->set_anchors(_frame, engine::ui::Anchors::top_right(margin, EDGE_MARGIN, PANEL_WIDTH, _frame->height()));
  _layer->set_anchors(_close, engine::ui::Anchors::top_right(margin + PADDING, EDGE_MARGIN + PADDING - 2, CLOSE_COLUMN,
                                                             CLOSE_COLUMN));
  // An enabled effect makes Qt draw the widget through an offscreen image, so both are on only
  // below full opacity.
  const bool faded = _opacity < 1.0;
  for (QGraphicsOpacityEffect* fade : {_frame_fade.data(), _close_fade.data()}) {
    if (!fade) continue;
    fade->setOpacity(_opacity);
    fade->setEnabled(faded);
  }
  _frame->setVisible(_shown);
  _close->setVisible(_shown);
}
