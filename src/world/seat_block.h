#pragma once

// The seat: a flat block players sit on (the player controller finds seats by
// their shape name "SeatBlock").
class SeatBlock {
public:
  static constexpr double SEAT_THICKNESS = 0.12;
  static constexpr double SEAT_SIZE = 1.0;
  static constexpr double SEAT_HEIGHT = 0.45;
};
