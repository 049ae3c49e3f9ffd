#pragma once

#include "engine/core/node.h"
#include "studio/tabs_delegate.h"

#include <QLabel>
#include <QList>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>

class Layout;
class QTextCursor;

// What the console asks of the Studio around it, handed in by whoever makes
// it: the layout whose output dock it docks into (null: it only has its own
// window) and the look of its popup menus.
struct ConsoleHost {
  std::function<Layout*()> layout;
  std::function<void(QMenu* menu)> style_menu;
};

// The Studio's "Output" pane: time-stamped lines of three levels, held in
// memory only. Its content panel lives either in the layout's output dock or
// in its own "Output" window. It builds itself once it has its host and sits
// in the running tree.
class ZolLuaConsole : public engine::Node {
  Q_OBJECT
public:
  using Level = ConsoleLevel::Value;
  struct ConsoleEntry {
    QString text;
    Level level = ConsoleLevel::INFO;
    QString ts;  // "hh:mm:ss", local time
  };

  static constexpr int MAX_LINES = 2000;
  static constexpr QSize WINDOW_SIZE{680, 360};
  static constexpr QSize WINDOW_MIN{320, 160};
  enum MenuId : int { ID_DOCK = 0, ID_AUTOSCROLL = 1, ID_COPY = 2, ID_CLEAR = 3, ID_COPY_SELECTED = 4 };

  ZolLuaConsole();
  ~ZolLuaConsole() override;

  // Before it enters the tree.
  void init(ConsoleHost host);

  void log_line(const QString& text, int level = ConsoleLevel::INFO);
  void append_line(const QString& text) { log_line(text, ConsoleLevel::INFO); }
  void clear_console();
  void open_console();
  // Brings the view up to the held entries; runs by itself at the end of
  // the frame in which lines were logged.
  void flush_view();

  void dock();
  void undock();
  void on_menu_id(int id);
  void copy_selected();
  void copy_all();
  void set_auto_scroll(bool on);

  const QList<ConsoleEntry>& entries() const { return _entries; }
  bool is_built() const { return _built; }
  bool docked() const { return _docked; }
  bool first_open_pending() const { return _first_open_pending; }
  bool auto_scroll() const { return _auto_scroll; }

  // Parts, null until built.
  QWidget* window() const { return _window; }
  QWidget* content() const { return _content; }
  QPlainTextEdit* view() const { return _view; }
  QLabel* status() const { return _status; }
  QToolButton* menu_button() const { return _menu_button; }
  QMenu* header_menu() const { return _header_menu; }
  QMenu* view_menu() const { return _view_menu; }

  void ready() override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void _build();
  Layout* _layout() const;
  void _draw_entry(QTextCursor& cursor, const ConsoleEntry& entry);
  void _update_status();
  void _scroll_to_end();
  void _refresh_header_menu();
  void _show_window();

  ConsoleHost _host;
  bool _hosted = false;
  QList<ConsoleEntry> _entries;
  bool _built = false;
  bool _docked = false;
  bool _first_open_pending = true;
  bool _auto_scroll = true;
  // Lines in the view, and held entries at the end not drawn yet.
  int _drawn = 0;
  int _undrawn = 0;
  bool _flush_queued = false;

  QPointer<QWidget> _window;
  QPointer<QWidget> _content;
  QPointer<QPlainTextEdit> _view;
  QPointer<QLabel> _status;
  QPointer<QToolButton> _menu_button;
  QPointer<QMenu> _header_menu;
  QPointer<QMenu> _view_menu;
  QAction* _dock_action = nullptr;
  QAction* _autoscroll_action = nullptr;
};
