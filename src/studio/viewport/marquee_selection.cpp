// The marquee of the 3D view: drawn while the left button is held after a
// press on empty space, it replaces the selection with every unlocked block
// whose origin lies inside it.

#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "studio/viewport/block_lookup.h"
#include "studio/viewport/connector.h"
#include "studio/viewport/editor_viewport_interaction.h"
#include "studio/viewport/marquee_rect.h"

#include <QMouseEvent>
#include <QSet>
#include <QWidget>
#include <cmath>

namespace {

QPointF panel_origin(const QWidget* panel) { return QPointF(panel->mapTo(panel->window(), QPoint(0, 0))); }

// Orders the corners so that a drag in any direction gives a positive size: (50, 80) to (20, 10)
// becomes left 20, top 10, 30 wide and 70 high.
QRectF spanned(const QPointF& a, const QPointF& b) {
  return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                QSizeF(std::abs(a.x() - b.x()), std::abs(a.y() - b.y())));
}

}  // namespace

MarqueeRect* EditorViewportInteraction::_marquee_control(QWidget* panel) {
  // The rectangle is a child of the panel it covers, so another panel needs a new one. On first
  // use the delete acts on null, which is harmless.
  if (!marquee_rect || marquee_rect->parentWidget() != panel) {
    delete marquee_rect.data();
    marquee_rect = new MarqueeRect(panel);
  }
  marquee_rect->show();
  return marquee_rect.data();
}

// The corners are stored in viewport coordinates, so they go back to window coordinates first and
// then lose the panel's origin to become local to the panel.
void EditorViewportInteraction::_draw_marquee(QWidget* panel) {
  const QPointF origin = panel_origin(panel);
  _marquee_control(panel)->set_rect(window_from_viewport(marquee_start) - origin,
                                    window_from_viewport(marquee_current) - origin);
}

void EditorViewportInteraction::begin_marquee(const QPointF& window_pos) {
  if (_view_only() || !builder || !builder->has_layout()) return;
  QWidget* panel = builder->viewport_panel();
  if (!panel) return;
  end_drag();
  marquee_active = true;
  marquee_start = marquee_current = viewport_mouse_pos(window_pos);
  // Both corners are the same point, so the rectangle starts with no size and grows with the first
  // update.
  const QPointF p = window_pos - panel_origin(panel);
  _marquee_control(panel)->set_rect(p, p);
}

void EditorViewportInteraction::update_marquee(QMouseEvent* event) {
  if (!marquee_active || !event || !builder || !builder->has_layout()) return;
  QWidget* panel = builder->viewport_panel();
  if (!panel) return;
  marquee_current = viewport_mouse_pos(_window_point(event));
  _draw_marquee(panel);
}

// Leaves marquee_start and marquee_current untouched, because finish_marquee reads them after
// calling this.
void EditorViewportInteraction::cancel_marquee() {
  marquee_active = false;
  if (marquee_rect) marquee_rect->hide();
}

void EditorViewportInteraction::finish_marquee() {
  // Runs before the checks, so the rectangle disappears even without a camera or hub. Nothing here
  // tests marquee_active; the caller must know that a marquee was running.
  cancel_marquee();
  engine::Camera3D* camera = builder ? builder->camera() : nullptr;
  Connector* hub = builder ? builder->ensure_connector() : nullptr;
  if (!camera || !hub) return;
  const QRectF r = spanned(marquee_start, marquee_current);
  // Both sides must be short for this to count as a click on empty space, which clears the
  // selection. A long, thin drag still selects.
  if (r.width() < MARQUEE_MIN_PX && r.height() < MARQUEE_MIN_PX) {
    hub->clear_selection();
    builder->hide_light_gizmo();
    builder->refresh_properties_for_selection();
    return;
  }
  hub->set_multi_selection(marquee_ids(r));
  builder->refresh_properties_for_selection();
}

QStringList EditorViewportInteraction::marquee_ids(const QRectF& r) {
  QStringList out;
  engine::Camera3D* camera = builder ? builder->camera() : nullptr;
  Connector* hub = builder ? builder->ensure_connector() : nullptr;
  if (!camera || !hub) return out;
  // One projection matrix for the whole walk; the camera's own per-point
  // projection rebuilds it every call.
  const engine::mat4 pv = camera->projection_matrix() * camera->view_matrix();
  const engine::Transform3D& eye = camera->global_transform();
  const engine::vec3 forward = -glm::normalize(eye.basis[2]);
  const engine::vec2 view = camera->viewport_size();
  const float near = camera->near();
  QSet<QString> taken;
  for (const auto& ref : hub->get_blocks()) {
    engine::MeshNode* block = ref.data();
    if (!block || block->is_queued_for_deletion()) continue;
    // The cheap place test first: only blocks inside read their metadata.
    const engine::vec3 origin = block->global_position();
    // Skips origins in front of the near plane or behind the camera. With a perspective
    // projection, a point behind has a negative w, and the division would mirror it into the view.
    if (glm::dot(origin - eye.origin, forward) < near) continue;
    const engine::vec4 clip = pv * engine::vec4(origin, 1.0f);
    const float w = std::abs(clip.w) < 1e-9f ? 1e-9f : clip.w;
    // Maps -1..1 to pixels, with y flipped because view pixels grow downwards. In an 800 by 600
    // view, a divided clip position of (0.5, 0.5) lands at x 600, y 150.
    const double x = (clip.x / w * 0.5 + 0.5) * view.x;
    const double y = (0.5 - clip.y / w * 0.5) * view.y;
    // Left and top edges count as inside, right and bottom do not, so a rectangle with no width or
    // no height takes nothing.
    if (x < r.left() || x >= r.left() + r.width() || y < r.top() || y >= r.top() + r.height()) continue;
    const QString id = block_lookup::block_id(block);
    if (id.isEmpty() || block_lookup::is_locked(block)) continue;
    // One block inside can bring in several ids, and another block may bring the same ones again;
    // taken lets each through once, in the order first met.
    for (const QString& member : whole_model_ids(id)) {
      if (!taken.contains(member)) {
        taken.insert(member);
        out.append(member);
      }
    }
  }
  return out;
}
