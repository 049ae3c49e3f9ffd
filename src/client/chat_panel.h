#pragma once

// The chat window of the player app: the recent lines at the top left under
// the top bar and, while the player types, an input row with a send button,
// a row of formatting and tool buttons and an optional row of emoji. Shows
// what the chat service emits and hands typed lines to its send. The pointer
// reaches the game everywhere but on the panel's own controls.

#include "client/chat_overlay.h"
#include "engine/math/color.h"

#include <QLineEdit>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

namespace engine::ui {
class Layer;
}

class ChatPanel : public ChatOverlay {
  Q_OBJECT
public:
  // Over the HUD's own lines, under the in-game menu and the console.
  static constexpr int LAYER = 55;
  static constexpr int MAX_LINES = 120;
  static constexpr int TEXT_MAX = 240;
  static constexpr int PANEL_LEFT = 10;
  static constexpr int CHAT_TOP = 64;
  static constexpr int PANEL_WIDTH = 470;
  static constexpr int MIN_WIDTH = 240;
  static constexpr int INPUT_HEIGHT = 34;
  static constexpr int TOOL_HEIGHT = 30;
  static constexpr int EMOJI_HEIGHT = 38;
  static constexpr int EMOJI_BUTTON = 28;
  static constexpr int SEND_WIDTH = 46;
  static constexpr int TOOL_BUTTON = 38;
  static constexpr int GAP = 4;
  static constexpr int HISTORY_SIZES[3] = {176, 280, 400};
  static constexpr int HISTORY_MIN_HEIGHT = 72;
  static constexpr int HISTORY_MAX_HEIGHT = 560;
  static constexpr int TEXT_SIZE = 13;
  // A press that moves the pointer no farther than this is a click.
  static constexpr int CLICK_SLOP = 2;
  static constexpr const char* ICON_FOLDER = "client/ui/menu/";
  static constexpr const char* PLACEHOLDER = "Click here or press /";

  static const engine::Color PUBLIC_COLOR;
  static const engine::Color PRIVATE_COLOR;
  static const engine::Color SYSTEM_COLOR;
  static const engine::Color CODE_COLOR;
  // In the order of the emoji row.
  static const QStringList EMOJI;

  struct Line {
    QString from, text, kind, color;
  };

  ChatPanel();
  ~ChatPanel() override;

  void setup(OverlayHost* host, ChatFeed* service) override;
  void add_line(const QString& from, const QString& text, const QString& kind, const QString& color = QString()) override;
  void clear() override;
  void open_input(const QString& prefill = QString()) override;
  void close_input() override;
  void close_input_silent() override;
  void toggle() override;
  void hide_history() override;
  bool is_input_open() const override { return _input_open; }
  bool is_history_visible() const override { return _history_visible; }
  void bring_to_front() override;
  int unread() const { return _unread; }

  static engine::Color kind_color(const QString& kind);
  // The height a click on the resize button chooses after the given one.
  static int next_history_size(int chosen);
  // The history height in use on a window that tall.
  static int history_height(int chosen, int window_height, bool emoji_shown);
  // The rows' width on a window that wide.
  static int row_width(int window_width);

  const QList<Line>& lines() const { return _lines; }
  int chosen_height() const { return _chosen_height; }
  bool is_emoji_shown() const { return _emoji_shown; }

  // Formatting: wraps the selection, or "text" at the caret, in the marker.
  void wrap_selection(const QString& marker);
  void insert_emoji(const QString& emoji);
  void toggle_emoji();
  // The resize button's press, pointer movement and release (global pixels).
  void resize_press(const QPoint& at);
  void resize_move(const QPoint& at);
  void resize_release();
  // Enter in the field and the send button.
  void submit_from_field();
  void submit_from_button();

  // --- the controls (null without a widget to draw over)
  QTextEdit* history() const { return _history; }
  QLineEdit* field() const { return _field; }
  QPushButton* send_button() const { return _send; }
  QWidget* tool_row() const { return _tools; }
  QScrollArea* emoji_row() const { return _emoji_row; }
  QPushButton* tool_button(const QString& text) const;
  QPushButton* emoji_button() const { return _emoji_toggle; }
  QPushButton* resize_button() const { return _resize; }
  QList<QPushButton*> emoji_buttons() const { return _emoji_buttons; }

  void input(engine::InputEvent& event) override;
  void unhandled_input(engine::InputEvent& event) override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void _build(QWidget* host);
  void _layout();
  void _close(bool give_back);
  void _set_unread(int count);
  void _draw_line(const Line& line);
  void _redraw();
  void _show_history(bool shown);
  void _scroll_to_end();
  void _style_history();
  bool _others_hold_keys() const;

  OverlayHost* _host = nullptr;
  QPointer<ChatFeed> _service;
  QList<Line> _lines;
  bool _input_open = false;
  bool _history_visible = false;
  bool _emoji_shown = false;
  int _unread = 0;
  int _chosen_height = HISTORY_SIZES[0];
  bool _dragging = false;
  bool _drag_moved = false;
  QPoint _drag_start;
  int _drag_start_height = 0;

  QPointer<QWidget> _view;
  QPointer<engine::ui::Layer> _layer;
  QPointer<QTextEdit> _history;
  QPointer<QLineEdit> _field;
  QPointer<QPushButton> _send;
  QPointer<QWidget> _tools;
  QPointer<QScrollArea> _emoji_row;
  QPointer<QPushButton> _emoji_toggle;
  QPointer<QPushButton> _resize;
  QList<QPushButton*> _format_buttons;
  QList<QPushButton*> _emoji_buttons;
};
