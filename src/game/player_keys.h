#pragma once

// The keys the local player reads in each physics frame, by their place on
// the keyboard (W, A, S, D, Space, Ctrl, Shift on a US layout).

#include <functional>

namespace engine {
class HeldInput;
}

struct PlayerKeys {
  bool forward = false;
  bool back = false;
  bool left = false;
  bool right = false;
  bool jump = false;
  bool down = false;
  bool sprint = false;

  using Source = std::function<PlayerKeys()>;
  static PlayerKeys from(const engine::HeldInput& held);
};
