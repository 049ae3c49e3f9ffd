// The hub's cache of the last mouse point over the 3D view, in view pixels;
// imported models are placed under it.

#include "engine/render/viewport3d.h"
#include "engine/scene/camera3d.h"
#include "studio/viewport/connector.h"

#include <QApplication>
#include <QCursor>
#include <QRectF>

// Finds the widget that shows the hub's camera and converts pointer positions over it to the
// camera's viewport pixels. The per-frame poll passes window coordinates to a step that stores the
// last point inside the view, while the direct query reads the cursor afresh and leaves that
// stored point alone.
QWidget* Connector::_view_container() {
  if (_view_container_cache) return _view_container_cache;
  if (!_camera) return nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    for (auto* view : top->findChildren<engine::Viewport3D*>()) {
      if (view->camera() == _camera) {
        _view_container_cache = view;
        return view;
      }
    }
  }
  return nullptr;
}

void Connector::process(double) {
  if (!_camera) return;
  QWidget* container = _view_container();
  if (!container) return;
  _note_window_mouse(QPointF(container->window()->mapFromGlobal(QCursor::pos())));
}

void Connector::_note_window_mouse(const QPointF& window_pos) {
  if (!_camera) return;
  if (_last_hover_window_pos && *_last_hover_window_pos == window_pos) return;
  // Recorded before the bounds check, so a pointer resting outside the view is also skipped next
  // time.
  _last_hover_window_pos = window_pos;
  QWidget* container = _view_container();
  if (!container) return;
  const QRectF rect(QPointF(container->mapTo(container->window(), QPoint(0, 0))), QSizeF(container->size()));
  if (!rect.contains(window_pos)) return;
  QPointF point = window_pos - rect.topLeft();
  // Widget and viewport sizes can differ: x 200 in a widget 800 wide over a viewport 1600 wide
  // becomes 400.
  if (rect.width() > 0.0 && rect.height() > 0.0) {
    const engine::vec2 view = _camera->viewport_size();
    point = QPointF(point.x() * view.x / rect.width(), point.y() * view.y / rect.height());
  }
  _last_viewport_mouse = point;
}

// Not clipped to the view: a cursor left of the widget gives a negative x.
std::optional<QPointF> Connector::viewport_mouse_position() {
  QWidget* container = _camera ? _view_container() : nullptr;
  if (!container || container->width() <= 0 || container->height() <= 0) return std::nullopt;
  const QPointF local = QPointF(container->mapFromGlobal(QCursor::pos()));
  const engine::vec2 view = _camera->viewport_size();
  return QPointF(local.x() * view.x / container->width(), local.y() * view.y / container->height());
}
