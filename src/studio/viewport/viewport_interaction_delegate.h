#pragma once

#include "engine/math/math.h"

#include <QPointF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class QMouseEvent;

namespace engine {
class Node;
}

// What the Studio controller forwards to the 3D view's mouse handling
// (picking, marquee, free drag, context menu). Positions are window pixels
// unless named otherwise. Defaults are what the facades give while the
// object is missing.
class ViewportInteractionDelegate {
public:
  virtual ~ViewportInteractionDelegate() = default;

  virtual bool is_over_viewport() { return false; }
  virtual bool node_has_block_id(engine::Node* node) { return false; }
  virtual engine::Node* find_block_in_parent_chain(engine::Node* node) { return nullptr; }
  virtual QString block_id_from_node(engine::Node* node) { return {}; }
  virtual void handle_viewport_press(QMouseEvent* event) {}
  virtual void handle_viewport_release(QMouseEvent* event) {}
  virtual void focus_explorer_on_block(engine::Node* collider) {}
  virtual QVariantMap viewport_ray_hit(const QPointF& window_pos) { return {}; }
  virtual QPointF viewport_mouse_pos(const QPointF& window_pos) { return window_pos; }
  virtual QPointF window_from_viewport(const QPointF& viewport_pos) { return viewport_pos; }
  virtual bool toggle_block_in_multi(engine::Node* collider) { return false; }
  virtual bool toggle_select_block(engine::Node* collider) { return false; }
  virtual void begin_marquee(const QPointF& window_pos) {}
  virtual void update_marquee(QMouseEvent* event) {}
  virtual bool is_marquee_active() { return false; }
  virtual void finish_marquee() {}
  virtual void cancel_marquee() {}
  virtual void start_potential_drag(engine::Node* collider, const engine::vec3& hit_pos, const QPointF& window_pos) {}
  // A free drag is armed or running.
  virtual bool is_dragging() { return false; }
  virtual void update_drag(QMouseEvent* event) {}
  virtual void end_drag() {}
  virtual void sync_dragged_positions() {}
  virtual QVariantList drag_excluded_rids() { return {}; }
  virtual void show_viewport_context_menu(QMouseEvent* event) {}
  virtual void on_viewport_menu_pressed(int id) {}
  // A guest who may only look: presses, marquees, drags and the menu are ignored.
  virtual void set_team_view_only(bool value) {}
};
