/*
 * Shows the chat history and its input over the game view. setup builds the widgets once; without
 * them the panel still tracks lines, the unread count and whether it is open, so methods check the
 * widget pointers. Incoming lines are stored in _lines and drawn into the history document, while
 * typed text goes to the ChatFeed. _layout places everything from the open flag, the emoji flag
 * and the chosen height, so it has to run after a change to one of them. Opening the input blocks
 * the player's controls, and close_input gives them back.
 */
#include "client/chat_panel.h"

#include "client/chat_feed.h"
#include "client/console_overlay.h"
#include "client/overlay_host.h"
#include "engine/core/resources.h"
#include "engine/ui/layer.h"
#include "client/chat_markup.h"
#include "shell/client_ui_kit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>
#include <cstdlib>

const engine::Color ChatPanel::PUBLIC_COLOR(0.92f, 0.96f, 0.93f);
const engine::Color ChatPanel::PRIVATE_COLOR(1.0f, 0.8f, 0.95f);
const engine::Color ChatPanel::SYSTEM_COLOR(0.6f, 0.7f, 0.63f);
const engine::Color ChatPanel::CODE_COLOR(0.72f, 0.86f, 0.78f);

namespace {
const QColor SYSTEM_GROUND(14, 20, 17);
}  // namespace

const QStringList ChatPanel::EMOJI = {
    QStringLiteral("\U0001F600"), QStringLiteral("\U0001F602"), QStringLiteral("\U0001F60A"),
    QStringLiteral("\U0001F60D"), QStringLiteral("\U0001F60E"), QStringLiteral("\U0001F622"),
    QStringLiteral("\U0001F621"), QStringLiteral("\U0001F44D"), QStringLiteral("\U0001F44E"),
    QStringLiteral("\U0001F44F"), QStringLiteral("\U0001F64F"), QStringLiteral("\U0001F525"),
    QStringLiteral("\u2728"),     QStringLiteral("\U0001F389"), QStringLiteral("\U0001F4AF"),
    QStringLiteral("\u2764\uFE0F"), QStringLiteral("\u2B50"),   QStringLiteral("\U0001F3AE"),
    QStringLiteral("\U0001F680"), QStringLiteral("\U0001F3C6"),
};

namespace {
constexpr int EMOJI_TEXT_SIZE = 16;
constexpr int FORMAT_MIN = 34;
constexpr int CODE_MIN = 46;
constexpr int ICON_SIZE = 20;
// Room the input, tool and emoji rows take below the history, with their gaps.
constexpr int INPUT_ROOM = 72;
constexpr int EMOJI_ROOM = 42;
constexpr int BOTTOM_ROOM = 12;

const QString BUTTON_SHEET = QStringLiteral(
    "QPushButton { background: rgba(22, 30, 26, 0.78); color: rgb(228, 236, 230); border: 1px solid rgba(255, 255, "
    "255, 0.12); border-radius: 5px; padding: 0px; }"
    "QPushButton:hover { background: rgba(44, 60, 52, 0.9); }"
    "QPushButton:pressed { background: rgba(70, 96, 82, 0.95); }");

QPushButton* make_button(const QString& text, const QString& tooltip, const QString& icon, int text_size = 13) {
  auto* b = new QPushButton(text);
  b->setObjectName(text.isEmpty() ? icon : text);
  // Clicks leave the focus in the input field, and with it the selection and cursor that
  // wrap_selection and insert_emoji work on.
  b->setFocusPolicy(Qt::NoFocus);
  b->setToolTip(tooltip);
  b->setStyleSheet(BUTTON_SHEET);
  QFont f = b->font();
  f.setPixelSize(text_size);
  b->setFont(f);
  if (!icon.isEmpty()) {
    // A missing icon leaves the button without one.
    const QString path = engine::Resources::path(QString::fromLatin1(ChatPanel::ICON_FOLDER) + icon);
    if (!path.isEmpty()) {
      b->setIcon(QIcon(path));
      b->setIconSize(QSize(ICON_SIZE, ICON_SIZE));
    }
  }
  return b;
}

// Fills out only when it returns true. Auto-repeat is refused so that a held Enter does not send,
// close and open the panel in turns.
bool fresh_press(const engine::InputEvent& event, const QKeyEvent** out) {
  if (!event.event || event.event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<const QKeyEvent*>(event.event);
  if (key->isAutoRepeat()) return false;
  *out = key;
  return true;
}

bool is_enter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }
}  // namespace

