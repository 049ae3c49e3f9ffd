/*
 * Hides and grabs the pointer for a widget, and turns absolute mouse positions into moves by
 * comparing each with the last one and then recentring the pointer.
 */
#include "engine/input/pointer_capture.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>

namespace engine {

PointerCapture::PointerCapture(QObject* parent) : QObject(parent) {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connect(app, &QGuiApplication::applicationStateChanged, this, &PointerCapture::_on_application_state);
}

PointerCapture::~PointerCapture() { release(); }

void PointerCapture::set_widget(QWidget* widget) {
  if (widget == _widget) return;
  const bool was = _captured;
  // Must run before _widget changes, so that the old widget gets back its cursor, tracking and
  // grab.
  release();
  _widget = widget;
  if (was) capture();
}

QPointF PointerCapture::_centre() const {
  if (!_widget) return {};
  return QPointF(_widget->mapToGlobal(_widget->rect().center()));
}

void PointerCapture::capture() {
  if (_captured) return;
  _captured = true;
  if (_widget) {
    _tracking_before = _widget->hasMouseTracking();
    // Motion without a button held must reach the widget too.
    _widget->setMouseTracking(true);
    _widget->setCursor(Qt::BlankCursor);
    _widget->grabMouse();
    const QPointF c = _centre();
    QCursor::setPos(c.toPoint());
    // Measuring from the centre keeps the jump made here out of the next move.
    _last = c;
  }
  Q_EMIT capture_changed(true);
}

void PointerCapture::release() {
  if (!_captured) return;
  _captured = false;
  if (_widget) {
    // Another widget may have taken the grab since; that one is left alone.
    if (QWidget::mouseGrabber() == _widget) _widget->releaseMouse();
    _widget->unsetCursor();
    _widget->setMouseTracking(_tracking_before);
  }
  Q_EMIT capture_changed(false);
}

vec2 PointerCapture::relative_motion(const QMouseEvent* event) {
  const QPointF at = event->globalPosition();
  const QPointF move = _last ? at - *_last : QPointF();
  _last = at;
  if (_captured && _widget && !move.isNull()) {
    // Back to the middle, so the pointer never stops at the screen's edge.
    const QPointF c = _centre();
    QCursor::setPos(c.toPoint());
    // With the centre at (400, 300), an event at (407, 298) yields (7, -2). The event caused by
    // the jump then yields zero, and the null check above stops it from recentring again.
    _last = c;
  }
  return vec2(float(move.x()), float(move.y()));
}

void PointerCapture::_on_application_state(Qt::ApplicationState state) {
  if (state != Qt::ApplicationActive) release();
}

}  // namespace engine
