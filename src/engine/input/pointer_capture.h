#pragma once

// Pointer capture for mouse look: while captured the pointer is hidden and
// held in the middle of its widget, and mouse motion is read as a relative
// move in pixels. Without a widget (headless, tests) only the state and the
// relative moves are kept. The capture ends by itself when the program loses
// the focus.

#include "engine/math/math.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <optional>

class QMouseEvent;

namespace engine {

class PointerCapture : public QObject {
  Q_OBJECT
public:
  explicit PointerCapture(QObject* parent = nullptr);
  ~PointerCapture() override;

  void set_widget(QWidget* widget);
  QWidget* widget() const { return _widget; }

  void capture();
  // Makes the pointer visible and free again.
  void release();
  bool is_captured() const { return _captured; }

  // The move in pixels that a mouse-motion event stands for (zero for the
  // first one seen, and for the jump back to the middle while captured).
  vec2 relative_motion(const QMouseEvent* event);

Q_SIGNALS:
  void capture_changed(bool captured);

private:
  QPointF _centre() const;
  void _on_application_state(Qt::ApplicationState state);

  QPointer<QWidget> _widget;
  bool _captured = false;
  bool _tracking_before = false;
  std::optional<QPointF> _last;
};

}  // namespace engine
