// Keys, wheel, buttons and pointer motion that no control took: the camera's
// lock mode, first-person toggle, zoom, pointer capture and mouse look.

#include "game/player.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {
// One notch of a mouse wheel.
constexpr int WHEEL_NOTCH = 120;
}  // namespace

void Player::unhandled_input(engine::InputEvent& event) {
  if (!input_enabled || !event.event) return;
  QEvent* e = event.event;
  switch (e->type()) {
    case QEvent::KeyPress: {
      // By the key's meaning on the layout, not its place.
      auto* k = static_cast<QKeyEvent*>(e);
      if (k->isAutoRepeat()) return;
      if (k->key() == Qt::Key_L) set_lock_mode(!_view.lock_mode);
      else if (k->key() == Qt::Key_V) _view.toggle_first_person();
      return;
    }
    case QEvent::Wheel: {
      auto* w = static_cast<QWheelEvent*>(e);
      const int dy = w->angleDelta().y();
      if (dy == 0) return;
      _wheel_rest += dy;
      // A fine-grained wheel still zooms one step for each whole notch.
      while (_wheel_rest >= WHEEL_NOTCH) {
        _view.zoom_by(-PlayerView::ZOOM_STEP);
        _wheel_rest -= WHEEL_NOTCH;
      }
      while (_wheel_rest <= -WHEEL_NOTCH) {
        _view.zoom_by(PlayerView::ZOOM_STEP);
        _wheel_rest += WHEEL_NOTCH;
      }
      event.handled = true;
      return;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(e);
      const bool press = e->type() == QEvent::MouseButtonPress;
      if (m->button() == Qt::RightButton && !_view.lock_mode) {
        // A press and release that barely moved is a click, left for the
        // click detectors; a drag turned the camera and ends here.
        if (press) {
          _pointer->capture();
          _right_drag = 0.0;
        } else {
          _pointer->release();
          event.handled = _right_drag > RIGHT_CLICK_SLOP;
        }
      } else if (m->button() == Qt::LeftButton && press && _view.lock_mode && !_pointer->is_captured()) {
        _pointer->capture();
        event.handled = true;
      }
      return;
    }
    case QEvent::MouseMove: {
      const engine::vec2 motion = _pointer->relative_motion(static_cast<QMouseEvent*>(e));
      if (!_pointer->is_captured()) return;
      _right_drag += double(glm::length(motion));
      if (motion != engine::vec2(0.0f)) _apply_look(motion);
      event.handled = true;
      return;
    }
    default:
      return;
  }
}