ChatPanel::ChatPanel() {
  set_process_input(true);
  set_process_unhandled_input(true);
}

ChatPanel::~ChatPanel() {
  if (_view) _view->removeEventFilter(this);
  // A guarded pointer reads null once its object is gone, and deleting null does nothing.
  delete _layer.data();
}

// --- pure rules

engine::Color ChatPanel::kind_color(const QString& kind) {
  if (kind == QLatin1String("private")) return PRIVATE_COLOR;
  if (kind == QLatin1String("system")) return SYSTEM_COLOR;
  // Any other kind, an unknown one too, gets the public colour.
  return PUBLIC_COLOR;
}

int ChatPanel::next_history_size(int chosen) {
  for (const int size : HISTORY_SIZES) {
    // The margin of 4 makes a dragged height just below a preset count as that preset. Were 200 a
    // preset, a chosen 197 would skip it, since 200 is not above 201, and go on to the next. Past
    // the last preset the search wraps to the first.
    if (size > chosen + 4) return size;
  }
  return HISTORY_SIZES[0];
}

int ChatPanel::history_height(int chosen, int window_height, bool emoji_shown) {
  const int room = window_height - CHAT_TOP - INPUT_ROOM - (emoji_shown ? EMOJI_ROOM : 0) - BOTTOM_ROOM;
  const int wanted = std::clamp(chosen, HISTORY_MIN_HEIGHT, HISTORY_MAX_HEIGHT);
  // The minimum wins over the room, so in a very low window the rows below may run past the edge.
  // The chosen height itself is not touched: the history grows back once the window does or the
  // emoji row closes.
  return std::max(HISTORY_MIN_HEIGHT, std::min(wanted, room));
}

int ChatPanel::row_width(int window_width) { return std::max(MIN_WIDTH, std::min(PANEL_WIDTH, window_width - 20)); }

// --- set-up

void ChatPanel::setup(OverlayHost* host, ChatFeed* service) {
  _host = host;
  _service = service;
  // A later call replaces host and service but keeps the widgets. If there was no view yet, a
  // later call can still build them.
  if (!_layer) {
    if (QWidget* view = host ? host->overlay_widget() : nullptr) _build(view);
  }
}

