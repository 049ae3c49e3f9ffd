#pragma once

#include <QWidget>

// A check box drawn as a flat square with a tick. Takes the mouse and touch,
// never keyboard focus.
class SnapCheck : public QWidget {
  Q_OBJECT
public:
  static constexpr double BOX_SIZE = 24.0;

  explicit SnapCheck(QWidget* parent = nullptr);

  bool checked() const { return _checked; }
  // Redraws; emits nothing.
  void set_checked(bool value);
  // Inverts, redraws and emits toggled.
  void toggle();
  // Width of the tick's strokes at the current size.
  double tick_width() const;

  QSize sizeHint() const override;

Q_SIGNALS:
  void toggled(bool value);

protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

private:
  bool _checked = true;
  bool _entered = false;
};
