// The model, selection, clipboard and pick commands (EditorClipboardOps,
// EditorModelOps, in the edits library) see the root, its hub, explorer and
// properties panel through these small views, made here at start-up.

#include "studio/editor_ui_builder.h"

#include "studio/edit/editor_clipboard_ops.h"
#include "studio/edit/editor_model_ops.h"
#include "studio/edit/edits.h"
#include "studio/layout.h"
#include "studio/panels/scene_explorer.h"
#include "studio/viewport/connector.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/world3d.h"

#include <QCursor>
#include <QWidget>

using engine::vec2;
using engine::vec3;

namespace {

// Commands reach the editor through the interfaces implemented here, and each call is forwarded to
// whatever hub, explorer or panel the builder has at that moment. RootCommands holds the three
// views and the two command objects, and hands out a view only while its target exists. When the
// builder or a target is missing, calls do nothing or return a neutral value. _install_commands
// builds the set once and publishes the command objects on the builder.
class HubView : public CommandHub {
public:
  explicit HubView(EditorUIBuilder* builder) : _builder(builder) {}
  // Asks the builder anew on every call instead of caching, so a hub that was replaced is never
  // reached through an old pointer.
  Connector* hub() const { return _builder ? _builder->_ensure_connector() : nullptr; }

  GameMain* game_main() override { return hub() ? hub()->get_game_main() : nullptr; }
  QString get_selected_id() override { return hub() ? hub()->get_selected_id() : QString(); }
  QStringList get_multi_selection() override { return hub() ? hub()->get_multi_selection() : QStringList(); }
  // Without a hub the answer is true, unlike the other queries here, which fall back to null,
  // empty or false.
  bool select_whole_model() const override { return hub() ? hub()->edits().selection().whole_model : true; }
  bool is_whole_model_selection(const QString& id) override { return hub() && hub()->is_whole_model_selection(id); }
  engine::MeshNode* duplicate_block(const QString& id, bool at_original, const vec3& offset, bool select_new,
                                    bool refresh_explorer) override {
    Connector* h = hub();
    return h ? h->duplicate_block(id, at_original, offset, select_new, refresh_explorer) : nullptr;
  }
  void remove_block(const QString& id) override {
    if (Connector* h = hub()) h->remove_block(id);
  }
  void clear_selection() override {
    if (Connector* h = hub()) h->clear_selection();
  }
  // The result tells whether a hub was there to take the ids, not whether the selection changed.
  bool set_multi_selection(const QStringList& ids) override {
    Connector* h = hub();
    if (h) h->set_multi_selection(ids);
    return h != nullptr;
  }
  void refresh_tool_handles() override {
    if (Connector* h = hub()) h->refresh_tool_handles();
  }
  // The hub lives in the 3D view's own world.
  engine::World3D* get_world_3d() override {
    return _builder ? _builder->viewport_ref.data() : nullptr;
  }

private:
  QPointer<EditorUIBuilder> _builder;
};

class ExplorerRows : public CommandExplorer {
public:
  explicit ExplorerRows(EditorUIBuilder* builder) : _builder(builder) {}
  ExplorerView* view() const { return _builder ? _builder->my_explorer.get() : nullptr; }

  // Needs the concrete SceneExplorer, not just the ExplorerView interface: with any other explorer
  // object the cast gives null and the list comes back empty.
  QList<ExplorerTarget> selected_delete_targets() const override {
    QList<ExplorerTarget> out;
    auto* tree = _builder ? qobject_cast<SceneExplorer*>(_builder->my_explorer.object()) : nullptr;
    if (!tree) return out;
    for (const DeleteTarget& t : tree->selected_delete_targets()) out << ExplorerTarget{t.type, t.id};
    return out;
  }
  bool focus_object(const QString& id) override { return view() && view()->focus_object(id); }

private:
  QPointer<EditorUIBuilder> _builder;
};

class PanelView : public CommandPropertiesPanel {
public:
  explicit PanelView(EditorUIBuilder* builder) : _builder(builder) {}
  PropertiesView* view() const { return _builder ? _builder->properties_panel.get() : nullptr; }

  void _set_multi_mode(const QStringList& ids) override {
    if (PropertiesView* p = view()) p->_set_multi_mode(ids);
  }
  void refresh_current() override {
    if (PropertiesView* p = view()) p->refresh_current();
  }
  // True means a panel received the pick; it says nothing about whether the weld field accepted
  // it.
  bool apply_weld_pick(const QString& field, const QString& picked_id) override {
    PropertiesView* p = view();
    if (p) p->apply_weld_pick(field, picked_id);
    return p != nullptr;
  }

private:
  QPointer<EditorUIBuilder> _builder;
};


// Window coordinates are those of the window that holds the 3D view.
QWidget* view_panel(EditorUIBuilder* b) { return b && b->layout ? b->layout->viewport_panel_ref.data() : nullptr; }

// The root as the commands see it; owns them.
class RootCommands : public QObject, public CommandRoot {
public:
  // The views are members, so they are ready before the body hands this to the command objects.
  // The builder must not be null, and its edits must already be set, since the raw pointer is
  // taken once here and not looked up again.
  explicit RootCommands(EditorUIBuilder* builder)
      : QObject(builder), _builder(builder), _hub(builder), _explorer(builder), _panel(builder) {
    _ops = new EditorModelOps();
    // As a QObject child it is deleted by the base destructor, after the views are gone, so its
    // own destructor must not call back into this root. The same holds for the clipboard below.
    _ops->setParent(this);
    _ops->init(this, builder->edits.get());
    clipboard = new EditorClipboardOps(this, builder->edits.get());
    clipboard->setParent(this);
  }