void ChatPanel::_build(QWidget* view) {
  _view = view;
  _layer = new engine::ui::Layer(view, LAYER, this);
  // Through this filter the panel learns of the view's resizes and lays itself out again.
  view->installEventFilter(this);

  auto* history = new QTextEdit();
  history->setObjectName(QStringLiteral("ChatHistory"));
  history->setReadOnly(true);
  history->setAcceptRichText(false);
  history->setUndoRedoEnabled(false);
  history->setFocusPolicy(Qt::NoFocus);
  history->setFrameShape(QFrame::NoFrame);
  // The bars are only hidden: _scroll_to_end still moves the text through the vertical one.
  history->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  history->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  history->setTextInteractionFlags(Qt::NoTextInteraction);
  // The game beneath takes the pointer over the lines.
  history->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  // In a scroll area the viewport receives the pointer events, so it needs the attribute as well
  // as the frame.
  history->viewport()->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  QFont hf = history->font();
  hf.setPixelSize(TEXT_SIZE);
  history->setFont(hf);
  history->document()->setDefaultFont(hf);
  history->document()->setDocumentMargin(6);
  history->hide();
  _history = history;
  _style_history();
  // The places given to add here and below are provisional; _layout at the end of this method sets
  // the real ones.
  _layer->add(history, engine::ui::Anchors::top_left(PANEL_LEFT, CHAT_TOP, PANEL_WIDTH, HISTORY_SIZES[0]));

  auto* emoji_row = new QScrollArea();
  emoji_row->setObjectName(QStringLiteral("EmojiRow"));
  emoji_row->setFocusPolicy(Qt::NoFocus);
  emoji_row->setFrameShape(QFrame::NoFrame);
  emoji_row->setWidgetResizable(false);
  emoji_row->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  emoji_row->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  emoji_row->setStyleSheet(
      QStringLiteral("QScrollArea { background: rgba(12, 18, 15, 0.72); border-radius: 5px; }"
                     "QScrollArea > QWidget > QWidget { background: transparent; }"
                     "QScrollBar:horizontal { height: 6px; background: transparent; }"
                     "QScrollBar::handle:horizontal { background: rgba(255, 255, 255, 0.3); border-radius: 3px; }"
                     "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; }"));
  auto* strip = new QWidget();
  auto* strip_layout = new QHBoxLayout(strip);
  strip_layout->setContentsMargins(4, 2, 4, 2);
  strip_layout->setSpacing(2);
  for (const QString& e : EMOJI) {
    QPushButton* b = make_button(e, QString(), QString(), EMOJI_TEXT_SIZE);
    b->setFixedSize(EMOJI_BUTTON, EMOJI_BUTTON);
    connect(b, &QPushButton::clicked, this, [this, e] { insert_emoji(e); });
    strip_layout->addWidget(b);
    _emoji_buttons << b;
  }
  // The scroll area does not resize its widget, so the strip must take its full size first; what
  // does not fit is reached by scrolling sideways.
  strip->adjustSize();
  emoji_row->setWidget(strip);
  emoji_row->hide();
  _emoji_row = emoji_row;
  _layer->add(emoji_row, engine::ui::Anchors::top_left(PANEL_LEFT, CHAT_TOP, PANEL_WIDTH, EMOJI_HEIGHT));

  auto* field = new QLineEdit();
  field->setObjectName(QStringLiteral("ChatInput"));
  field->setPlaceholderText(QString::fromLatin1(PLACEHOLDER));
  // The limit also holds for text set by code: a prefill and the markers of wrap_selection count
  // toward it, and what goes past it is cut off.
  field->setMaxLength(TEXT_MAX);
  QFont ff = field->font();
  ff.setPixelSize(TEXT_SIZE);
  field->setFont(ff);
  field->setStyleSheet(QStringLiteral(
      "QLineEdit { background: rgba(12, 18, 15, 0.82); color: rgb(235, 242, 237); border: 1px solid rgba(255, 255, "
      "255, 0.16); border-radius: 5px; padding: 0px 8px; }"
      "QLineEdit:focus { border: 1px solid rgba(140, 220, 170, 0.7); }"));
  QPalette pal = field->palette();
  pal.setColor(QPalette::PlaceholderText, QColor(140, 150, 144));
  field->setPalette(pal);
  // input() normally takes Enter before the field sees it; this covers a return that still reaches
  // the field. If both happen, the open check in submit_from_field ignores the second.
  connect(field, &QLineEdit::returnPressed, this, &ChatPanel::submit_from_field);
  field->hide();
  _field = field;
  _layer->add(field, engine::ui::Anchors::top_left(PANEL_LEFT, CHAT_TOP, PANEL_WIDTH - SEND_WIDTH - GAP, INPUT_HEIGHT));

  QPushButton* send = make_button(QString(), QStringLiteral("Send (Enter)"), QStringLiteral("ic_send.svg"));
  send->setObjectName(QStringLiteral("SendButton"));
  connect(send, &QPushButton::clicked, this, &ChatPanel::submit_from_button);
  send->hide();
  _send = send;
  _layer->add(send, engine::ui::Anchors::top_left(PANEL_LEFT, CHAT_TOP, SEND_WIDTH, INPUT_HEIGHT));

  auto* tools = new QWidget();
  tools->setObjectName(QStringLiteral("ChatTools"));
  auto* tl = new QHBoxLayout(tools);
  tl->setContentsMargins(0, 0, 0, 0);
  tl->setSpacing(GAP);
  struct Format {
    const char* text;
    const char* tooltip;
    const char* marker;
    int min_width;
  };
  for (const Format& f : {Format{"B", "Bold (**text**)", "**", FORMAT_MIN}, Format{"I", "Italic (*text*)", "*", FORMAT_MIN},
                          Format{"U", "Underline (__text__)", "__", FORMAT_MIN},
                          Format{"Code", "Code (`text`)", "`", CODE_MIN}}) {
    QPushButton* b = make_button(QString::fromLatin1(f.text), QString::fromUtf8(f.tooltip), QString());
    b->setMinimumWidth(f.min_width);
    b->setFixedHeight(TOOL_HEIGHT);
    QFont bf = b->font();
    // The first letter of the label picks its look; "Code" matches none of the three and stays
    // plain.
    if (f.text[0] == 'B') bf.setBold(true);
    if (f.text[0] == 'I') bf.setItalic(true);
    if (f.text[0] == 'U') bf.setUnderline(true);
    b->setFont(bf);
    const QString marker = QString::fromLatin1(f.marker);
    connect(b, &QPushButton::clicked, this, [this, marker] { wrap_selection(marker); });
    tl->addWidget(b, 1);
    _format_buttons << b;
  }
  QPushButton* emoji = make_button(QString(), QStringLiteral("Emoji"), QStringLiteral("ic_emoji.svg"));
  emoji->setObjectName(QStringLiteral("EmojiButton"));
  emoji->setFixedSize(TOOL_BUTTON, TOOL_HEIGHT);
  connect(emoji, &QPushButton::clicked, this, &ChatPanel::toggle_emoji);
  tl->addWidget(emoji);
  _emoji_toggle = emoji;
  QPushButton* resize =
      make_button(QString(), QStringLiteral("Resize chat: drag up/down or click"), QStringLiteral("ic_resize.svg"));
  resize->setObjectName(QStringLiteral("ResizeButton"));
  resize->setFixedSize(TOOL_BUTTON, TOOL_HEIGHT);
  // This button has no clicked handler: eventFilter reads its mouse events, since it must tell a
  // drag from a click.
  resize->installEventFilter(this);
  tl->addWidget(resize);
  _resize = resize;
  tools->hide();
  _tools = tools;
  _layer->add(tools, engine::ui::Anchors::top_left(PANEL_LEFT, CHAT_TOP, PANEL_WIDTH, TOOL_HEIGHT));

  _layout();
}

