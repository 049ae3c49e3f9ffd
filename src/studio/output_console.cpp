/*
 * Keeps a capped list of time-stamped log entries and shows them in a read-only text view whose
 * panel moves between a window of its own and the layout's dock. A logged line goes into the entry
 * list at once, while the text view catches up in a deferred flush that uses two counters to work
 * out what to remove and what to append. The entry list is the authority: the status count and
 * Copy All read it, not the view. Widgets exist only after the host has been handed over and
 * ready() has run; lines logged before that are dropped. Menu choices from both popups arrive as
 * ids at one handler.
 */
#include "studio/output_console.h"

#include "engine/core/scene_tree.h"
#include "engine/ui/windows.h"
#include "shell/stylesheet.h"
#include "shell/themed_sheet.h"
#include "studio/layout.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QPlainTextEdit>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
using engine::Color;

const Color TIME_COLOR{0.5f, 0.5f, 0.5f};
const Color VIEW_BG{0.07f, 0.07f, 0.09f};
const Color VIEW_SELECTION{0.3f, 0.3f, 0.3f, 0.5f};
const Color TRACK{0.05f, 0.05f, 0.05f};
const Color GRABBER{0.32f, 0.32f, 0.32f};

// Any level other than WARN or ERROR gets the light grey, which is also the view's base text
// colour.
Color level_color(int level) {
  switch (level) {
    case ConsoleLevel::WARN: return Color(1.0f, 0.8f, 0.35f);
    case ConsoleLevel::ERROR: return Color(1.0f, 0.38f, 0.38f);
    default: return Color(0.85f, 0.85f, 0.85f);
  }
}

QString level_tag(int level) {
  switch (level) {
    case ConsoleLevel::WARN: return QStringLiteral("WARN | ");
    case ConsoleLevel::ERROR: return QStringLiteral("ERROR | ");
    default: return QString();
  }
}

QColor qcolor(const Color& c) { return QColor::fromRgbF(c.r, c.g, c.b, c.a); }

// Must match what _draw_entry inserts, so that Copy All gives the same text as the view shows. A
// warning "low disk" stamped 12:30:05 becomes "[12:30:05] WARN | low disk" plus a newline; an INFO
// line has no tag.
QString line_as_drawn(const ZolLuaConsole::ConsoleEntry& e) {
  return QLatin1Char('[') + e.ts + QStringLiteral("] ") + level_tag(e.level) + e.text + QLatin1Char('\n');
}

// Appended to the content panel's sheet, so it reaches the scroll bar of the view inside it. Zero
// height on the add-line and sub-line parts removes the arrow buttons.
QString scroll_bar_sheet() {
  return QStringLiteral(
             "QScrollBar:vertical { background: %1; width: 10px; margin: 0px; border: none; }"
             " QScrollBar::handle:vertical { background: %2; min-height: 20px; border-radius: 0px; }"
             " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: none; }"
             " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
      .arg(Stylesheet::css(TRACK), Stylesheet::css(GRABBER));
}
}  // namespace

ZolLuaConsole::ZolLuaConsole() : engine::Node(QStringLiteral("ZolLuaConsole")) {}

ZolLuaConsole::~ZolLuaConsole() {
  // The content may sit in the layout's dock; it goes with this console.
  delete _content.data();
  // The content goes first because it may be a child of either this window or the dock. Deleting a
  // child detaches it from its parent, so the window cannot delete it a second time, and a guarded
  // pointer that is already null makes the delete a no-op.
  delete _window.data();
}

// Has to run before ready(), which builds nothing while _hosted is false. Either function in the
// host may be empty; both are tested before they are called.
void ZolLuaConsole::init(ConsoleHost host) {
  _host = std::move(host);
  _hosted = true;
}

// Asks the host anew on each call and keeps no pointer, so callers must handle null every time.
Layout* ZolLuaConsole::_layout() const { return _host.layout ? _host.layout() : nullptr; }

void ZolLuaConsole::ready() {
  // A second ready() is harmless: the widgets are built once and the greeting is logged once. The
  // greeting has to follow _build(), since log_line ignores lines until _built is set.
  if (_built || !_hosted) return;
  _build();
  log_line(QStringLiteral("Output ready"), ConsoleLevel::INFO);
}

