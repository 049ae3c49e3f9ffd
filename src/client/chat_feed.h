#pragma once

// The chat service as the game scene and its overlays see it: lines to show,
// the roster, and what the game scene tells it of hosting and joining. This
// base offers nothing (no lines, an empty roster); the chat service derives
// from it.

#include "client/roster_entry.h"
#include "engine/core/node.h"

#include <QString>

class ChatFeed : public engine::Node {
  Q_OBJECT
public:
  static constexpr const char* NODE_NAME = "ClientChat";
  static constexpr int DEFAULT_MAX_PLAYERS = 16;

  explicit ChatFeed(const QString& name = QString::fromLatin1(NODE_NAME)) : engine::Node(name) {}

  // Takes the game scene's root and connects to the transport.
  virtual void setup(engine::Node* scene_root) { (void)scene_root; }
  virtual Roster players() const { return {}; }
  virtual int max_players() const { return DEFAULT_MAX_PLAYERS; }
  // A local line (kind "system" unless said otherwise).
  virtual void say(const QString& from, const QString& text, const QString& kind = QStringLiteral("system")) {
    (void)from, (void)text, (void)kind;
  }
  // What the player typed in the chat input.
  virtual void send(const QString& text) { (void)text; }
  virtual void on_host_started(int port) { (void)port; }
  virtual void on_join_started(const QString& address, int port) { (void)address, (void)port; }
  virtual void on_offline_started() {}
  virtual void notify_join(int peer_id, const QString& nick) { (void)peer_id, (void)nick; }
  virtual void notify_leave(int peer_id) { (void)peer_id; }
  // This player left the online game (removed by the host): only it is listed.
  virtual void on_removed() {}

Q_SIGNALS:
  void line_added(const QString& from, const QString& text, const QString& kind, const QString& colour);
  void roster_changed(const Roster& players, int max_players);
  void clear_requested();
};
