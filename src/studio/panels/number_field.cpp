/*
 * Writes and reads a spin box's number in the C locale, so the decimal mark is a point in every
 * system language. Reading and validating strip the suffix and spaces in the same way and must
 * stay in step with the text written.
 */
#include "studio/panels/number_field.h"

#include "shell/units.h"

#include <QLocale>

NumberField::NumberField(QWidget* parent) : QDoubleSpinBox(parent) {
  // Lengths take their unit's decimals (Units::field_decimals); other numbers these.
  setDecimals(Units::DECIMALS);
  setLocale(QLocale::c());
}

QString NumberField::textFromValue(double value) const {
  QString text = QString::number(value, 'f', decimals());
  // Only digits after a point are trimmed: "1.50" becomes "1.5" and "200.00" becomes "200", but
  // "200" at 0 decimals keeps its zeros.
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  // With 2 decimals, -0.001 is written "-0.00" and trimmed to "-0".
  if (text == QLatin1String("-0")) text = QStringLiteral("0");
  // A space before the unit's suffix.
  return suffix().isEmpty() ? text : text + QLatin1Char(' ');
}

double NumberField::valueFromText(const QString& text) const {
  QString t = text;
  if (!suffix().isEmpty() && t.endsWith(suffix())) t.chop(suffix().size());
  return QLocale::c().toDouble(t.trimmed());
}

QValidator::State NumberField::validate(QString& text, int& /*pos*/) const {
  QString t = text;
  if (!suffix().isEmpty() && t.endsWith(suffix())) t.chop(suffix().size());
  t = t.trimmed();
  if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String(".") || t == QLatin1String("-."))
    return QValidator::Intermediate;
  bool ok = false;
  const double v = QLocale::c().toDouble(t, &ok);
  if (!ok) return QValidator::Invalid;
  // Out of range is not yet wrong while typing: with a minimum of 10, the "1" of "15" must pass.
  return v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}
