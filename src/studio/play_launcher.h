#pragma once

#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

class GameMain;

// Play and its return. Play hands the edited world to a separate Client
// process as the play-test file; the Studio itself stays exactly as it was. A
// play session run by a game scene inside this process comes back as a load
// of the world it carried. It holds no window: the world model and what it
// tells the person are handed in.
class PlayLauncher {
public:
  struct Services {
    std::function<GameMain*()> world;
    // The hub's hour of the day; none without a hub (the lighting then names no time).
    std::function<std::optional<double>()> time_of_day;
    // The Client program; "" when none is found.
    std::function<QString()> find_client;
    std::function<void(const QString& text)> log;
    std::function<void(const QString& text)> toast;
    // The coming load is a play return (the project flows keep their title and skip recovery).
    std::function<void()> before_return;
    // The returned world is in the model; the explorer follows.
    std::function<void()> after_return;
  };

  static constexpr const char* SESSION_NAME = "Play session";

  explicit PlayLauncher(Services services) : _services(std::move(services)) {}

  // The play-test world file in the per-user data folder, absolute.
  static QString playtest_world_path();

  void play_game();
  // Brings back the world a play session carried; scripts alone are no world to come back to.
  void restore_pending_world();

private:
  Services _services;
};
