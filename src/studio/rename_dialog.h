#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>


// The small form that asks for a new name: one text field and "OK". It never
// shows the current name and never blocks: it is shown, not run, and reports
// a confirmation through `confirmed` (OK or Enter in the field).
class RenameDialog : public QDialog {
  Q_OBJECT
public:
  static constexpr int WIDTH = 320, HEIGHT = 110, FIELD_MIN_W = 260;

  RenameDialog(const QString& title, const QString& placeholder, QWidget* parent);

  QLineEdit* line() const { return _line; }
  QPushButton* ok_button() const { return _ok; }

  // Empties the field, pops up centred over `over` at the form's size and
  // gives the field the keyboard focus.
  void popup_centred(QWidget* over);

Q_SIGNALS:
  void confirmed();

private:
  QPointer<QLineEdit> _line;
  QPointer<QPushButton> _ok;
};
