/*
 * Records key presses and releases in three collections, by meaning, by scan code and for events
 * without a scan code, and derives the modifiers from the held meanings.
 */
#include "engine/input/held_input.h"

namespace engine {

void HeldInput::press_key(int key, quint32 scan_code) {
  if (key != 0 && key != Qt::Key_unknown) _keys.insert(key);
  // Stored even if the meaning is unknown, so the physical query still works.
  if (scan_code != 0) _by_scan.insert(scan_code, key);
  else if (key != 0 && key != Qt::Key_unknown) _unplaced.insert(key);
}

void HeldInput::release_key(int key, quint32 scan_code) {
  _keys.remove(key);
  _unplaced.remove(key);
  if (scan_code != 0) {
    // The meaning the key had when it went down goes up with it.
    const auto it = _by_scan.constFind(scan_code);
    if (it != _by_scan.constEnd()) {
      // If a key went down as `!` and comes up as `1`, removing only `1` would leave `!` held.
      _keys.remove(*it);
      _by_scan.erase(it);
    }
  }
}

Qt::KeyboardModifiers HeldInput::modifiers() const {
  Qt::KeyboardModifiers m;
  if (_keys.contains(Qt::Key_Shift)) m |= Qt::ShiftModifier;
  if (_keys.contains(Qt::Key_Control)) m |= Qt::ControlModifier;
  if (_keys.contains(Qt::Key_Alt)) m |= Qt::AltModifier;
  if (_keys.contains(Qt::Key_Meta)) m |= Qt::MetaModifier;
  return m;
}

void HeldInput::clear() {
  _keys.clear();
  _by_scan.clear();
  _unplaced.clear();
  _buttons = Qt::NoButton;
}

}  // namespace engine
