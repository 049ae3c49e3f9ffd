/*
 * Gives the clipboard and model operations one object through which they reach the editor, and
 * gives the editor one object that takes its clipboard commands. Commands coming in are forwarded
 * to the EditorClipboardOps child. Calls going out pass through three small adapters, for the hub,
 * the explorer and the properties panel, or straight to the builder. The adapters keep only a
 * pointer to their owner and look the real part up through the builder on every call, so a part
 * that is absent yields a neutral result. install() creates the object and registers it with the
 * builder.
 */
#include "studio/studio_commands.h"

#include "studio/edit/editor_clipboard_ops.h"
#include "studio/edit/editor_model_ops.h"
#include "studio/edit/edits.h"
#include "studio/editor_ui_builder.h"
#include "studio/layout.h"
#include "studio/panels/scene_explorer.h"
#include "studio/viewport/connector.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/world3d.h"

#include <QCursor>
#include <QWidget>

using engine::vec2;
using engine::vec3;

// ---------------------------------------------------------------- views

class StudioCommands::Hub : public CommandHub {
public:
  // Only stores the pointer: the owner is still being constructed when this runs, so nothing may
  // be read through it yet.
  explicit Hub(StudioCommands* owner) : _owner(owner) {}
  // Null when there is no builder or the builder has no connector to give. Every override below
  // has to handle that null.
  Connector* hub() const { return _owner->_builder ? _owner->_builder->_ensure_connector() : nullptr; }

  GameMain* game_main() override { return hub() ? hub()->get_game_main() : nullptr; }
  QString get_selected_id() override { return hub() ? hub()->get_selected_id() : QString(); }
  QStringList get_multi_selection() override { return hub() ? hub()->get_multi_selection() : QStringList(); }
  // With no hub the answer is true, unlike the other queries here, which fall back to null, empty
  // or false.
  bool select_whole_model() const override { return hub() ? hub()->selection_state().whole_model : true; }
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
  bool set_multi_selection(const QStringList& ids) override {
    Connector* h = hub();
    if (h) h->set_multi_selection(ids);
    // Reports that a hub was there to take the ids, not that the selection changed or that the ids
    // were valid.
    return h != nullptr;
  }
  void refresh_tool_handles() override {
    if (Connector* h = hub()) h->refresh_tool_handles();
  }
  // The hub lives in the 3D view's own world.
  engine::World3D* get_world_3d() override {
    // Taken from the builder's viewport and not from the connector, so it does not depend on hub()
    // returning one.
    return _owner->_builder ? _owner->_builder->viewport_ref.data() : nullptr;
  }

private:
  // Not owned. The owner holds this adapter in a unique_ptr, so the pointer stays valid for the
  // adapter's whole life.
  StudioCommands* _owner;
};

// Stands in for the explorer. Focusing works with whatever view is set, while the delete targets
// need a SceneExplorer.
class StudioCommands::Explorer : public CommandExplorer {
public:
  explicit Explorer(StudioCommands* owner) : _owner(owner) {}
  ExplorerView* view() const { return _owner->_builder ? _owner->_builder->my_explorer.get() : nullptr; }

  QList<ExplorerTarget> selected_delete_targets() const override {
    QList<ExplorerTarget> out;
    // A view of another class fails the cast and gives an empty list, so an empty result can mean
    // "nothing selected" as well as "no such tree".
    auto* tree = _owner->_builder ? qobject_cast<SceneExplorer*>(_owner->_builder->my_explorer.object()) : nullptr;
    if (!tree) return out;
    // Copies type and id into the commands' own struct, in the tree's order, so callers need not
    // know the SceneExplorer type.
    for (const DeleteTarget& t : tree->selected_delete_targets()) out << ExplorerTarget{t.type, t.id};
    return out;
  }
  bool focus_object(const QString& id) override { return view() && view()->focus_object(id); }

private:
  StudioCommands* _owner;
};

// Forwards to the properties view that is set at the moment of the call; with none set, the calls
// have no effect.
class StudioCommands::Panel : public CommandPropertiesPanel {
public:
  explicit Panel(StudioCommands* owner) : _owner(owner) {}
  PropertiesView* view() const { return _owner->_builder ? _owner->_builder->properties_panel.get() : nullptr; }

  void _set_multi_mode(const QStringList& ids) override {
    if (PropertiesView* p = view()) p->_set_multi_mode(ids);
  }
  void refresh_current() override {
    if (PropertiesView* p = view()) p->refresh_current();
  }
  bool apply_weld_pick(const QString& field, const QString& picked_id) override {
    PropertiesView* p = view();
    if (p) p->apply_weld_pick(field, picked_id);
    // True means a panel received the pick; whether the panel applied it is not passed back.
    return p != nullptr;
  }

private:
  StudioCommands* _owner;
};

