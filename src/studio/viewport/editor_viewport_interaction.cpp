/*
 * Maps mouse points between the window and the 3D view, casts them into the world as rays, and
 * decides what a left press does. A press runs through a fixed series of tests, each of which may
 * end it: tool handles, component picks, locked blocks, a pending pick, modifier keys, then plain
 * selection or a marquee. The selection itself is kept by the Connector, while this object holds
 * the marquee and drag state that the release closes. Selection has to change before a drag is
 * armed, because arm_drag() reads the multi-selection to learn which blocks move together.
 */
#include "studio/viewport/editor_viewport_interaction.h"

#include "editor_model/game_main.h"
#include "engine/core/clock.h"
#include "engine/core/variant_util.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/static_body.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "studio/viewport/block_lookup.h"
#include "studio/viewport/connector.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRectF>
#include <QWidget>

using block_lookup::BLOCK_SEARCH_LEVELS;
using block_lookup::ID_SEARCH_LEVELS;

namespace {

// The two masks share no bit, so the handle ray passes through blocks and the ray of
// viewport_ray_hit() passes through handles.
constexpr uint32_t GIZMO_MASK = 2u | 4u | 8u;
constexpr uint32_t WORLD_MASK = 1u;

// A null node counts as unflagged, which lets the press handler test a collider before it knows
// that there is one.
bool meta_flag(const engine::Node* node, const char* key) {
  return node && engine::to_bool(node->get_meta(QString::fromLatin1(key)), false);
}

// The widget's rectangle in its window's pixels (empty for a missing one).
QRectF window_rect(const QWidget* w) {
  if (!w) return {};
  return QRectF(QPointF(w->mapTo(w->window(), QPoint(0, 0))), QSizeF(w->size()));
}

// Left and top edges inside, right and bottom outside.
bool holds(const QRectF& r, const QPointF& p) {
  // With the far edges outside, two panels side by side do not both claim their common border: a
  // rectangle from 0 with width 100 holds 99.9 but not 100. An empty rectangle holds no point, so
  // a missing widget is never under the mouse.
  return p.x() >= r.left() && p.x() < r.left() + r.width() && p.y() >= r.top() && p.y() < r.top() + r.height();
}

}  // namespace

EditorViewportInteraction::EditorViewportInteraction(ViewportHost* host, QObject* parent)
    : QObject(parent), builder(host), now_ms([] { return engine::Clock::msec(); }) {}

bool EditorViewportInteraction::_view_only() const { return team_view_only || (builder && builder->team_view_only()); }

QPointF EditorViewportInteraction::_window_point(const QMouseEvent* event) {
  // For widgets the scene position is the point in the top-level window.
  return event->scenePosition();
}

// Being inside the viewport panel's rectangle is not enough, because other panels can cover part
// of it; a point over one of those belongs to that panel.
bool EditorViewportInteraction::is_over_viewport() {
  if (!builder || !builder->has_layout()) return false;
  if (builder->active_tab() == QLatin1String("script")) return false;
  const QPointF p = builder->mouse_window_pos();
  QWidget* panel = builder->viewport_panel();
  if (!panel || !holds(window_rect(panel), p)) return false;
  if (QWidget* right = builder->right_panel(); right && holds(window_rect(right), p)) return false;
  QWidget* script = builder->script_view_panel();
  if (script && script->isVisible() && holds(window_rect(script), p)) return false;
  QWidget* curve = builder->curve_panel();
  if (curve && curve->isVisible() && holds(window_rect(curve), p)) return false;
  return true;
}

// The view may have another pixel size than the widget showing it, so the point is scaled after
// the move into the container. With an 800x600 container and a 1600x1200 view, container point
// (200, 150) becomes (400, 300). Without a container or a valid view size it is only shifted by
// the panel's corner.
QPointF EditorViewportInteraction::viewport_mouse_pos(const QPointF& window_pos) {
  if (!builder) return window_pos;
  QWidget* container = builder->viewport_container();
  const QSizeF view = builder->view_size();
  if (!container || !view.isValid()) {
    QWidget* panel = builder->viewport_panel();
    return panel ? window_pos - window_rect(panel).topLeft() : window_pos;
  }
  QPointF p = container->mapFrom(container->window(), window_pos);
  if (container->width() > 0 && container->height() > 0) {
    p = QPointF(p.x() * view.width() / container->width(), p.y() * view.height() / container->height());
  }
  return p;
}

