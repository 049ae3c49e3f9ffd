#pragma once

// What the game scene is handed by whoever makes it: the process-wide
// services it talks to and the command line. Any of them may be missing; the
// scene then does without what they offer.

#include "client/client_session.h"
#include "engine/input/input_filter.h"
#include "shell/network_manager.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

struct GameServices {
  QPointer<ClientSession> session;
  QPointer<NetworkManager> transport;
  // Rich presence: the game's title, the mode ("host", "join" or "offline")
  // and the player count (-1 for none). Empty when presence is not offered.
  std::function<void(const QString& title, const QString& mode, int players)> set_playing;
  // The program's arguments; world files among them are played when nothing
  // else gives a world.
  QStringList arguments;
  // The held keys of the window (the player's movement keys).
  QPointer<engine::InputFilter> input;
  // Rich presence takes the stored choice again. Empty when not offered.
  std::function<void()> apply_presence;
  // Ends the program; the scene tree's quit when empty.
  std::function<void()> quit;
};
