#pragma once

#include <QHash>
#include <QSet>
#include <Qt>

namespace engine {

// Which keys and mouse buttons are down now. Keys are kept by meaning (the
// Qt key code, the same with or without Shift) and by physical key (the
// platform's scan code), since a key's meaning can change while it is held.
class HeldInput {
public:
  void press_key(int key, quint32 scan_code = 0);
  void release_key(int key, quint32 scan_code = 0);
  void set_buttons(Qt::MouseButtons buttons) { _buttons = buttons; }

  bool is_key_pressed(int key) const { return _keys.contains(key); }
  bool is_physical_key_pressed(quint32 scan_code) const { return scan_code != 0 && _by_scan.contains(scan_code); }
  // Held by an event that did not tell the key's place (no scan code).
  bool is_unplaced_key_pressed(int key) const { return _unplaced.contains(key); }
  bool is_mouse_button_pressed(Qt::MouseButton button) const { return _buttons.testFlag(button); }
  Qt::MouseButtons buttons() const { return _buttons; }
  // Shift, Ctrl, Alt and Meta as held keys.
  Qt::KeyboardModifiers modifiers() const;
  bool is_empty() const { return _keys.isEmpty() && _buttons == Qt::NoButton; }

  void clear();

private:
  QSet<int> _keys;
  // Scan code -> the meaning it had when pressed.
  QHash<quint32, int> _by_scan;
  QSet<int> _unplaced;
  Qt::MouseButtons _buttons = Qt::NoButton;
};

}  // namespace engine
