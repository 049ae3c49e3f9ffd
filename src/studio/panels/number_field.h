#pragma once

#include <QDoubleSpinBox>

// A number field that shows no trailing zeros ("200 cm", not "200.000000cm"),
// rounded to the precision it shows (a length field: its unit's).
class NumberField : public QDoubleSpinBox {
  Q_OBJECT
public:
  explicit NumberField(QWidget* parent = nullptr);

  QString textFromValue(double value) const override;
  double valueFromText(const QString& text) const override;
  QValidator::State validate(QString& text, int& pos) const override;
};