// ---------------------------------------------------------------- set-up

StudioCommands::StudioCommands(EditorUIBuilder* builder)
    : QObject(builder),
      _builder(builder),
      _hub(std::make_unique<Hub>(this)),
      _explorer(std::make_unique<Explorer>(this)),
      _panel(std::make_unique<Panel>(this)) {
  // The three adapters already exist here, because the initialiser list runs before the body, so
  // both operation objects can be handed a usable `this`. The edits pointer is read from the
  // builder at this point and passed on as it is, null when there is no builder.
  _ops = new EditorModelOps();
  _ops->setParent(this);
  _ops->init(this, builder ? builder->edits.get() : nullptr);
  _clipboard = new EditorClipboardOps(this, builder ? builder->edits.get() : nullptr);
  // Parenting makes Qt delete both operation objects with this one. That happens in the QObject
  // base destructor, after the adapters are gone, so their destructors must not call back into
  // this object.
  _clipboard->setParent(this);
}

// Defaulted here and not in the header because unique_ptr can only delete Hub, Explorer and Panel
// where their full definitions are visible.
StudioCommands::~StudioCommands() = default;

// Needs a non-null builder, although the constructor itself accepts null. Calling it again returns
// the object already registered and leaves model_ops untouched.
StudioCommands* StudioCommands::install(EditorUIBuilder* builder) {
  if (auto* existing = dynamic_cast<StudioCommands*>(builder->clipboard_ops.object())) return existing;
  auto* commands = new StudioCommands(builder);
  // This registration is what the check at the top finds on a later call; without it each call
  // would build a second set of operations.
  builder->clipboard_ops.set(commands);
  builder->model_ops = commands->_ops;
  return commands;
}

// ---------------------------------------------------------------- clipboard delegate

void StudioCommands::on_block_copy(const QString& id) { _clipboard->on_block_copy(id); }
// These forwards use _clipboard without a null check because the constructor creates it with or
// without a builder.
void StudioCommands::on_block_cut(const QString& id) { _clipboard->on_block_cut(id); }
void StudioCommands::on_block_paste() { _clipboard->on_block_paste(); }
vec3 StudioCommands::paste_target() { return _clipboard->paste_target(); }
void StudioCommands::on_block_duplicate(const QString& id, bool at_original) {
  _clipboard->on_block_duplicate(id, at_original);
}
void StudioCommands::on_block_remove(const QString& id) { _clipboard->on_block_remove(id); }
void StudioCommands::on_group_pressed() { _clipboard->on_group_pressed(); }
void StudioCommands::on_group_menu_pressed(int id) { _clipboard->on_group_menu_pressed(id); }
void StudioCommands::on_group_to_folder() { _clipboard->on_group_to_folder(); }
void StudioCommands::on_ungroup_pressed() { _clipboard->on_ungroup_pressed(); }
void StudioCommands::copy_model(const QString& id) { _clipboard->copy_model(id); }
void StudioCommands::paste_model() { _clipboard->paste_model(); }
void StudioCommands::cut_model(const QString& id) { _clipboard->cut_model(id); }
void StudioCommands::delete_model(const QString& id) { _clipboard->delete_model(id); }
bool StudioCommands::has_model_in_clipboard() { return _clipboard->has_model_in_clipboard(); }
bool StudioCommands::has_block_in_clipboard() { return _clipboard->has_block_in_clipboard(); }
QString StudioCommands::selected_entity_id() { return _clipboard->selected_entity_id(); }
QStringList StudioCommands::selection_ids(const QString& id) { return _clipboard->selection_ids(id); }
void StudioCommands::copy_selection(const QString& id) { _clipboard->copy_selection(id); }
void StudioCommands::cut_selection(const QString& id) { _clipboard->cut_selection(id); }
void StudioCommands::duplicate_selection(const QString& id) { _clipboard->duplicate_selection(id); }
vec3 StudioCommands::duplicate_offset(const QStringList& ids) { return _clipboard->duplicate_offset(ids); }
void StudioCommands::remove_selection(const QString& id) { _clipboard->remove_selection(id); }
void StudioCommands::start_parent_pick(const QString& id) { _clipboard->start_parent_pick(id); }
void StudioCommands::start_primary_pick(const QString& id) { _clipboard->start_primary_pick(id); }
void StudioCommands::start_weld_pick(const QString& id, const QString& field) {
  _clipboard->start_weld_pick(id, field);
}
void StudioCommands::finish_weld_pick(const QString& id) { _clipboard->finish_weld_pick(id); }
void StudioCommands::finish_primary_pick(const QString& id) { _clipboard->finish_primary_pick(id); }
void StudioCommands::finish_parent_pick(const QString& id) { _clipboard->finish_parent_pick(id); }
void StudioCommands::cancel_picks() { _clipboard->cancel_picks(); }

