#pragma once

// A member of the player group that may sit on a seat: seats are taken when
// another member reports the seat's id.

#include <QString>

class SeatOccupant {
public:
  static constexpr const char* PLAYERS_GROUP = "zv_players";

  virtual ~SeatOccupant() = default;
  // The seat block's id, or "" when not seated.
  virtual QString get_seat_id() const = 0;
};