void ZolLuaConsole::_build() {
  _built = true;
  QWidget* main = engine::ui::Windows::main_window();

  // Qt::Window makes this a top-level window although it has the main window as its parent.
  _window = new QWidget(main, Qt::Window);
  _window->setObjectName(QStringLiteral("OutputWindow"));
  _window->setWindowTitle(QStringLiteral("Output"));
  _window->setMinimumSize(WINDOW_MIN);
  _window->resize(WINDOW_SIZE);
  themed_sheet::set(_window, [] {
    return QStringLiteral("#OutputWindow { background-color: %1; }").arg(Stylesheet::css(Stylesheet::PANEL_BG));
  });
  auto* window_box = new QVBoxLayout(_window);
  window_box->setContentsMargins(0, 0, 0, 0);

  _content = new QWidget(_window);
  _content->setObjectName(QStringLiteral("OutputContent"));
  _content->setAttribute(Qt::WA_StyledBackground);
  themed_sheet::set(_content, [] {
    return Stylesheet::window_panel_style().rule(QStringLiteral("#OutputContent"), false) + scroll_bar_sheet();
  });
  auto* rows = new QVBoxLayout(_content);
  rows->setContentsMargins(8, 8, 8, 6);
  rows->setSpacing(6);
  window_box->addWidget(_content);

  auto* header = new QHBoxLayout();
  header->setContentsMargins(0, 0, 0, 0);
  _menu_button = new QToolButton(_content);
  _menu_button->setObjectName(QStringLiteral("OutputMenuButton"));
  _menu_button->setText(QStringLiteral("⋮"));
  // Clicking the button leaves keyboard focus where it was, for example in the view.
  _menu_button->setFocusPolicy(Qt::NoFocus);
  _menu_button->setPopupMode(QToolButton::InstantPopup);
  themed_sheet::set(_menu_button, [] {
    return Stylesheet::menu_button_style().rule(QStringLiteral("QToolButton")) +
           Stylesheet::menu_button_style(true).rule(QStringLiteral(" QToolButton:hover")) +
           Stylesheet::menu_button_style(false, true).rule(QStringLiteral(" QToolButton:pressed")) +
           QStringLiteral(" QToolButton { color: %1; font-size: 15px; }"
                          " QToolButton::menu-indicator { image: none; width: 0px; }")
               .arg(Stylesheet::css(Stylesheet::BUTTON_TEXT));
  });
  header->addWidget(_menu_button);
  header->addStretch(1);
  rows->addLayout(header);

  _header_menu = new QMenu(_menu_button);
  _dock_action = _header_menu->addAction(QStringLiteral("Dock"));
  _dock_action->setData(int(ID_DOCK));
  _header_menu->addSeparator();
  // The check mark only mirrors _auto_scroll. It is set again each time the menu is about to show,
  // so a change made through set_auto_scroll() appears at the next opening.
  _autoscroll_action = _header_menu->addAction(QStringLiteral("Auto-scroll"));
  _autoscroll_action->setCheckable(true);
  _autoscroll_action->setData(int(ID_AUTOSCROLL));
  _header_menu->addSeparator();
  // Actions carry their id as data and have no handler of their own; the shared triggered
  // connection below reads it.
  _header_menu->addAction(QStringLiteral("Copy Selected"))->setData(int(ID_COPY_SELECTED));
  _header_menu->addAction(QStringLiteral("Copy All"))->setData(int(ID_COPY));
  _header_menu->addAction(QStringLiteral("Clear"))->setData(int(ID_CLEAR));
  _menu_button->setMenu(_header_menu);
  connect(_header_menu, &QMenu::aboutToShow, this, &ZolLuaConsole::_refresh_header_menu);

  _view_menu = new QMenu(_content);
  _view_menu->addAction(QStringLiteral("Copy Selected"))->setData(int(ID_COPY_SELECTED));
  _view_menu->addAction(QStringLiteral("Copy All"))->setData(int(ID_COPY));
  _view_menu->addSeparator();
  _view_menu->addAction(QStringLiteral("Clear"))->setData(int(ID_CLEAR));
  for (QMenu* menu : {_header_menu.data(), _view_menu.data()}) {
    if (_host.style_menu) _host.style_menu(menu);
    // Both menus hand their ids to one handler.
    connect(menu, &QMenu::triggered, this, [this](QAction* a) { on_menu_id(a->data().toInt()); });
  }

  _view = new QPlainTextEdit(_content);
  _view->setObjectName(QStringLiteral("OutputView"));
  _view->setReadOnly(true);
  // Without this, each append and each trimmed line would be kept in the document's undo history.
  _view->setUndoRedoEnabled(false);
  _view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  _view->setFocusPolicy(Qt::StrongFocus);
  // The right-click menu is opened by eventFilter instead.
  _view->setContextMenuPolicy(Qt::NoContextMenu);
  QFont font = QApplication::font();
  font.setPixelSize(13);
  _view->setFont(font);
  _view->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: %1; border: none; color: %2;"
                                      " selection-background-color: %3; }")
                           .arg(Stylesheet::css(VIEW_BG), Stylesheet::css(level_color(ConsoleLevel::INFO)),
                                Stylesheet::css(VIEW_SELECTION)));
  // Two filters are needed: key events go to the view itself, while mouse presses go to its
  // viewport.
  _view->installEventFilter(this);
  _view->viewport()->installEventFilter(this);
  rows->addWidget(_view, 1);

  _status = new QLabel(_content);
  _status->setObjectName(QStringLiteral("OutputStatus"));
  _status->setTextFormat(Qt::PlainText);
  _status->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; background: transparent;").arg(Stylesheet::css(TIME_COLOR)));
  rows->addWidget(_status);
  _update_status();

  _window->hide();
}

