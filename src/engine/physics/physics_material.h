#pragma once

namespace engine {

// Surface of a body. Two touching bodies combine their values so:
// friction: a rough body's friction wins (both rough: the larger); neither
// rough: the smaller of the two. Bounce: the sum of both, an absorbent body's
// bounce counting negative, clamped to 0..1.
struct PhysicsMaterial {
  float friction = 1.0f;
  float bounce = 0.0f;
  bool rough = false;
  bool absorbent = false;

  bool operator==(const PhysicsMaterial&) const = default;
};

}  // namespace engine
