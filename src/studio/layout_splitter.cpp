/*
 * Turns mouse events on a thin bar into calls of the begin, apply and end hooks, with x measured
 * in the parent frame. The x seen on entry and while hovering is remembered, so a drag whose press
 * did not arrive here can still start from the right place.
 */
#include "studio/layout_splitter.h"

#include "shell/stylesheet.h"

#include <QMouseEvent>

LayoutSplitter::LayoutSplitter(const QString& side, Hooks hooks, QWidget* parent)
    : QWidget(parent), _side(side), _hooks(std::move(hooks)) {
  setObjectName(QStringLiteral("Split_") + side);
  setProperty("split_side", side);
  setCursor(Qt::SizeHorCursor);
  // Without tracking, moves with no button held would not arrive and _last_x would go stale.
  setMouseTracking(true);
  _line = new QWidget(this);
  _line->setObjectName(QStringLiteral("Line"));
  // The line covers the whole bar, so it has to let the mouse through to the bar's handlers.
  _line->setAttribute(Qt::WA_TransparentForMouseEvents);
  _line->setAttribute(Qt::WA_StyledBackground);
  _line->setStyleSheet(QStringLiteral("#Line { background-color: %1; }")
                           .arg(Stylesheet::css(engine::Color(0.28f, 0.28f, 0.3f))));
}

void LayoutSplitter::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  _line->setGeometry(rect());
}

// The bar moves during a drag, so its own coordinates would shift under the mouse; the parent's do
// not.
double LayoutSplitter::_frame_x(const QPointF& global) const {
  const QWidget* frame = parentWidget() ? parentWidget() : this;
  return frame->mapFromGlobal(global).x();
}

void LayoutSplitter::enterEvent(QEnterEvent* e) {
  _last_x = _frame_x(e->globalPosition());
  _has_last = true;
  QWidget::enterEvent(e);
}

void LayoutSplitter::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  const double x = _frame_x(e->globalPosition());
  if (_hooks.begin_drag) _hooks.begin_drag(_side, x);
  _last_x = x;
  _has_last = true;
  e->accept();
}

void LayoutSplitter::mouseMoveEvent(QMouseEvent* e) {
  const double x = _frame_x(e->globalPosition());
  if (!(e->buttons() & Qt::LeftButton)) {
    _last_x = x;
    _has_last = true;
    return QWidget::mouseMoveEvent(e);
  }
  // A held button arriving here starts the drag from where the mouse was.
  if (_hooks.dragging && !_hooks.dragging() && _hooks.begin_drag) _hooks.begin_drag(_side, _has_last ? _last_x : x);
  if (_hooks.apply_drag) _hooks.apply_drag(x);
  _last_x = x;
  _has_last = true;
  e->accept();
}

void LayoutSplitter::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
  if (_hooks.end_drag) _hooks.end_drag();
  e->accept();
}