void ChatPanel::bring_to_front() {
  if (_layer) _layer->raise();
}

QPushButton* ChatPanel::tool_button(const QString& text) const {
  // Only the format buttons are searched, by their visible label; the emoji and resize buttons are
  // not found here.
  for (QPushButton* b : _format_buttons) {
    if (b->text() == text) return b;
  }
  return nullptr;
}

// --- lines

void ChatPanel::add_line(const QString& from, const QString& text, const QString& kind, const QString& color) {
  _lines.append(Line{from, text, kind, color});
  // A new line brings the history back even when the player had hidden it.
  _show_history(true);
  // Lines count as unread only while the input is closed, and system lines do not count at all.
  if (!_input_open && kind != QLatin1String("system")) _set_unread(_unread + 1);
  else if (_input_open) _set_unread(0);
  // One line is added per call, so removing one is enough. Each drawn line is one text block,
  // hence the first block goes along with the first entry. That holds only for text without line
  // breaks, as insertText starts a new block at each of them.
  if (_lines.size() > MAX_LINES) {
    _lines.removeFirst();
    if (!_history) return;
    QTextDocument* doc = _history->document();
    if (doc->blockCount() < 2) {
      // With a single block there is no break to cut out, so the document is drawn afresh. _lines
      // already holds the new line, which is why the method returns before drawing it again.
      _redraw();
      return;
    }
    // The first paragraph and the break after it.
    QTextCursor c(doc->firstBlock());
    c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    c.removeSelectedText();
  }
  _draw_line(_lines.last());
  _scroll_to_end();
}