// ---------------------------------------------------------------- the root as the commands see it

CommandHub* StudioCommands::_ensure_connector() { return _hub->hub() ? _hub.get() : nullptr; }

// Returns null when no view is set, even though the adapter always exists, so callers can test the
// pointer to learn whether there is an explorer.
CommandExplorer* StudioCommands::my_explorer() { return _explorer->view() ? _explorer.get() : nullptr; }

engine::Camera3D* StudioCommands::camera_ref() { return _builder ? _builder->camera_ref.data() : nullptr; }

CommandPropertiesPanel* StudioCommands::properties_panel() { return _panel->view() ? _panel.get() : nullptr; }

// The builder may be null, so this and the forwards that follow check it first and then do nothing
// or return an empty or false value.
void StudioCommands::_refresh_entities_in_explorer() {
  if (_builder) _builder->_refresh_entities_in_explorer();
}
void StudioCommands::_update_explorer_blocks() {
  if (_builder) _builder->_update_explorer_blocks();
}
void StudioCommands::_refresh_scripts_in_explorer() {
  if (_builder) _builder->_refresh_scripts_in_explorer();
}
void StudioCommands::_on_entity_selected(const QString& id) {
  if (_builder) _builder->_on_entity_selected(id);
}
void StudioCommands::_on_entity_ungroup(const QString& id) {
  if (_builder) _builder->_on_entity_ungroup(id);
}
void StudioCommands::_push_undo(const QString& label) {
  if (_builder) _builder->_push_undo(label);
}
void StudioCommands::_finish_undo() {
  if (_builder) _builder->_finish_undo();
}
QStringList StudioCommands::_selected_group_block_ids() {
  return _builder ? _builder->_selected_group_block_ids() : QStringList();
}
bool StudioCommands::_is_over_viewport() { return _builder && _builder->_is_over_viewport(); }

namespace {

// Window coordinates are those of the window that holds the 3D view.
QWidget* view_panel(EditorUIBuilder* b) { return b && b->layout ? b->layout->viewport_panel_ref.data() : nullptr; }

}  // namespace

// Gives the cursor relative to the top-left of the window's client area. With that corner at
// (1000, 300) on screen and the cursor at (1300, 500), the result is (300, 200). The cursor may be
// outside the window, so negative values are possible; nullopt means there is no panel to measure
// against.
std::optional<vec2> StudioCommands::_mouse_window_pos() {
  QWidget* panel = view_panel(_builder);
  if (!panel) return std::nullopt;
  const QPoint p = panel->window()->mapFromGlobal(QCursor::pos());
  return vec2(float(p.x()), float(p.y()));
}

// Uses the same coordinates as _mouse_window_pos, so the two can be compared directly. An 800 by
// 600 panel placed at (200, 80) gives the rectangle (200, 80, 800, 600), which contains the point
// (300, 200).
std::optional<QRectF> StudioCommands::viewport_panel_rect() {
  QWidget* panel = view_panel(_builder);
  if (!panel) return std::nullopt;
  return QRectF(QRect(panel->mapTo(panel->window(), QPoint(0, 0)), panel->size()));
}

// The builder does the conversion; this only changes the point types on the way in and out.
// Without a builder the window position comes back unconverted.
vec2 StudioCommands::_viewport_mouse_pos(const vec2& window_pos) {
  if (!_builder) return window_pos;
  const QPointF p = _builder->_viewport_mouse_pos(QPointF(window_pos.x, window_pos.y));
  return vec2(float(p.x()), float(p.y()));
}

// Copies the pick state one way, into the builder. All four fields are overwritten each time, so a
// pick that has been cleared in `picks` is cleared in the builder too.
void StudioCommands::_mirror_picks(const PickState& picks) {
  if (!_builder) return;
  _builder->_picking_parent_for = picks.parent_for;
  _builder->_picking_primary_for = picks.primary_for;
  _builder->_picking_weld_for = picks.weld_for;
  _builder->_picking_weld_field = picks.weld_field;
}
