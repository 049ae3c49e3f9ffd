// Input routing of the Studio window: the left button in the 3D view goes to
// the viewport interaction. Keys, the right button and the rotate and focus
// commands are not routed yet.

#include "studio/editor_ui_builder.h"

#include "studio/viewport/editor_viewport_interaction.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {

// Whether the press lands on the 3D view itself, not on a dialog, popup or
// panel lying over it.
bool lands_on_view(const QMouseEvent* event, const QWidget* view) {
  if (!view) return false;
  const QWidget* under = QApplication::widgetAt(event->globalPosition().toPoint());
  return under && (under == view || view->isAncestorOf(under));
}

}  // namespace

void EditorUIBuilder::_rotate_selection_by(const QStringList&, double, double, double) {}

void EditorUIBuilder::_focus_camera_on_selection() {}

void EditorUIBuilder::input(engine::InputEvent& event) {
  // A guest who may only look reaches the controls and the fly camera only.
  if (team_view_only || event.handled || !event.event) return;
  QEvent* e = event.event;
  const QEvent::Type type = e->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove) return;
  auto* mouse = static_cast<QMouseEvent*>(e);
  if (type == QEvent::MouseButtonPress) {
    if (!_is_over_viewport() || !lands_on_view(mouse, viewport_container)) return;
    // Clicking into the view ends typing in a field.
    EditorViewportInteraction::release_text_focus();
    if (mouse->button() == Qt::LeftButton) _handle_viewport_press(mouse);
  } else if (type == QEvent::MouseButtonRelease) {
    if (mouse->button() == Qt::LeftButton) _handle_viewport_release(mouse);
  } else if (mouse->buttons().testFlag(Qt::LeftButton)) {
    _update_drag(mouse);
    if (_is_marquee_active()) _update_marquee(mouse);
  }
}
