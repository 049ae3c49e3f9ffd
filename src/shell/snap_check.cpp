/*
 * A square check box that handles its own input and painting. Left presses and touches go through
 * toggle, which flips the state, asks for a repaint and emits toggled. The pointer events it
 * handles are accepted and end here, so the parent widget doesn't react to them as well.
 */
#include "shell/snap_check.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTouchEvent>
#include <algorithm>

namespace {
QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }
}  // namespace

SnapCheck::SnapCheck(QWidget* parent) : QWidget(parent) {
  const int box = int(BOX_SIZE);
  setMinimumSize(box, box);
  resize(box, box);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_AcceptTouchEvents);
  // A box, not a bar: layouts keep it at its own size.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// With the Fixed policy a layout uses this size, so a larger minimum set by the creator counts
// until the first show resets it.
QSize SnapCheck::sizeHint() const {
  const QSize min = minimumSize();
  return min.isEmpty() ? QSize(int(BOX_SIZE), int(BOX_SIZE)) : min;
}

void SnapCheck::set_checked(bool value) {
  _checked = value;
  update();
}

void SnapCheck::toggle() {
  _checked = !_checked;
  update();
  Q_EMIT toggled(_checked);
}

// 3.6 at the normal 24 pixels; below a width of about 13.3 the least width of 2 holds.
double SnapCheck::tick_width() const { return std::max(2.0, 0.15 * width()); }

bool SnapCheck::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::Show:
      // Entering the interface settles the box's own minimum, whatever the creator set.
      if (!_entered) {
        _entered = true;
        setMinimumSize(int(BOX_SIZE), int(BOX_SIZE));
      }
      break;
    case QEvent::MouseButtonPress:
    // Qt reports the second press of a quick pair as a double click; without this case that press
    // would not toggle.
    case QEvent::MouseButtonDblClick: {
      auto* me = static_cast<QMouseEvent*>(e);
      if (me->button() == Qt::LeftButton) toggle();
      e->accept();
      return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
      e->accept();
      return true;
    case QEvent::TouchBegin:
      toggle();
      // Accepting the touch keeps Qt from also sending a mouse press made from it, which would
      // toggle the box back.
      e->accept();
      return true;
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
      e->accept();
      return true;
    default:
      break;
  }
  return QWidget::event(e);
}

void SnapCheck::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  update();
}

void SnapCheck::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF r(0, 0, width(), height());
  if (_checked) {
    p.fillRect(r, rgb(0.2, 0.32, 0.45));
    p.setPen(QPen(rgb(0.45, 0.58, 0.7), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen tick(rgb(0.9, 0.95, 1.0), tick_width());
    tick.setCapStyle(Qt::FlatCap);
    p.setPen(tick);
    const double w = width(), h = height();
    // Corners as shares of the size: at 24 pixels the tick turns at (10.08, 17.76).
    const QPointF a(0.2 * w, 0.52 * h), b(0.42 * w, 0.74 * h), c(0.8 * w, 0.28 * h);
    p.drawLine(a, b);
    p.drawLine(b, c);
  } else {
    p.fillRect(r, rgb(0.14, 0.14, 0.14));
    p.setPen(QPen(rgb(0.3, 0.3, 0.3), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
  }
}
