/*
 * Paints a translucent sheet and consumes the input that reaches it. The constructor makes sure
 * such input arrives, and event() stops it before QWidget can dispatch or propagate it.
 */
#include "engine/ui/backdrop.h"

#include <QEvent>
#include <QPainter>

namespace engine::ui {

Backdrop::Backdrop(QWidget* parent, const Color& color) : QWidget(parent), _color(color) {
  setAttribute(Qt::WA_AcceptTouchEvents);
  setAttribute(Qt::WA_NoMousePropagation);
  // Without tracking, moves would arrive only while a button is held.
  setMouseTracking(true);
  // A click moves keyboard focus here, so later key events are swallowed too.
  setFocusPolicy(Qt::ClickFocus);
}

void Backdrop::set_color(const Color& color) {
  _color = color;
  update();
}

bool Backdrop::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    // Accepting the begin event is what makes Qt deliver the rest of the touch sequence here.
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
      e->accept();
      ++_swallowed;
      return true;
    default:
      return QWidget::event(e);
  }
}

void Backdrop::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), _color.to_qcolor());
}

}  // namespace engine::ui
