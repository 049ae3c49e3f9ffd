#pragma once

// The chat window as the HUD and the other overlays see it: a history of
// lines and an input line that takes the controls while open. This base
// shows nothing and never opens; the chat panel derives from it.

#include "engine/core/node.h"

#include <QString>

class ChatFeed;
class OverlayHost;

class ChatOverlay : public engine::Node {
  Q_OBJECT
public:
  static constexpr const char* NODE_NAME = "ChatPanel";

  explicit ChatOverlay(const QString& name = QString::fromLatin1(NODE_NAME)) : engine::Node(name) {}

  virtual void setup(OverlayHost* host, ChatFeed* service) { (void)host, (void)service; }
  virtual void add_line(const QString& from, const QString& text, const QString& kind, const QString& colour) {
    (void)from, (void)text, (void)kind, (void)colour;
  }
  virtual void clear() {}
  virtual void open_input(const QString& prefill = QString()) { (void)prefill; }
  // Closes the input and gives the controls back.
  virtual void close_input() {}
  // Closes the input and leaves the controls to whoever takes over.
  virtual void close_input_silent() {}
  virtual void toggle() {}
  virtual void hide_history() {}
  virtual bool is_input_open() const { return false; }
  virtual bool is_history_visible() const { return false; }
  // Puts the panel's controls above the other overlays'.
  virtual void bring_to_front() {}

Q_SIGNALS:
  void unread_changed(int count);
};
