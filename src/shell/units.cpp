/*
 * Converts lengths between metres and the display units and writes them as text. Everything rests
 * on row(), which holds each unit's size in metres with its suffix and name; the format functions
 * convert with from_meters() and pass the number to number_text().
 */
#include "shell/units.h"

#include <algorithm>
#include <cmath>

Units::Unit Units::current = Units::Unit::CENTIMETERS;

namespace {
struct Row {
  double factor;
  const char* suffix;
  const char* name;
};
Row row(Units::Unit u) {
  switch (u) {
    case Units::Unit::METERS: return {1.0, "m", "Meters"};
    case Units::Unit::CENTIMETERS: return {0.01, "cm", "Centimeters"};
    case Units::Unit::MILLIMETERS: return {0.001, "mm", "Millimeters"};
    case Units::Unit::FEET: return {0.3048, "ft", "Feet"};
  }
  // Reached only by a value outside the cases above, which is then treated as metres.
  return {1.0, "m", "Meters"};
}
}  // namespace

double Units::meters_per_unit(Unit u) { return row(u).factor; }
int Units::field_decimals(Unit u) {
  constexpr double FINEST_M = 0.00001;
  // Counts the decimals needed to show FINEST_M in the unit: for centimetres 0.01 / 0.00001 =
  // 1000, so 3; for feet 30480, rounded up to 5. The small subtraction keeps a logarithm that
  // lands just above a whole number from being rounded up to one decimal too many.
  return std::max(0, int(std::ceil(std::log10(row(u).factor / FINEST_M) - 1e-9)));
}
QString Units::suffix(Unit u) { return QString::fromLatin1(row(u).suffix); }
QString Units::display_name(Unit u) { return QString::fromLatin1(row(u).name); }
double Units::from_meters(double meters, Unit u) { return meters / row(u).factor; }
double Units::to_meters(double value, Unit u) { return value * row(u).factor; }
double Units::snap_step_to_meters(double value, Unit u) { return to_meters(value, u); }

QString Units::number_text(double value, bool sign) {
  QString text = QString::number(value, 'f', DECIMALS);
  // A tiny negative value that rounds to zero is zero, not "-0".
  bool all_zero = true;
  for (QChar c : text) {
    if (c.isDigit() && c != QLatin1Char('0')) all_zero = false;
  }
  // Done before the plus sign is considered, so a tiny negative value with sign set gives "+0".
  if (all_zero && text.startsWith(QLatin1Char('-'))) text.remove(0, 1);
  if (sign && !text.startsWith(QLatin1Char('-'))) text.prepend(QLatin1Char('+'));
  // Only zeros after a decimal point may go: "2.50" becomes "2.5" and "2.00" becomes "2", but
  // "100" must keep its zeros.
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  return text;
}

QString Units::format(double meters, Unit u) {
  return number_text(from_meters(meters, u), false) + QLatin1Char(' ') + suffix(u);
}

// Non-negative values get a plus: 0.02 m in centimetres gives "+2 cm".
QString Units::format_signed(double meters, Unit u) {
  return number_text(from_meters(meters, u), true) + QLatin1Char(' ') + suffix(u);
}

QString Units::format_number_signed(double meters, Unit u) { return number_text(from_meters(meters, u), true); }

// Each unit listed here needs its own case in row(), or it would be shown as metres.
QList<Units::Unit> Units::all_units() { return {Unit::FEET, Unit::METERS, Unit::CENTIMETERS, Unit::MILLIMETERS}; }