void ZolLuaConsole::log_line(const QString& text, int level) {
  if (!_built) return;
  // Unknown level numbers are stored as INFO, so entries only ever hold the three known levels.
  const Level lv = (level == ConsoleLevel::WARN || level == ConsoleLevel::ERROR) ? Level(level) : ConsoleLevel::INFO;
  _entries.push_back(ConsoleEntry{text, lv, QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))});
  if (_entries.size() > MAX_LINES) _entries.removeFirst();
  // Capped at the number of held entries, because an undrawn line may itself have been pushed out.
  // After 2500 lines in one burst, 2000 are held and _undrawn is 2000, not 2500.
  _undrawn = std::min<int>(_undrawn + 1, _entries.size());
  _update_status();
  // The view follows once per frame: a burst of lines costs one update of
  // the text, not one relayout per line.
  if (_flush_queued) return;
  // Outside a tree there is no end of frame to defer to, so the line is drawn immediately.
  engine::SceneTree* t = tree();
  if (!t) {
    flush_view();
    return;
  }
  _flush_queued = true;
  t->call_deferred([this] { flush_view(); }, this);
}

void ZolLuaConsole::flush_view() {
  // Reset before the early return; otherwise a flush with nothing to draw would leave the flag set
  // and log_line would never queue another.
  _flush_queued = false;
  if (!_view || _undrawn == 0) return;
  QScrollBar* bar = _view->verticalScrollBar();
  const int keep = bar->value();
  QTextCursor cursor(_view->document());
  // Groups the removal and all insertions into one edit, so the document is updated once for the
  // whole batch.
  cursor.beginEditBlock();
  // With 2000 lines drawn and 3 more logged at the cap, 2000 are held and 3 undrawn: 1997 drawn
  // lines stay and drop is 3. At zero, no drawn line is still held and the whole text is replaced.
  const int still_held = int(_entries.size()) - _undrawn;  // drawn lines that stay
  const int drop = _drawn - still_held;
  if (still_held <= 0) {
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
  } else if (drop > 0) {
    // The oldest lines go off the top, as a redraw from the held entries would.
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, drop);
    cursor.removeSelectedText();
  }
  // Each entry ends in a newline, so the end of the document is an empty line where the next entry
  // starts.
  cursor.movePosition(QTextCursor::End);
  for (int i = int(_entries.size()) - _undrawn; i < int(_entries.size()); ++i) _draw_entry(cursor, _entries[i]);
  cursor.endEditBlock();
  _drawn = int(_entries.size());
  _undrawn = 0;
  if (_auto_scroll) _scroll_to_end();
  else bar->setValue(keep);
}

void ZolLuaConsole::_draw_entry(QTextCursor& cursor, const ConsoleEntry& e) {
  QTextCharFormat grey;
  grey.setForeground(qcolor(TIME_COLOR));
  QTextCharFormat coloured;
  coloured.setForeground(qcolor(level_color(e.level)));
  cursor.insertText(QLatin1Char('[') + e.ts + QStringLiteral("] "), grey);
  // Plain runs: markup in the text is shown as typed.
  cursor.insertText(level_tag(e.level) + e.text + QLatin1Char('\n'), coloured);
}

void ZolLuaConsole::_update_status() {
  if (_status) _status->setText(QString::number(_entries.size()) + QStringLiteral(" lines"));
}

void ZolLuaConsole::_scroll_to_end() {
  if (!_view) return;
  QScrollBar* bar = _view->verticalScrollBar();
  bar->setValue(bar->maximum());
}

void ZolLuaConsole::clear_console() {
  _entries.clear();
  // Both counters go to zero together with the text. A flush still queued then finds nothing to
  // draw, or appends only lines logged after the clear.
  _drawn = _undrawn = 0;
  if (_view) _view->clear();
  _update_status();
}

void ZolLuaConsole::set_auto_scroll(bool on) {
  _auto_scroll = on;
  // Turning it on jumps to the newest drawn line at once; turning it off leaves the view where it
  // is.
  if (on) _scroll_to_end();
}

void ZolLuaConsole::_refresh_header_menu() {
  if (_dock_action) _dock_action->setText(_docked ? QStringLiteral("Undock") : QStringLiteral("Dock"));
  if (_autoscroll_action) _autoscroll_action->setChecked(_auto_scroll);
}

