// The hub's three gizmo tools: the module slots, switching them, their snap
// settings and their handles.

#include "engine/core/console.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/mesh_node.h"
#include "studio/viewport/connector.h"
#include "studio/viewport/move_tool.h"
#include "studio/viewport/outline_selection.h"
#include "studio/viewport/resize_tool.h"
#include "studio/viewport/rotate_tool.h"

#include <algorithm>

using engine::print;

namespace {

QString flag(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

// The hub as its tools see it; the hub frees its tools before itself.
class HubToolHost : public GizmoToolHost {
public:
  explicit HubToolHost(Connector* hub) : _hub(hub) {}

  // The method returns a reference, so it needs a list that outlives the call even when the hub is
  // gone; the static empty one serves for that.
  const BlockList& blocks() const override {
    static const BlockList none;
    return _hub ? _hub->get_blocks() : none;
  }
  GameMain* game_main() const override { return _hub ? _hub->get_game_main() : nullptr; }
  QString selected_id() const override { return _hub ? _hub->get_selected_id() : QString(); }
  QStringList multi_selection() const override { return _hub ? _hub->get_multi_selection() : QStringList(); }
  bool is_whole_model_selection(const QString& id) const override {
    return _hub && _hub->is_whole_model_selection(id);
  }
  engine::Node* handle_parent() const override { return _hub.data(); }
  engine::PhysicsWorld* physics_world() const override { return engine::PhysicsWorld::find(_hub); }
  std::optional<QPointF> mouse_position() const override {
    return _hub ? _hub->viewport_mouse_position() : std::nullopt;
  }
  Edits* edits() const override { return _hub ? &_hub->edits() : nullptr; }
  void refresh_handles() override {
    if (_hub) _hub->_refresh_tool_handles(_hub->get_selected_id());
  }
  void refresh_components_for_block(engine::MeshNode* block) override {
    if (_hub) _hub->refresh_components_for_block(block);
  }

private:
  // A QPointer turns null when the hub is destroyed, which is what the tests in the methods above
  // rely on.
  QPointer<Connector> _hub;
};

// A tool that was never made is reported with the given text and otherwise ignored, so the callers
// need no null test of their own.
void switch_tool(GizmoTool* tool, bool on, const char* missing) {
  if (!tool) {
    print(QString::fromUtf8(missing));
    return;
  }
  tool->set_active(on);
}

}  // namespace

// Each tool takes its slot here once its class exists; until then the slot
// stays empty and the hub's tool operations say so.
GizmoTool* Connector::_make_move_tool() { return new MoveTool(); }
GizmoTool* Connector::_make_resize_tool() { return new ResizeTool(); }
GizmoTool* Connector::_make_rotate_tool() { return new RotateTool(); }
// The caller owns the host, while the host only watches the hub, so neither keeps the other alive.
std::unique_ptr<GizmoToolHost> Connector::_make_tool_host() { return std::make_unique<HubToolHost>(this); }
OutlineDrawer* Connector::_make_selection() { return new Selection(); }

// These three switch one tool and leave the others as they are; activate_only_tool is the one that
// makes a tool exclusive.
void Connector::set_move_active(bool on) { switch_tool(move_tool, on, "MoveTool not initialized!"); }
void Connector::set_resize_active(bool on) { switch_tool(resize_tool, on, "ResizeTool not initialized!"); }
void Connector::set_rotate_active(bool on) { switch_tool(rotate_tool, on, "RotateTool not initialized!"); }

void Connector::activate_only_tool(const QString& tool_name) {
  print(QStringLiteral("🔄 Activating only tool: ") + tool_name);
  // Every tool is switched off and its handles removed before the name is looked at, so a name
  // that matches nothing still ends the previous tool. Names match exactly, including case.
  for (GizmoTool* tool : {move_tool.data(), resize_tool.data(), rotate_tool.data()}) {
    if (tool) tool->set_active(false);
  }
  remove_tool_handles();
  GizmoTool* chosen = nullptr;
  if (tool_name == QLatin1String("move")) chosen = move_tool;
  else if (tool_name == QLatin1String("resize")) chosen = resize_tool;
  else if (tool_name == QLatin1String("rotate")) chosen = rotate_tool;
  // "select" and "none" (and unknown names) leave every tool off.
  if (!chosen) return;
  chosen->set_active(true);
  // The handles went away above, so they are asked for again for the primary selected block, after
  // the tool has become active.
  _refresh_tool_handles(edits().selection().primary);
}

// Centimetres in, metres on: a step of 25 is stored as 0.25.
void Connector::set_grid_snap(bool enabled, double step_cm) { set_grid_snap_meters(enabled, step_cm / 100.0); }

void Connector::set_grid_snap_meters(bool enabled, double step_m) {
  // The rotate tool is left out because its grid_snap holds degrees; a step of 0.25 m would become
  // a quarter of a degree there.
  for (GizmoTool* tool : {move_tool.data(), resize_tool.data()}) {
    if (!tool) continue;
    tool->grid_snap_enabled = enabled;
    tool->grid_snap = step_m;
  }
  print(QStringLiteral("📏 Grid snap: %1, step: %2 m").arg(flag(enabled)).arg(step_m));
}

void Connector::set_rotate_snap(double degrees, bool enabled) {
  if (rotate_tool) {
    // The step is at least one degree, so 0 or 0.2 is stored as 1. The message below repeats the
    // limit because it is printed even without a rotate tool.
    rotate_tool->grid_snap = std::max(degrees, 1.0);
    rotate_tool->grid_snap_enabled = enabled;
  }
  print(QStringLiteral("📐 Rotate snap: %1, step: %2°").arg(flag(enabled)).arg(std::max(degrees, 1.0)));
}

// Takes the handles from all three tools but does not switch any of them off.
void Connector::remove_tool_handles() {
  for (GizmoTool* tool : {move_tool.data(), resize_tool.data(), rotate_tool.data()}) {
    if (tool) tool->remove_handles();
  }
}
