/*
 * Converts lengths kept in meters to and from display units and checks the text made from them.
 * The unit in use is a shared static that no test here changes, so a call without a unit means
 * centimeters.
 */
#include "shell/units.h"

#include <gtest/gtest.h>

namespace {

using U = Units::Unit;

TEST(Units, StartsInCentimeters) { EXPECT_EQ(Units::current, U::CENTIMETERS); }

TEST(Units, FormatsAndTrims) {
  struct Case {
    double meters;
    U unit;
    const char* plain;
    const char* sign;
  };
  // Numbers are rounded to four decimals and then lose trailing zeros, but only those after the
  // point: 0.0254 / 0.3048 = 0.08333 becomes 0.0833, while 100 stays 100.
  const std::vector<Case> cases = {
      {1.5, U::CENTIMETERS, "150 cm", "+150 cm"},
      {1.5, U::METERS, "1.5 m", "+1.5 m"},
      {0.0254, U::FEET, "0.0833 ft", "+0.0833 ft"},
      {0.00001, U::METERS, "0 m", "+0 m"},
      {0.25, U::CENTIMETERS, "25 cm", "+25 cm"},
      {0.0, U::METERS, "0 m", "+0 m"},
      {-0.0005, U::MILLIMETERS, "-0.5 mm", "-0.5 mm"},
      {-0.00001, U::METERS, "0 m", "+0 m"},
      {12.0, U::METERS, "12 m", "+12 m"},
      {100.0, U::METERS, "100 m", "+100 m"},
      {-3.048, U::FEET, "-10 ft", "-10 ft"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Units::format(c.meters, c.unit), QString::fromUtf8(c.plain)) << c.meters;
    // The sign follows the rounded number, so -0.00001 m reads "+0 m" and not "-0 m".
    EXPECT_EQ(Units::format_signed(c.meters, c.unit), QString::fromUtf8(c.sign)) << c.meters;
  }
  EXPECT_EQ(Units::format_number_signed(0.25, U::CENTIMETERS), "+25");
  EXPECT_EQ(Units::format(0.015), "1.5 cm") << "defaults to the unit in use";
}

TEST(Units, Conversions) {
  EXPECT_DOUBLE_EQ(Units::to_meters(1.0, U::FEET), 0.3048);
  EXPECT_DOUBLE_EQ(Units::from_meters(1.0, U::MILLIMETERS), 1000.0);
  EXPECT_DOUBLE_EQ(Units::snap_step_to_meters(5.0, U::CENTIMETERS), 0.05);
  EXPECT_EQ(Units::suffix(U::FEET), "ft");
  EXPECT_EQ(Units::display_name(U::MILLIMETERS), "Millimeters");
  // A value outside the enum is treated as meters in all three lookups.
  const U bogus = static_cast<U>(42);
  EXPECT_DOUBLE_EQ(Units::meters_per_unit(bogus), 1.0);
  EXPECT_EQ(Units::suffix(bogus), "m");
  EXPECT_EQ(Units::display_name(bogus), "Meters");
}

TEST(Units, SettingsListOrder) {
  const QList<U> all = Units::all_units();
  // Stops the test here if the list is short, before all[3] could read past its end.
  ASSERT_EQ(all.size(), 4);
  EXPECT_EQ(all[0], U::FEET);
  EXPECT_EQ(all[1], U::METERS);
  EXPECT_EQ(all[3], U::MILLIMETERS);
}

}  // namespace
