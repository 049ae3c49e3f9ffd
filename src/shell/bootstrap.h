#pragma once

// The start scene: prepares the interface defaults, waits while a game link is
// handed to a running Client, installs the crash guard and shows the previous
// run's report, sets up the window and the frame rate, then replaces itself
// by the Studio, the Client menu or the game scene.

#include "engine/core/node.h"

#include <QSize>
#include <functional>
#include <QString>

class CrashGuard;
class StartSession;

class Bootstrap : public engine::Node {
  Q_OBJECT
public:
  static constexpr const char* START_SCENE = "scenes/bootstrap";
  static constexpr const char* STUDIO_SCENE = "scenes/studio";
  static constexpr const char* CLIENT_MENU_SCENE = "scenes/client_menu";
  static constexpr const char* GAME_SCENE = "scenes/game";
  static constexpr const char* CRASH_DIALOG_LAYER = "CrashDialogLayer";
  static constexpr int CRASH_DIALOG_LAYER_NUMBER = 200;
  static constexpr int CRASH_DETAIL_CHARS = 420;
  static inline const QSize MIN_WINDOW{960, 600};
  static constexpr int MAX_FPS = 180;
  // The loop's rate while nothing moves and no input comes.
  static constexpr int IDLE_FPS = 60;

  // The session service and the crash guard as main() hands them over; without
  // them the start takes the root's child that serves the session and the
  // guard under the root, or makes a guard.
  explicit Bootstrap(StartSession* session = nullptr, CrashGuard* guard = nullptr);

  StartSession* session() const;
  // Shows the report over the main window once (nothing while one is shown).
  static void show_crash_dialog(engine::Node* root, const QString& report);
  // Runs fn once no crash dialog is shown or about to be (at once when none
  // is); later start-up questions wait for it instead of covering it.
  static void after_crash_dialog(QObject* context, std::function<void()> fn);
  // Fits the window to the interface scale (nothing calls it at start).
  void fit_window();

  CrashGuard* crash_guard() const { return _crash_guard; }

  void ready() override;

private:
  void _normal_start();
  void _apply_interface_defaults();
  void _install_crash_guard();
  void _log_display();
  void _open_chosen_scene();

  StartSession* _session = nullptr;
  CrashGuard* _handed_guard = nullptr;
  CrashGuard* _crash_guard = nullptr;
  bool _started = false;
};
