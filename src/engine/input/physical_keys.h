#pragma once

// Keys by their place on the keyboard, whatever the layout prints on them:
// the W, A, S, D, Space, Ctrl and Shift places of a US keyboard. The place is
// the platform's scan code; where the platform gives none (or an event came
// without one) the key's meaning stands in.

#include "engine/input/held_input.h"

#include <QList>

namespace engine {

enum class PhysicalKey { W, A, S, D, Space, Ctrl, Shift };

class PhysicalKeys {
public:
  PhysicalKeys() = delete;

  // The scan codes of that place here (both sides for Ctrl and Shift); empty
  // on platforms whose scan codes are not known.
  static QList<quint32> scan_codes(PhysicalKey key);
  // The Qt key a US layout gives that place.
  static int us_meaning(PhysicalKey key);
  static bool is_pressed(const HeldInput& held, PhysicalKey key);
};

}  // namespace engine