void ChatPanel::_draw_line(const Line& line) {
  if (!_history) return;
  QTextDocument* doc = _history->document();
  QTextCursor c(doc);
  c.movePosition(QTextCursor::End);
  // An empty document already has one block; inserting another would leave a blank paragraph on
  // top.
  if (!doc->isEmpty()) c.insertBlock();
  QTextCharFormat base;
  base.setForeground(kind_color(line.kind).to_qcolor());
  if (line.kind == QLatin1String("system")) {
    // The panel lets the world show through; a bright sky behind it would
    // leave these muted lines unreadable, so they carry their own ground.
    base.setBackground(SYSTEM_GROUND);
    c.insertText(QStringLiteral("\u2014 ") + line.text, base);
    return;
  }
  QTextCharFormat sender = base;
  sender.setForeground(chat_markup::sender_color(line.from, line.color).to_qcolor());
  sender.setFontWeight(QFont::DemiBold);
  c.insertText(line.from + QStringLiteral(": "), sender);
  for (const chat_markup::Run& run : chat_markup::parse(line.text)) {
    // Each run starts again from the base format, so bold or italic does not carry over into the
    // next one.
    QTextCharFormat f = base;
    switch (run.style) {
      case chat_markup::Style::Bold: f.setFontWeight(QFont::Bold); break;
      case chat_markup::Style::Italic: f.setFontItalic(true); break;
      case chat_markup::Style::Underline: f.setFontUnderline(true); break;
      case chat_markup::Style::Code: f.setForeground(CODE_COLOR.to_qcolor()); break;
      case chat_markup::Style::Plain: break;
    }
    c.insertText(run.text, f);
  }
}

void ChatPanel::_redraw() {
  if (!_history) return;
  _history->clear();
  for (const Line& line : _lines) _draw_line(line);
  _scroll_to_end();
}

void ChatPanel::_scroll_to_end() {
  if (QScrollBar* bar = _history ? _history->verticalScrollBar() : nullptr) bar->setValue(bar->maximum());
}

void ChatPanel::clear() {
  _lines.clear();
  if (_history) _history->clear();
  _show_history(false);
  _set_unread(0);
}

void ChatPanel::_set_unread(int count) {
  // The signal goes out only on a real change, and after the member is set, so a receiver that
  // asks back sees the new count.
  if (count == _unread) return;
  _unread = count;
  Q_EMIT unread_changed(count);
}

void ChatPanel::_show_history(bool shown) {
  // The flag is kept apart from the widget because toggle decides by it, with or without widgets.
  _history_visible = shown;
  if (_history) _history->setVisible(shown);
}

void ChatPanel::hide_history() { _show_history(false); }

void ChatPanel::_style_history() {
  if (!_history) return;
  // The ground is denser while the player types and lets more of the game through otherwise.
  const double alpha = _input_open ? 0.62 : 0.38;
  _history->setStyleSheet(QStringLiteral("QTextEdit { background: rgba(8, 12, 10, %1); border-radius: 6px; }").arg(alpha));
}

// --- the input

bool ChatPanel::_others_hold_keys() const {
  if (!_host) return false;
  if (_host->is_menu_open()) return true;
  ConsoleOverlay* console = _host->console_overlay();
  return console && console->is_open();
}

void ChatPanel::open_input(const QString& prefill) {
  // Opening can be refused, so callers read _input_open afterwards. A second call while open
  // changes nothing, and its prefill does not overwrite what the player has typed.
  if (_input_open || !_host || _host->is_menu_open()) return;
  // Set before the calls below, since _style_history and _layout read it.
  _input_open = true;
  _emoji_shown = false;
  if (_field) {
    _field->setText(prefill);
    _field->setCursorPosition(int(_field->text().size()));
    _field->show();
    _send->show();
    _tools->show();
    _emoji_row->hide();
    _field->setFocus(Qt::OtherFocusReason);
  }
  _set_unread(0);
  // Without lines the history stays as it is, so opening does not bring up an empty box.
  if (!_lines.isEmpty()) _show_history(true);
  _style_history();
  _layout();
  _host->block_player_input(true);
}

void ChatPanel::close_input() { _close(true); }

void ChatPanel::close_input_silent() { _close(false); }