  CommandHub* _ensure_connector() override;
  CommandExplorer* my_explorer() override;
  engine::Camera3D* camera_ref() override;
  CommandPropertiesPanel* properties_panel() override;
  EditorModelOps* model_ops() override { return _ops; }
  void _on_entity_selected(const QString& id) override;
  void _push_undo(const QString& label) override;
  void _finish_undo() override;
  QStringList _selected_group_block_ids() override;
  bool _is_over_viewport() override;
  std::optional<vec2> _mouse_window_pos() override;
  std::optional<QRectF> viewport_panel_rect() override;
  vec2 _viewport_mouse_pos(const vec2& window_pos) override;
  void _mirror_picks(const PickState& picks) override;

  // Turns null by itself when the builder is destroyed, which is what the checks in the methods
  // below rely on.
  QPointer<EditorUIBuilder> _builder;
  EditorClipboardOps* clipboard = nullptr;

private:
  EditorModelOps* _ops = nullptr;
  HubView _hub;
  ExplorerRows _explorer;
  PanelView _panel;
};

// The pointer is to a member, so it stays valid as long as this object, but the hub behind it may
// go: ask again for each command rather than keep it.
CommandHub* RootCommands::_ensure_connector() { return _hub.hub() ? &_hub : nullptr; }

CommandExplorer* RootCommands::my_explorer() { return _explorer.view() ? &_explorer : nullptr; }

engine::Camera3D* RootCommands::camera_ref() { return _builder ? _builder->camera_ref.data() : nullptr; }

CommandPropertiesPanel* RootCommands::properties_panel() { return _panel.view() ? &_panel : nullptr; }

void RootCommands::_on_entity_selected(const QString& id) {
  if (_builder) _builder->_on_entity_selected(id);
}
void RootCommands::_push_undo(const QString& label) {
  if (_builder) _builder->_push_undo(label);
}
void RootCommands::_finish_undo() {
  if (_builder) _builder->_finish_undo();
}
QStringList RootCommands::_selected_group_block_ids() {
  return _builder ? _builder->_selected_group_block_ids() : QStringList();
}
bool RootCommands::_is_over_viewport() { return _builder && _builder->_is_over_viewport(); }

std::optional<vec2> RootCommands::_mouse_window_pos() {
  QWidget* panel = view_panel(_builder);
  if (!panel) return std::nullopt;
  // Global cursor position to window position: with the window's content at (200, 100) on the
  // screen and the cursor at (650, 400), the result is (450, 300).
  const QPoint p = panel->window()->mapFromGlobal(QCursor::pos());
  return vec2(float(p.x()), float(p.y()));
}

std::optional<QRectF> RootCommands::viewport_panel_rect() {
  QWidget* panel = view_panel(_builder);
  if (!panel) return std::nullopt;
  // Same coordinates as _mouse_window_pos, so the two can be compared: a panel of 800 by 600
  // placed at (300, 80) in its window contains the cursor at (450, 300).
  return QRectF(QRect(panel->mapTo(panel->window(), QPoint(0, 0)), panel->size()));
}

vec2 RootCommands::_viewport_mouse_pos(const vec2& window_pos) {
  // With no builder the window position comes back unconverted, so the result is then not relative
  // to the view.
  if (!_builder) return window_pos;
  const QPointF p = _builder->_viewport_mouse_pos(QPointF(window_pos.x, window_pos.y));
  return vec2(float(p.x()), float(p.y()));
}

// One-way copy: all four fields are overwritten together, empty values included, so a pick that
// has ended is cleared on the builder too. Changing the builder's fields does not reach the
// command's own state.
void RootCommands::_mirror_picks(const PickState& picks) {
  if (!_builder) return;
  _builder->_picking_parent_for = picks.parent_for;
  _builder->_picking_primary_for = picks.primary_for;
  _builder->_picking_weld_for = picks.weld_for;
  _builder->_picking_weld_field = picks.weld_field;
}

}  // namespace

void EditorUIBuilder::_install_commands() {
  // A second call stops here; otherwise another RootCommands would be made beside the first, and
  // both would live until the builder is destroyed.
  if (dynamic_cast<EditorClipboardOps*>(clipboard_ops.object())) return;
  auto* commands = new RootCommands(this);
  // The builder only refers to these two objects; they belong to commands, which is itself a child
  // of the builder.
  clipboard_ops.set(commands->clipboard);
  model_ops = commands->model_ops();
}