// Each new menu action needs its data set: an empty value converts to 0, which is ID_DOCK and
// would toggle docking.
void ZolLuaConsole::on_menu_id(int id) {
  switch (id) {
    case ID_DOCK:
      if (_docked) undock();
      else dock();
      break;
    case ID_AUTOSCROLL: set_auto_scroll(!_auto_scroll); break;
    case ID_COPY_SELECTED: copy_selected(); break;
    case ID_COPY: copy_all(); break;
    case ID_CLEAR: clear_console(); break;
    default: break;
  }
}

void ZolLuaConsole::copy_selected() {
  if (!_view) return;
  // Going through the selection's fragment gives ordinary newlines, whereas selectedText() would
  // return Unicode paragraph separators. An empty selection leaves the clipboard untouched.
  const QString selected = _view->textCursor().selection().toPlainText();
  if (!selected.isEmpty()) QApplication::clipboard()->setText(selected);
}

void ZolLuaConsole::copy_all() {
  QString all;
  // Built from the entries, so lines waiting for the next flush are included.
  for (const ConsoleEntry& e : _entries) all += line_as_drawn(e);
  if (!all.isEmpty()) QApplication::clipboard()->setText(all);
}

void ZolLuaConsole::open_console() {
  if (!_built) return;
  // The first call goes to dock(); later calls reveal the panel in whichever place holds it.
  if (_first_open_pending) {
    _first_open_pending = false;
    dock();
  } else if (_docked) {
    if (Layout* l = _layout()) l->set_output_dock(true);
  } else {
    _show_window();
  }
}

void ZolLuaConsole::dock() {
  Layout* l = _layout();
  // Does nothing when already docked or when there is no dock to move into, so the panel stays
  // where it is.
  if (!_built || _docked || !l || !l->output_dock) return;
  _window->hide();
  QWidget* dock = l->output_dock;
  auto* box = qobject_cast<QVBoxLayout*>(dock->layout());
  if (!box) {
    // A widget holds one layout at a time, so one of another kind must be deleted before a new one
    // can be installed. A QVBoxLayout already there is reused.
    delete dock->layout();
    box = new QVBoxLayout(dock);
    box->setContentsMargins(0, 0, 0, 0);
  }
  _window->layout()->removeWidget(_content);
  _content->setParent(dock);
  box->addWidget(_content);
  // setParent() hides a widget, so it has to be shown again after each move; undock() does the
  // same.
  _content->show();
  l->set_output_dock(true);
  _docked = true;
}

void ZolLuaConsole::undock() {
  if (!_built || !_docked) return;
  if (QWidget* parent = _content->parentWidget()) {
    if (parent->layout()) parent->layout()->removeWidget(_content);
  }
  _content->setParent(_window);
  _window->layout()->addWidget(_content);
  _content->show();
  // The layout can be null here; the panel still returns to its window.
  if (Layout* l = _layout()) l->set_output_dock(false);
  _docked = false;
  _show_window();
}

void ZolLuaConsole::_show_window() {
  if (!_window) return;
  // Each showing restores the default size and centres on the main window, so a size or position
  // the user chose is not kept. With the main window's centre at (960, 540), the 680 by 360 window
  // moves to (620, 360).
  _window->resize(WINDOW_SIZE);
  if (QWidget* main = engine::ui::Windows::main_window()) {
    const QPoint centre = main->mapToGlobal(main->rect().center());
    _window->move(centre - QPoint(WINDOW_SIZE.width() / 2, WINDOW_SIZE.height() / 2));
  }
  _window->show();
  _window->raise();
  _window->activateWindow();
  if (_view) _view->setFocus(Qt::OtherFocusReason);
}

bool ZolLuaConsole::eventFilter(QObject* watched, QEvent* event) {
  // The event type is checked before the guarded pointers: reading one while its
  // widget is half destroyed downcasts an object that is no longer of its type.
  if (event->type() == QEvent::MouseButtonPress && _view && watched == _view->viewport()) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() == Qt::RightButton) {
      if (_view_menu) _view_menu->popup(me->globalPosition().toPoint());
      // Consuming the press keeps it from the view, so the current selection survives for Copy
      // Selected.
      return true;
    }
  }
  if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) && _view &&
      watched == _view.data()) {
    auto* ke = static_cast<QKeyEvent*>(event);
    if (ke->key() == Qt::Key_C && (ke->modifiers() & Qt::ControlModifier)) {
      if (event->type() == QEvent::ShortcutOverride) {
        // Ours, ahead of the window's shortcuts.
        event->accept();
        // Accepting the override makes Qt deliver the combination as an ordinary key press, which
        // comes back through this filter and does the copying.
        return true;
      }
      // Holding the keys copies once; the repeats are swallowed. With nothing selected, Ctrl+C
      // copies every held line.
      if (!ke->isAutoRepeat()) {
        if (_view->textCursor().hasSelection()) copy_selected();
        else copy_all();
      }
      return true;
    }
  }
  return engine::Node::eventFilter(watched, event);
}