void ChatPanel::_close(bool give_back) {
  // Remembered before the flag is cleared: closing a panel that was not open must not release
  // controls that something else has blocked.
  const bool was_open = _input_open;
  _input_open = false;
  _emoji_shown = false;
  // A drag cut short by closing must not go on with the next mouse move.
  _dragging = false;
  if (_field) {
    _field->clearFocus();
    _field->hide();
    _send->hide();
    _tools->hide();
    _emoji_row->hide();
  }
  _style_history();
  _layout();
  if (was_open && give_back && _host) _host->block_player_input(false);
}

void ChatPanel::toggle() {
  // An open input closes together with the history; a history alone is just hidden; with neither
  // showing, the input opens and brings back the history if it has lines.
  if (_input_open) {
    close_input();
    hide_history();
  } else if (_history_visible) {
    hide_history();
  } else {
    open_input();
  }
}

void ChatPanel::submit_from_field() {
  if (!_input_open) return;
  const QString text = _field ? _field->text() : QString();
  // The text goes out while the input is still open, so a line added during send does not count as
  // unread. The controls are given back after send has returned.
  if (_service) _service->send(text);
  if (_field) _field->clear();
  close_input();
}

void ChatPanel::submit_from_button() {
  if (!_input_open) return;
  const QString text = _field ? _field->text() : QString();
  if (_field) _field->clear();
  // Here the panel closes first, so the controls are already given back when send runs, and
  // whatever send does to them stays in force. The text was read above because the field is
  // cleared before this.
  close_input();
  if (_service) _service->send(text);
}

void ChatPanel::wrap_selection(const QString& marker) {
  if (!_field) return;
  QString inner = _field->selectedText();
  // Selection and cursor are read before setText, which resets both.
  int start = _field->hasSelectedText() ? _field->selectionStart() : _field->cursorPosition();
  if (inner.isEmpty()) inner = QStringLiteral("text");
  const QString text = _field->text();
  const int cut = _field->hasSelectedText() ? int(_field->selectedText().size()) : 0;
  // With "say hi now", "hi" selected and marker "**", start is 4 and cut is 2, which gives "say
  // **hi** now"; the selection then covers "hi" again, from 6. Without a selection the word "text"
  // goes in at the cursor and is left selected, so typing replaces it.
  _field->setText(text.left(start) + marker + inner + marker + text.mid(start + cut));
  _field->setSelection(start + int(marker.size()), int(inner.size()));
  _field->setFocus(Qt::OtherFocusReason);
}

void ChatPanel::insert_emoji(const QString& emoji) {
  if (!_field) return;
  // insert puts the emoji at the cursor and replaces a selection, if there is one.
  _field->insert(emoji);
  _field->setFocus(Qt::OtherFocusReason);
}

void ChatPanel::toggle_emoji() {
  if (!_input_open) return;
  _emoji_shown = !_emoji_shown;
  if (_emoji_row) _emoji_row->setVisible(_emoji_shown);
  _layout();
}

// --- resizing

void ChatPanel::resize_press(const QPoint& at) {
  _dragging = true;
  _drag_moved = false;
  _drag_start = at;
  _drag_start_height = _chosen_height;
}

void ChatPanel::resize_move(const QPoint& at) {
  if (!_dragging) return;
  const QPoint d = at - _drag_start;
  // Once past the slop the gesture stays a drag, even if the pointer returns to its start; the
  // release then does not count as a click.
  if (std::abs(d.x()) > CLICK_SLOP || std::abs(d.y()) > CLICK_SLOP) _drag_moved = true;
  if (!_drag_moved) return;
  // Measured from the press, not from the last move, so reaching a limit causes no drift. From
  // 200, within the limits, a pointer 30 lower gives 230, and back at the start it is 200 again.
  _chosen_height = std::clamp(_drag_start_height + d.y(), HISTORY_MIN_HEIGHT, HISTORY_MAX_HEIGHT);
  _layout();
}

