// The console's panel: the title, the log and the command field, over the
// full width and the top part of the game view. Lines are plain text.

#include "engine/ui/layer.h"
#include "game/dev_console.h"
#include "shell/client_ui_kit.h"
#include "shell/stylesheet.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
#if defined(Q_OS_WIN)
constexpr quint32 SCAN_BACKQUOTE = 0x29;
#elif defined(Q_OS_MACOS)
// Zero switches off the scan-code test in is_backquote(), so here the key is known by its key code
// or its text alone.
constexpr quint32 SCAN_BACKQUOTE = 0;
#else
constexpr quint32 SCAN_BACKQUOTE = 49;
#endif

// One match of the three is enough. The scan code names the key by its place on the keyboard, so
// it still matches under a layout where that key types another character.
bool is_backquote(const QKeyEvent* key) {
  return key->key() == Qt::Key_QuoteLeft || key->text() == QLatin1String("`") ||
         (SCAN_BACKQUOTE != 0 && key->nativeScanCode() == SCAN_BACKQUOTE);
}
}  // namespace

// Builds the panel once, hidden, and fills the members the other methods work on. _log_view and
// _field are set only here, so the helpers below test them for null and do nothing before the
// build.
void DevConsole::_build(QWidget* over) {
  _layer = new engine::ui::Layer(over, LAYER, this);
  auto* panel = new QFrame();
  panel->setObjectName(QString::fromLatin1(TITLE));
  panel->setProperty("zv_kit", QStringLiteral("1"));
  const StyleBox style = Stylesheet::popup_menu_style();
  panel->setStyleSheet(ClientUiKit::panel_sheet(style));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(10, 8, 10, 10);
  layout->setSpacing(6);

  QLabel* title = ClientUiKit::make_label(QString::fromLatin1(TITLE), 14, Stylesheet::BUTTON_TEXT);
  title->setObjectName(QStringLiteral("ConsoleTitle"));
  layout->addWidget(title);

  auto* log = new QTextEdit();
  log->setObjectName(QStringLiteral("ConsoleLog"));
  log->setReadOnly(true);
  log->setAcceptRichText(false);
  log->setUndoRedoEnabled(false);
  log->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  log->setFocusPolicy(Qt::ClickFocus);
  log->setMinimumHeight(LOG_MIN_HEIGHT);
  QFont lf = log->font();
  lf.setPixelSize(LOG_TEXT_SIZE);
  log->setFont(lf);
  log->document()->setDefaultFont(lf);
  log->setStyleSheet(QStringLiteral("QTextEdit { background: rgba(0, 0, 0, 0.35); color: %1; border: none; }")
                         .arg(Stylesheet::css(DEFAULT_COLOR)));
  // The stretch of 1 gives the log all spare height; title and field keep their own.
  layout->addWidget(log, 1);
  _log_view = log;

  QLineEdit* field = ClientUiKit::make_edit(QString::fromLatin1(PLACEHOLDER));
  field->setObjectName(QStringLiteral("ConsoleField"));
  field->setMinimumHeight(FIELD_MIN_HEIGHT);
  QFont ff = field->font();
  ff.setPixelSize(FIELD_TEXT_SIZE);
  field->setFont(ff);
  field->setText(_field_text);
  layout->addWidget(field);
  _field = field;

  // Hidden before the layer takes it, so building the console does not show it.
  panel->hide();
  engine::ui::Anchors at;
  at.right = 1.0f;
  at.bottom = float(HEIGHT_SHARE);
  at.offset_left = MARGIN;
  at.offset_top = MARGIN;
  at.offset_right = -MARGIN;
  at.offset_bottom = -MARGIN;
  _layer->add(panel, at);
  _panel = panel;
}

void DevConsole::_view_append(const Line& line) {
  if (!_log_view) return;
  // A separate cursor writes the line, so a selection made in the view stays as it is.
  QTextCursor cursor(_log_view->document());
  cursor.movePosition(QTextCursor::End);
  // An empty document already has one block. Inserting another for the first line would leave a
  // blank line on top.
  if (!_log_view->document()->isEmpty()) cursor.insertBlock();
  QTextCharFormat format;
  format.setForeground(line.colour.to_qcolor());
  // insertText() takes the text literally, so markup in a line shows as typed. The explicit format
  // keeps the line from inheriting the colour of the one before it.
  cursor.insertText(line.text, format);
}

// Each line keeps its own colour when the view is drawn anew.
void DevConsole::_view_redraw() {
  if (!_log_view) return;
  _log_view->clear();
  for (const Line& line : _lines) _view_append(line);
  _scroll_to_end();
}

void DevConsole::_scroll_to_end() {
  if (!_log_view) return;
  QScrollBar* bar = _log_view->verticalScrollBar();
  bar->setValue(bar->maximum());
}

void DevConsole::_focus_field() {
  if (_field) _field->setFocus(Qt::OtherFocusReason);
}

void DevConsole::_caret_to_end() {
  if (_field) _field->setCursorPosition(int(_field->text().size()));
}

// The window's focus, active or not: an inactive window still types into it.
bool DevConsole::_field_holds_keys() const { return !_field || _field->window()->focusWidget() == _field; }

// Before the controls: the field never types a backquote, and Enter is taken
// here so that nothing behind the console sees it.
void DevConsole::input(engine::InputEvent& event) {
  if (!_open || !event.event || event.event->type() != QEvent::KeyPress) return;
  const auto* key = static_cast<const QKeyEvent*>(event.event);
  if (is_backquote(key)) {
    // Repeats of a held backquote are swallowed but do not close, so a key still down from an
    // earlier press neither shuts the console nor types into the field.
    if (!key->isAutoRepeat()) close();
    event.handled = true;
    return;
  }
  // Holding Up or Down keeps walking through the history. Repeats of other keys leave here
  // unhandled: a held letter can go on typing, while a held Enter submits once.
  if (key->isAutoRepeat() && key->key() != Qt::Key_Up && key->key() != Qt::Key_Down) return;
  switch (key->key()) {
    case Qt::Key_Escape:
      close();
      event.handled = true;
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      submit();
      event.handled = true;
      break;
    case Qt::Key_Up:
      // With the focus elsewhere, as in the log after a click, the arrows stay unhandled and
      // remain available to that widget.
      if (!_field_holds_keys()) break;
      recall_older();
      event.handled = true;
      break;
    case Qt::Key_Down:
      if (!_field_holds_keys()) break;
      recall_newer();
      event.handled = true;
      break;
    default:
      break;
  }
}
