#pragma once

#include "engine/input/held_input.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

class QEvent;
class QWidget;

namespace engine {

class SceneTree;

// The application-wide event filter: every key, mouse button, motion and
// wheel event of the main window reaches the tree's input() pass before any
// control sees it (a node that handles it takes it from the controls), and
// its unhandled_input() pass once no control took it. Keeps the held keys and
// buttons of every window of the program and forgets them when the program or
// its main window loses the focus.
class InputFilter : public QObject {
  Q_OBJECT
public:
  explicit InputFilter(SceneTree* tree, QObject* parent = nullptr);
  ~InputFilter() override;

  // The filter installed last that still lives, or null.
  static InputFilter* instance();

  // Starts and stops watching the application's events.
  void install();
  void uninstall();
  bool is_installed() const { return _installed; }

  const HeldInput& held() const { return _held; }
  bool is_key_pressed(int key) const { return _held.is_key_pressed(key); }
  bool is_physical_key_pressed(quint32 scan_code) const { return _held.is_physical_key_pressed(scan_code); }
  bool is_mouse_button_pressed(Qt::MouseButton button) const { return _held.is_mouse_button_pressed(button); }
  void clear_held();

Q_SIGNALS:
  // The program or its main window lost the focus; held keys are already cleared.
  void focus_lost();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // One user event reaches the filter once per widget on its way up to the
  // window; this tells its first sighting from the later ones.
  struct Sighting {
    int type = 0;
    quint64 timestamp = 0;
    int code = 0;
    quint32 extra = 0;
    QPointF global;
    const void* event = nullptr;
    bool operator==(const Sighting&) const = default;
  };
  static Sighting sighting_of(QEvent* event);
  static bool is_pointer_or_key(const QEvent* event);
  void _track(QEvent* event);
  void _lose_focus();
  bool _in_main_window(const QWidget* w) const;

  QPointer<SceneTree> _tree;
  HeldInput _held;
  Sighting _last;
  bool _has_last = false;
  bool _installed = false;
};

}  // namespace engine