void ChatPanel::resize_release() {
  if (!_dragging) return;
  _dragging = false;
  // A press without a real move is a click and steps to the next preset size.
  if (!_drag_moved) {
    _chosen_height = next_history_size(_chosen_height);
    _layout();
  }
  if (_input_open && _field) _field->setFocus(Qt::OtherFocusReason);
}

// --- layout

void ChatPanel::_layout() {
  if (!_layer || !_view) return;
  const int width = row_width(_view->width());
  const int height = history_height(_chosen_height, _view->height(), _emoji_shown && _input_open);
  // The rows are stacked downward from here: history, emoji row if shown, field with send button,
  // tools. The field, button and tools are placed while hidden too, so they are already right when
  // they appear.
  _layer->set_anchors(_history, engine::ui::Anchors::top_left(PANEL_LEFT, CHAT_TOP, width, height));
  int y = CHAT_TOP + height + GAP;
  if (_input_open && _emoji_shown) {
    _layer->set_anchors(_emoji_row, engine::ui::Anchors::top_left(PANEL_LEFT, y, width, EMOJI_HEIGHT));
    y += EMOJI_HEIGHT + GAP;
  }
  const int field_width = width - SEND_WIDTH - GAP;
  _layer->set_anchors(_field, engine::ui::Anchors::top_left(PANEL_LEFT, y, field_width, INPUT_HEIGHT));
  _layer->set_anchors(_send, engine::ui::Anchors::top_left(PANEL_LEFT + field_width + GAP, y, SEND_WIDTH, INPUT_HEIGHT));
  y += INPUT_HEIGHT + GAP;
  _layer->set_anchors(_tools, engine::ui::Anchors::top_left(PANEL_LEFT, y, width, TOOL_HEIGHT));
  // A new size changes the scroll range, so the newest line has to be brought back into view.
  _scroll_to_end();
}

// --- events

bool ChatPanel::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
  // The type is checked before the guarded pointers: reading one while its
  // widget is half destroyed downcasts an object that is no longer of its type.
  if (type == QEvent::Resize && watched == _view) {
    // The event is not consumed: it goes on to the base class below, and the view still handles
    // its own resize.
    _layout();
  } else if (mouse && watched == _resize) {
    switch (type) {
      case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() != Qt::LeftButton) break;
        // Global positions are needed because the button moves with each layout during the drag;
        // local ones would shift under a resting pointer.
        resize_press(m->globalPosition().toPoint());
        // Consuming the press keeps it from the button, which therefore never starts a click of
        // its own.
        return true;
      }
      case QEvent::MouseMove:
        // Moves without a drag pass on, so the button still gets its ordinary mouse events.
        if (_dragging) {
          resize_move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
          return true;
        }
        break;
      case QEvent::MouseButtonRelease:
        if (_dragging && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
          resize_release();
          return true;
        }
        break;
      default:
        break;
    }
  }
  return ChatOverlay::eventFilter(watched, event);
}

void ChatPanel::input(engine::InputEvent& event) {
  // Enter sends here, before the field: the field would pass it on, and the
  // closed panel would take it as a fresh Enter that opens the input again.
  const QKeyEvent* key = nullptr;
  // Only a fresh Enter is taken; other keys go on to the field.
  if (!_input_open || !fresh_press(event, &key) || !is_enter(key)) return;
  submit_from_field();
  event.handled = true;
}

void ChatPanel::unhandled_input(engine::InputEvent& event) {
  const QKeyEvent* key = nullptr;
  if (_input_open || !fresh_press(event, &key) || _others_hold_keys()) return;
  // Shortcuts with Ctrl, Alt or Meta are left to others. Shift is allowed, as some keyboard
  // layouts need it for the slash, and there the typed text is compared as well as the key code.
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return;
  if (is_enter(key) || key->key() == Qt::Key_T) {
    open_input();
    // If open_input refused, the key stays unhandled and others may still use it.
    event.handled = _input_open;
  } else if (key->key() == Qt::Key_Slash || key->text() == QLatin1String("/")) {
    // The opening key is used up here, so its slash is written into the field as prefill; T and
    // Enter open it empty.
    open_input(QStringLiteral("/"));
    event.handled = _input_open;
  }
}
