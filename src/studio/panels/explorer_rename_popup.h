#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The explorer's inline rename: a pop-up with a title, a one-line field and
// "Cancel". Enter confirms; Escape, Cancel, the field losing the focus and
// any other closing (a click outside) cancel. Either ends the edit once.
class ExplorerRenamePopup : public QFrame {
  Q_OBJECT
public:
  static constexpr int SPACING = 6;
  static constexpr int FIELD_MIN_WIDTH = 160;
  static constexpr int TITLE_FONT = 14;

  explicit ExplorerRenamePopup(QWidget* parent);

  QLineEdit* field() const { return _field; }
  QLabel* title() const { return _title; }
  QPushButton* cancel_button() const { return _cancel; }
  bool is_open() const { return _open; }

  // Shows the text at a screen point; the field takes the focus later (focus_field).
  void open_at(const QPoint& global_pos, const QString& text);
  void focus_field();
  // Closes without a signal.
  void close_quietly();

Q_SIGNALS:
  void confirmed(const QString& text);
  void cancelled();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  void _finish(bool confirm);
  void _apply_style();

  QLabel* _title = nullptr;
  QLineEdit* _field = nullptr;
  QPushButton* _cancel = nullptr;
  bool _open = false;
};
