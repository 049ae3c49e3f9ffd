#pragma once

#include "studio/viewport/free_drag.h"
#include "studio/viewport/viewport_host.h"
#include "studio/viewport/viewport_interaction_delegate.h"
#include "studio/viewport/viewport_picker.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class Connector;
class MarqueeRect;
class QAction;
class QMenu;

namespace engine {
class CollisionObject;
class MeshNode;
}  // namespace engine

// Turns what the mouse does in the Studio's 3D view into selections: window
// points to view points and world rays, the stacked pick with click cycling
// and the small-block assist, and what a left press decides (gizmo handles
// left to the tools, component picks, locked blocks, pending picks, Ctrl or
// Shift for the multi-selection, whole models, empty space).
class EditorViewportInteraction : public QObject, public ViewportInteractionDelegate {
  Q_OBJECT
public:
  // The controller's answers; the interaction keeps it for its whole life.
  explicit EditorViewportInteraction(ViewportHost* builder, QObject* parent = nullptr);

  ViewportHost* builder = nullptr;
  // A co-editing guest who may only look: presses, releases, marquee, drag
  // and menu do nothing (the controller's own flag counts too).
  bool team_view_only = false;
  void set_team_view_only(bool value) override { team_view_only = value; }
  ViewportPicker picker;
  // Milliseconds since start; tests replace it.
  std::function<qint64()> now_ms;

  bool is_over_viewport() override;
  QPointF viewport_mouse_pos(const QPointF& window_pos) override;
  QPointF window_from_viewport(const QPointF& viewport_pos) override;
  bool node_has_block_id(engine::Node* node) override;
  engine::Node* find_block_in_parent_chain(engine::Node* node) override;
  QString block_id_from_node(engine::Node* node) override;
  bool is_locked_node(engine::Node* node);
  void focus_explorer_on_block(engine::Node* collider) override;
  void handle_viewport_press(QMouseEvent* event) override;
  void handle_viewport_release(QMouseEvent* event) override;
  bool toggle_select_block(engine::Node* collider) override;
  bool toggle_block_in_multi(engine::Node* collider) override;
  bool try_pick_block(engine::Node* collider);
  bool resize_tool_active();
  QVariantMap viewport_ray_hit(const QPointF& window_pos) override;

  // --- marquee (marquee_selection.cpp): a rectangle dragged from empty space
  // selects the unlocked blocks whose origins it holds.
  static constexpr double MARQUEE_MIN_PX = 4.0;
  // Made on first use under the layout's viewport panel, then only shown and hidden.
  QPointer<MarqueeRect> marquee_rect;
  bool marquee_active = false;
  // Corners in 3D-view pixels.
  QPointF marquee_start;
  QPointF marquee_current;
  void begin_marquee(const QPointF& window_pos) override;
  void update_marquee(QMouseEvent* event) override;
  bool is_marquee_active() override { return marquee_active; }
  void finish_marquee() override;
  void cancel_marquee() override;
  // The ids a marquee over the view rectangle takes, in block order, whole
  // models expanded.
  QStringList marquee_ids(const QRectF& view_rect);

  // The ids a click on the block selects: its top-most model's member
  // blocks in whole-model mode, else the id alone; root gets the model's id
  // ("" without one).
  QStringList whole_model_ids(const QString& block_id, QString* root = nullptr);
  // --- free drag (free_drag.cpp): a pressed block, or the multi-selection
  // holding it, follows the mouse over the world once it has travelled
  // DRAG_THRESHOLD_PX; the whole drag is one undo step.
  static constexpr double DRAG_THRESHOLD_PX = 6.0;
  static constexpr float DRAG_RAY_LENGTH = 100000.0f;
  static constexpr uint32_t DRAG_RAY_MASK = 1u;
  FreeDragState drag;
  void start_potential_drag(engine::Node* collider, const engine::vec3& hit_pos, const QPointF& window_pos) override;
  // Without a pressed point there is no grab offset; without a window point
  // the press is where the mouse is now.
  void arm_drag(engine::Node* collider, std::optional<engine::vec3> hit_pos = std::nullopt,
                std::optional<QPointF> window_pos = std::nullopt);
  void update_drag(QMouseEvent* event) override;
  void update_drag_at(const QPointF& window_pos);
  void end_drag() override;
  void sync_dragged_positions() override;
  QVariantList drag_excluded_rids() override;
  std::vector<const engine::CollisionObject*> drag_excluded_bodies() const;
  bool is_dragging() override { return drag.armed; }

  // --- context menu (viewport_context_menu.cpp): a right click's commands
  // for the block under the mouse, and an Add sub-menu of shapes and
  // components. Both menus are made once and kept.
  QPointer<QMenu> context_menu;
  QPointer<QMenu> add_submenu;
  // The block under the mouse at the last opening, "" for none.
  QString menu_target;
  void show_viewport_context_menu(QMouseEvent* event) override;
  void on_viewport_menu_pressed(int id) override;

  // A single-line or numeric field with the keyboard focus loses it.
  static void release_text_focus();

private:
  bool _view_only() const;
  MarqueeRect* _marquee_control(QWidget* panel);
  void _draw_marquee(QWidget* panel);
  void _clear_from_press();
  QMenu* _ensure_context_menu();
  QMenu* _ensure_add_submenu(QMenu* popup);
  QAction* _add_menu_action(QMenu* popup, int id, const QString& label, const QString& icon, int accel);
  // The unlocked block a ray through the point meets first on the world layer.
  QString _menu_target_at(const QPointF& window_pos);
  // The press's point in window pixels.
  static QPointF _window_point(const QMouseEvent* event);
};