// The inverse of viewport_mouse_pos(), with the same fallbacks; the two must change together or
// points drift on a round trip.
QPointF EditorViewportInteraction::window_from_viewport(const QPointF& viewport_pos) {
  if (!builder) return viewport_pos;
  QWidget* container = builder->viewport_container();
  const QSizeF view = builder->view_size();
  if (!container || !view.isValid()) {
    QWidget* panel = builder->viewport_panel();
    return panel ? viewport_pos + window_rect(panel).topLeft() : viewport_pos;
  }
  QPointF p = viewport_pos;
  // QSizeF::isValid() accepts a width or height of 0, and here the view size is the divisor, so it
  // needs its own test.
  if (container->width() > 0 && container->height() > 0 && view.width() > 0.0 && view.height() > 0.0) {
    p = QPointF(p.x() * container->width() / view.width(), p.y() * container->height() / view.height());
  }
  return container->mapTo(container->window(), p);
}

bool EditorViewportInteraction::node_has_block_id(engine::Node* node) {
  return block_lookup::block_in_chain(node, -1) != nullptr;
}

engine::Node* EditorViewportInteraction::find_block_in_parent_chain(engine::Node* node) {
  return block_lookup::block_in_chain(node, BLOCK_SEARCH_LEVELS);
}

QString EditorViewportInteraction::block_id_from_node(engine::Node* node) {
  return block_lookup::block_id(block_lookup::block_in_chain(node, ID_SEARCH_LEVELS));
}

bool EditorViewportInteraction::is_locked_node(engine::Node* node) {
  return block_lookup::is_locked(block_lookup::block_in_chain(node, BLOCK_SEARCH_LEVELS));
}

// Never returns an empty list: whenever no model can be expanded, the block's own id comes back
// alone. The root is cleared first and set only on success, so callers can tell a real model from
// a lone block by it.
QStringList EditorViewportInteraction::whole_model_ids(const QString& block_id, QString* root) {
  if (root) root->clear();
  if (!builder || !builder->select_whole_model()) return {block_id};
  GameMain* gm = builder->game_main();
  if (!gm) return {block_id};
  const QString top = gm->get_root_entity_id(block_id);
  if (top.isEmpty()) return {block_id};
  const QStringList members = gm->get_entity_member_ids(top);
  if (members.isEmpty()) return {block_id};
  if (root) *root = top;
  return members;
}

void EditorViewportInteraction::focus_explorer_on_block(engine::Node* collider) {
  if (!builder) return;
  ExplorerView* ex = builder->explorer();
  if (!ex || !ex->offers("focus_object")) return;
  const QString id = block_id_from_node(collider);
  if (id.isEmpty()) return;
  QString root;
  whole_model_ids(id, &root);
  // Only the root is wanted from the call above; in whole-model mode the explorer shows the model
  // rather than the part that was hit.
  ex->focus_object(root.isEmpty() ? id : root);
}

void EditorViewportInteraction::release_text_focus() {
  QWidget* focused = QApplication::focusWidget();
  if (qobject_cast<QLineEdit*>(focused) || qobject_cast<QAbstractSpinBox*>(focused)) focused->clearFocus();
}

bool EditorViewportInteraction::resize_tool_active() {
  Connector* hub = builder ? builder->ensure_connector() : nullptr;
  GizmoTool* tool = hub ? hub->get_resize_tool() : nullptr;
  return tool && tool->is_active();
}

// True means that a pending pick took the block, and the press must then leave the selection
// alone.
bool EditorViewportInteraction::try_pick_block(engine::Node* collider) {
  if (!builder) return false;
  const QString id = block_id_from_node(collider);
  if (id.isEmpty()) return false;
  return builder->handle_pick_target(id);
}

