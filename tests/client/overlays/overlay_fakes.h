#pragma once

// Stand-ins for what the chat panel and the player list talk to: the HUD that
// owns them, the developer console and the chat service.

#include "client/chat_feed.h"
#include "client/console_overlay.h"
#include "client/overlay_host.h"
#include "engine/core/node.h"

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

class FakeHost : public engine::Node, public OverlayHost {
public:
  QWidget* view = nullptr;
  bool menu_open = false;
  ConsoleOverlay* console = nullptr;
  QList<bool> blocks;  // every block_player_input, in order

  void block_player_input(bool blocked) override { blocks << blocked; }
  bool is_menu_open() const override { return menu_open; }
  void respawn_player() override {}
  ChatOverlay* chat_overlay() const override { return nullptr; }
  ConsoleOverlay* console_overlay() const override { return console; }
  QWidget* overlay_widget() const override { return view; }
};

class FakeConsole : public ConsoleOverlay {
public:
  bool shown = false;
  void setup(OverlayHost*) override {}
  void open() override { shown = true; }
  void close() override { shown = false; }
  bool is_open() const override { return shown; }
};

// Records what the player sent; on_send may answer at once, as the service
// does offline with the player's own line.
class FakeFeed : public ChatFeed {
public:
  QStringList sent;
  std::function<void(const QString&)> on_send;
  void send(const QString& text) override {
    sent << text;
    if (on_send) on_send(text);
  }
};
