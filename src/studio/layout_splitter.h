#pragma once

#include <QString>
#include <QWidget>
#include <functional>

// One of the Studio frame's column splitters: a thin bar with the
// horizontal-resize cursor that starts and ends column drags. The frame
// applies the drag; while one runs it takes the motions before this bar.
class LayoutSplitter : public QWidget {
  Q_OBJECT
public:
  struct Hooks {
    // side, the mouse's x in the frame when the drag began
    std::function<void(const QString&, double)> begin_drag;
    std::function<void(double)> apply_drag;
    std::function<void()> end_drag;
    std::function<bool()> dragging;
  };

  LayoutSplitter(const QString& side, Hooks hooks, QWidget* parent);

  QString side() const { return _side; }

protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

private:
  double _frame_x(const QPointF& global) const;

  QString _side;
  QWidget* _line = nullptr;
  Hooks _hooks;
  double _last_x = 0.0;
  bool _has_last = false;
};