// Returns false, with nothing changed, for a collider without a block, a block without an id or a
// locked one. Callers arm a drag only on true.
bool EditorViewportInteraction::toggle_select_block(engine::Node* collider) {
  engine::MeshNode* block = block_lookup::block_in_chain(collider, BLOCK_SEARCH_LEVELS);
  const QString id = block_lookup::block_id(block);
  if (!block || id.isEmpty() || block_lookup::is_locked(block) || !builder) return false;
  if (Connector* hub = builder->ensure_connector()) {
    QString root;
    const QStringList ids = whole_model_ids(id, &root);
    // A model with a single member is selected like a plain block, and its root id is not used.
    if (ids.size() > 1) {
      hub->select_block_ids(ids, false);
      if (!root.isEmpty()) {
        hub->set_selected_id(root);
        ExplorerView* ex = builder->explorer();
        if (ex && ex->offers("focus_object")) ex->focus_object(root, false);
      }
    } else {
      hub->select_block(id, false);
    }
  }
  builder->refresh_properties_for_selection();
  return true;
}

// Treats a whole model as one unit: its ids leave only if all are already selected, otherwise the
// missing ones join. With {a} selected and a model {a, b} pressed, the result is {a, b}; a second
// press removes both.
bool EditorViewportInteraction::toggle_block_in_multi(engine::Node* collider) {
  engine::MeshNode* block = block_lookup::block_in_chain(collider, BLOCK_SEARCH_LEVELS);
  const QString id = block_lookup::block_id(block);
  if (!block || id.isEmpty() || block_lookup::is_locked(block) || !builder) return false;
  Connector* hub = builder->ensure_connector();
  if (!hub) return false;
  const QStringList ids = whole_model_ids(id);
  QStringList current = hub->get_multi_selection();
  // A single selection may not be in the multi-selection list, so it seeds the list. With a
  // selected, adding b then gives {a, b} instead of dropping a.
  if (current.isEmpty() && !hub->get_selected_id().isEmpty()) current = {hub->get_selected_id()};
  bool all_in = true;
  for (const QString& i : ids) {
    if (!current.contains(i)) {
      all_in = false;
      break;
    }
  }
  if (all_in) {
    for (const QString& i : ids) current.removeAll(i);
  } else {
    for (const QString& i : ids) {
      if (!current.contains(i)) current.append(i);
    }
  }
  if (current.isEmpty()) hub->clear_selection();
  else hub->set_multi_selection(current);
  builder->refresh_properties_for_selection();
  return true;
}

// An empty map stands for a miss as well as for a missing camera or world, so callers need to
// check for the keys.
QVariantMap EditorViewportInteraction::viewport_ray_hit(const QPointF& window_pos) {
  if (!builder) return {};
  engine::Camera3D* camera = builder->camera();
  Connector* hub = builder->ensure_connector();
  engine::PhysicsWorld* world = hub ? engine::PhysicsWorld::find(hub) : nullptr;
  if (!camera || !world) return {};
  const ViewportPicker::Ray ray = ViewportPicker::ray_through(*camera, viewport_mouse_pos(window_pos));
  engine::RayQuery q;
  q.from = ray.from;
  q.to = ray.to;
  q.collision_mask = WORLD_MASK;
  const std::optional<engine::RayHit> hit = world->intersect_ray(q);
  if (!hit || !hit->collider) return {};
  return {{QStringLiteral("collider"), QVariant::fromValue(static_cast<QObject*>(hit->collider))},
          {QStringLiteral("position"), engine::vec3_to_variant(hit->position)}};
}

// Uses builder unchecked, so it may be called only after the press handler has tested it.
void EditorViewportInteraction::_clear_from_press() {
  release_text_focus();
  if (Connector* hub = builder->ensure_connector()) hub->clear_selection();
  builder->hide_light_gizmo();
  builder->refresh_properties_for_selection();
}

