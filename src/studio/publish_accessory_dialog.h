#pragma once

#include "engine/math/color.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

// The Publish Accessory form: a hint, the accessory's name, where it is worn
// and a status line. Submitting does not close it; the caller decides.
class PublishAccessoryDialog : public QDialog {
  Q_OBJECT
public:
  static constexpr int MIN_WIDTH = 420;
  static constexpr int TEXT_MIN_WIDTH = 400;
  static constexpr int LABEL_WIDTH = 90;
  static constexpr int NAME_MAX_CHARS = 60;
  static constexpr engine::Color ERROR_COLOR{0.85f, 0.25f, 0.2f};
  static constexpr engine::Color OK_COLOR{0.35f, 0.65f, 0.35f};

  explicit PublishAccessoryDialog(QWidget* parent);

  QLineEdit* name_field() const { return _name; }
  QComboBox* category_box() const { return _category; }
  QLabel* status_label() const { return _status; }
  QPushButton* submit_button() const { return _submit; }

  // The name as typed, without blanks around it.
  QString trimmed_name() const;
  void set_status(const QString& text, bool error);
  // Empties the name and the status (the category stays) and shows the form
  // centred over `over`.
  void open_fresh(QWidget* over);

Q_SIGNALS:
  void submit_requested();

private:
  QPointer<QLineEdit> _name;
  QPointer<QComboBox> _category;
  QPointer<QLabel> _status;
  QPointer<QPushButton> _submit;
};
