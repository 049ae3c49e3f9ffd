#pragma once

#include <QList>
#include <QString>

// Lengths in the Studio's interface: inside everything is in meters, the user
// sees and types the unit in use.
class Units {
public:
  enum class Unit { METERS, CENTIMETERS, MILLIMETERS, FEET };

  static constexpr int DECIMALS = 4;

  // The unit in use; centimeters at every start, never stored.
  static Unit current;

  static double meters_per_unit(Unit u = current);
  // Decimals a length field of the unit shows: down to a hundredth of a
  // millimetre, so that single-precision noise never shows ("180 cm").
  static int field_decimals(Unit u = current);
  static QString suffix(Unit u = current);
  static QString display_name(Unit u);
  static double from_meters(double meters, Unit u = current);
  static double to_meters(double value, Unit u = current);
  // "150 cm", "0.0833 ft".
  static QString format(double meters, Unit u = current);
  // "+25 cm", "-0.5 mm".
  static QString format_signed(double meters, Unit u = current);
  static QString format_number_signed(double meters, Unit u = current);
  static double snap_step_to_meters(double value, Unit u = current);
  // The order of the settings window's list.
  static QList<Unit> all_units();

private:
  static QString number_text(double value, bool sign);
};