void EditorViewportInteraction::handle_viewport_press(QMouseEvent* event) {
  if (!event || !builder || _view_only()) return;
  engine::Camera3D* camera = builder->camera();
  Connector* hub = builder->ensure_connector();
  if (!camera || !hub || !builder->has_layout()) return;
  engine::PhysicsWorld* world = engine::PhysicsWorld::find(hub);
  if (!world) return;

  const QPointF window_pos = _window_point(event);
  const QPointF view_pos = viewport_mouse_pos(window_pos);
  const ViewportPicker::Ray ray = ViewportPicker::ray_through(*camera, view_pos);
  // The count starts again with each press; the handle ray below adds one to it.
  picker.queries = 0;

  // Handles of the tool that is on take their own presses.
  const bool tool_on = builder->is_tool_active();
  if (tool_on) {
    engine::RayQuery q;
    q.from = ray.from;
    q.to = ray.to;
    q.collision_mask = GIZMO_MASK;
    ++picker.queries;
    const std::optional<engine::RayHit> gizmo = world->intersect_ray(q);
    // A handle hit ends the press with the selection untouched, as the tool needs it for its own
    // drag. A hit without one of these flags falls through to the normal pick.
    if (gizmo && gizmo->collider &&
        (meta_flag(gizmo->collider, "is_handle") || meta_flag(gizmo->collider, "is_arrow") ||
         meta_flag(gizmo->collider, "is_ring"))) {
      return;
    }
  }

  const ViewportPicker::Hit hit = picker.pick(*world, *camera, hub->get_blocks(), ray, view_pos, window_pos, now_ms());
  engine::Node* collider = hit.collider.data();

  // Comes before the block tests because a component is selected by its entity id. The press ends
  // here even when that id is empty.
  if (meta_flag(collider, "is_component_pick")) {
    release_text_focus();
    const QString entity_id = collider->get_meta(QStringLiteral("entity_id")).toString();
    if (!entity_id.isEmpty()) builder->on_entity_selected(entity_id);
    return;
  }
  // A locked block swallows the press: the selection stays, no marquee starts and a pending pick
  // does not receive it.
  if (collider && is_locked_node(collider)) return;
  // Tested before the modifier keys, so a Ctrl or Shift press can answer a pending pick too.
  if (collider && try_pick_block(collider)) return;

  // A press with a modifier always ends here; on empty space it neither clears the selection nor
  // starts a marquee.
  if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
    if (collider && toggle_block_in_multi(collider)) start_potential_drag(collider, hit.position, window_pos);
    return;
  }
  if (!collider) {
    // With a tool on, empty space clears the selection at once; otherwise the press may be the
    // start of a marquee.
    if (tool_on) {
      _clear_from_press();
    } else {
      release_text_focus();
      begin_marquee(window_pos);
    }
    return;
  }

  engine::MeshNode* block = block_lookup::block_in_chain(collider, BLOCK_SEARCH_LEVELS);
  if (tool_on) {
    // A static body that belongs to no block, such as a ground, counts as empty space.
    if (!block && qobject_cast<engine::StaticBody*>(collider)) {
      _clear_from_press();
      return;
    }
    const QString id = block_lookup::block_id(block);
    // Must be read before toggle_select_block() below, which changes the selection and would make
    // this true for a newly pressed block.
    const bool already = !id.isEmpty() && (hub->get_selected_id() == id || hub->get_multi_selection().contains(id));
    // The toggle stands first so that it runs in either case. Only the drag is held back, when the
    // resize tool is on and the block was selected already.
    if (toggle_select_block(collider) && !(resize_tool_active() && already)) {
      start_potential_drag(collider, hit.position, window_pos);
    }
    return;
  }
  if (block) {
    if (block_lookup::is_locked(block)) return;
    // Selecting first puts a whole model into the multi-selection, so arm_drag() finds all its
    // members and they move together.
    if (toggle_select_block(collider)) start_potential_drag(collider, hit.position, window_pos);
    return;
  }
  // Something was hit that is no block, so the press starts a marquee just as empty space does.
  begin_marquee(window_pos);
}

// Both endings are needed because a press starts either a marquee or a drag. end_drag() also
// clears a drag that was armed but never travelled far enough to start; in that case no positions
// are written back.
void EditorViewportInteraction::handle_viewport_release(QMouseEvent* event) {
  if (!builder || _view_only()) return;
  if (is_marquee_active()) finish_marquee();
  end_drag();
}
