// Explorer wiring: the tree refreshed from the world model, and what its
// selection, rename, drop and model removal requests do. The other object
// commands are in editor_ui_builder_objects.cpp and its siblings.

#include "studio/editor_ui_builder.h"

#include "studio/curve_maker_mount.h"
#include "editor_model/game_main.h"
#include "studio/edit/edits.h"
#include "engine/core/console.h"
#include "studio/panels/explorer_index.h"
#include "studio/panels/explorer_records.h"
#include "studio/viewport/connector.h"
#include "world/component_kinds.h"

#include "studio/panels/scene_explorer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <utility>

using engine::print;

namespace {

// The component's page when its kind has one; false for the others (a
// TouchDetector shows its Object section alone).
bool show_component_page(PropertiesView& panel, const QString& id, const QVariantMap& entity) {
  const ComponentKind* kind = component_kinds::find(entity.value(QStringLiteral("Type")).toString());
  if (!kind || !kind->has_page()) return false;
  panel.show_component_props(id, entity);
  return true;
}

}  // namespace

// --- refreshing the tree

namespace {

SceneExplorer* tree_of(const EditorUIBuilder& b) { return qobject_cast<SceneExplorer*>(b.my_explorer.object()); }

}  // namespace

void EditorUIBuilder::_refresh_after_world_change(const QString& focus_id, bool chunked) {
  GameMain* gm = _get_game_main();
  // An undone New Script, say: the editor must not go on editing a script that is gone.
  ScriptEditorView* editor = script_editor.get();
  if (gm && editor && !editor->current_script_id().isEmpty() && !gm->get_script_by_id(editor->current_script_id())) {
    editor->clear();
    _close_script_tab();
  }
  ExplorerView* ex = my_explorer.get();
  if (!ex) return;
  Connector* hub = _ensure_connector();
  const QVariantList entities = gm ? gm->get_entities() : QVariantList();
  const QVariantList scripts = (gm ? gm->script_entries() : QVariantList());
  const ExplorerView::BlockList blocks = hub ? hub->get_blocks() : ExplorerView::BlockList();
  if (chunked && ex->offers("update_all_chunked")) {
    // The tree drops a rebuild asked while one runs: the latest waits for it.
    if (_chunked_refresh_running) {
      _chunked_refresh_queued = focus_id;
      return;
    }
    _chunked_refresh_running = true;
    QPointer<EditorUIBuilder> self(this);
    ex->update_all_chunked(entities, scripts, blocks, [self, focus_id] {
      if (!self) return;
      self->_chunked_refresh_running = false;
      self->_on_chunked_refresh_done(focus_id, self->_get_game_main());
      // Unless another pick came meanwhile: the page shows what is picked.
      const QString row = std::exchange(self->_row_after_refresh, QString());
      PropertiesView* panel = self->properties_panel.get();
      ExplorerView* ex = self->my_explorer.get();
      if (!row.isEmpty() && ex && panel && panel->shown_entity_id() == row) ex->focus_object(row, false);
      if (self->_chunked_refresh_queued) {
        const QString next = *self->_chunked_refresh_queued;
        self->_chunked_refresh_queued.reset();
        self->_refresh_after_world_change(next, true);
      }
    });
    return;
  }
  if (ex->offers("update_all")) {
    ex->update_all(entities, scripts, blocks);
  } else {
    ex->update_entities(entities);
    ex->update_scripts(scripts);
    ex->update_blocks(blocks);
  }
  if (gm && !focus_id.isEmpty() && gm->_is_entity_id(focus_id)) _on_entity_selected(focus_id);
}

void EditorUIBuilder::_on_world_played(const WorldEditIds& played) {
  if (edits) edits->announce_played(played);
  else _refresh_after_world_change(QString(), true);
}

namespace {

// Whether the explorer's rows may differ after the change: an object came,
// went, was renamed or moved. A colour or a component's field shows in no row.
bool moves_rows(const EditChange& change) {
  if (change.label == Edits::PLAYED || !change.added.isEmpty() || !change.removed.isEmpty()) return true;
  return !change.changed.isEmpty() &&
         (change.has_field(BlockRecord::Name) || change.has_field(BlockRecord::ParentId) ||
          change.has_field(BlockRecord::Type));
}

}  // namespace

void EditorUIBuilder::_explorer_follow_edit(const EditChange& change) {
  // What no door command named (a script edit, say) is refreshed where it is
  // made; a partner's change has no such place here.
  if (!moves_rows(change) && !(change.from_partner && change.untold != 0)) return;
  ExplorerView* ex = my_explorer.get();
  if (ex && change.untold == 0) {
    GameMain* gm = _get_game_main();
    // An undone New Script, say: the editor must not go on editing a script that is gone.
    ScriptEditorView* editor = script_editor.get();
    if (gm && editor && !editor->current_script_id().isEmpty() && !gm->get_script_by_id(editor->current_script_id())) {
      editor->clear();
      _close_script_tab();
    }
    const QStringList ids = change.added + change.removed + change.changed;
    Connector* hub = _ensure_connector();
    if (ex->update_named(gm ? gm->get_entities() : QVariantList(), (gm ? gm->script_entries() : QVariantList()),
                         hub ? hub->get_blocks() : ExplorerView::BlockList(), ids)) {
      return;
    }
  }
  _refresh_after_world_change(QString(), true);
}

void EditorUIBuilder::_on_chunked_refresh_done(const QString& focus_id, GameMain* gm) {
  if (!gm || focus_id.isEmpty() || !gm->_is_entity_id(focus_id)) return;
  QElapsedTimer timer;
  timer.start();
  _on_entity_selected(focus_id);
  print(QStringLiteral("[PERF] EditorUIBuilder: entity_select_after_import_ms=%1").arg(timer.elapsed()));
}

void EditorUIBuilder::_refresh_entities_in_explorer() {
  ExplorerView* ex = my_explorer.get();
  GameMain* gm = _get_game_main();
  if (!ex) {
    print(QStringLiteral("🔎 refresh_entities: my_explorer is NULL"));
    return;
  }
  if (!gm) {
    print(QStringLiteral("🔎 refresh_entities: GameMain is NULL"));
    return;
  }
  if (SceneExplorer* tree = tree_of(*this)) tree->blocks = gm->blocks;
  ex->update_entities(gm->get_entities());
}

void EditorUIBuilder::_refresh_scripts_in_explorer() {
  ExplorerView* ex = my_explorer.get();
  if (!ex) return;
  GameMain* gm = _get_game_main();
  if (gm) {
    if (SceneExplorer* tree = tree_of(*this)) {
      tree->blocks = gm->blocks;
      tree->entities = gm->get_entities();
    }
  }
  ex->update_scripts((gm ? gm->script_entries() : QVariantList()));
}

void EditorUIBuilder::_update_explorer_blocks() {
  ExplorerView* ex = my_explorer.get();
  Connector* hub = _ensure_connector();
  if (ex && hub) ex->update_blocks(hub->get_blocks());
}

void EditorUIBuilder::_refresh_properties_panel() {
  if (PropertiesView* panel = properties_panel.get()) panel->refresh_current();
}

// --- selection from the tree

void EditorUIBuilder::_on_block_selected(const QString& block_id) {
  _hide_light_gizmo();
  ExplorerView* ex = my_explorer.get();
  if (ex && !ex->came_from_explorer_click()) ex->focus_object(block_id);
  if (_handle_pick_target(block_id)) return;
  Connector* hub = _ensure_connector();
  if (!hub) {
    print(QStringLiteral("❌ Connector not found!"));
    return;
  }
  hub->select_block(block_id, false);
  // Outlines exactly this block once the hub's own handling of the click is done.
  QPointer<Connector> later(hub);
  if (engine::SceneTree* t = tree()) {
    t->call_deferred(
        [later, block_id] {
          if (later) later->highlight_blocks({block_id});
        },
        this);
  }
  engine::MeshNode* block = hub->get_selected_block();
  if (!block) {
    print(QStringLiteral("❌ get_selected_block returned null for ") + block_id);
    return;
  }
  if (PropertiesView* panel = properties_panel.get()) panel->show_block_props(block);
}

void EditorUIBuilder::_on_entity_selected(const QString& entity_id) {
  _hide_light_gizmo();
  if (_handle_pick_target(entity_id)) return;
  _select_entity(entity_id);
}

void EditorUIBuilder::_select_entity(const QString& entity_id) {
  Connector* hub = _ensure_connector();
  if (!hub) return;
  GameMain* gm = _get_game_main();
  const QVariantMap entity = gm ? gm->get_entity(entity_id) : QVariantMap();
  const QString type = entity.value(QStringLiteral("Type")).toString();
  const bool component = !entity.isEmpty() && is_component_type(type);
  ExplorerView* ex = my_explorer.get();
  if (component) {
    hub->select_entity_outline(entity_id);
  } else {
    const QStringList members = gm ? gm->get_entity_member_ids(entity_id) : QStringList();
    if (members.isEmpty()) {
      hub->clear_selection();
      if (ex) ex->select_entity(entity_id);
    } else {
      // The row stays as it was clicked: the hub is not to re-select rows
      // for the model's blocks.
      hub->select_block_ids(members, false);
    }
  }
  if (ex && !ex->came_from_explorer_click()) ex->focus_object(entity_id, false);
  if (!entity.isEmpty() && !component) _last_selected_entity_id = entity_id;

  PropertiesView* panel = properties_panel.get();
  if (!panel) return;
  if (show_component_page(*panel, entity_id, entity)) {
    if (type == QLatin1String("Light")) _show_light_gizmo(entity_id, entity);
    return;
  }
  const QString name = entity.value(QStringLiteral("Name")).toString();
  const QString parent = entity.value(QStringLiteral("ParentId")).toString();
  QString parent_label = parent.isEmpty() || !gm ? QString() : gm->get_object_name(parent);
  if (component) {
    if (parent_label.isEmpty()) parent_label = parent;
    panel->show_entity_props(entity_id, name.isEmpty() ? type : name, parent_label);
  } else {
    panel->show_entity_props(entity_id, name.isEmpty() ? QStringLiteral("Model") : name, parent_label);
  }
}

QString EditorUIBuilder::_selected_target_for_light() {
  if (Connector* hub = _ensure_connector()) {
    const QString id = hub->get_selected_id();
    if (!id.isEmpty()) return id;
  }
  // A container removed since it was selected parents nothing.
  GameMain* gm = _get_game_main();
  if (!_last_selected_entity_id.isEmpty() && !(gm && gm->_is_entity_id(_last_selected_entity_id))) {
    _last_selected_entity_id.clear();
  }
  return _last_selected_entity_id;
}

void EditorUIBuilder::_on_multi_selected(const QStringList& raw_ids) {
  print(QStringLiteral("🎯 Multi-selected: ") + raw_ids.join(QStringLiteral(", ")));
  GameMain* gm = _get_game_main();
  QStringList ids;
  bool had_entity = false;
  for (const QString& id : raw_ids) {
    if (explorer_id::is_entity(id)) {
      had_entity = true;
      if (gm) ids << gm->get_entity_member_ids(explorer_id::plain(id));
    } else {
      ids << id;
    }
  }
  if (Connector* hub = _ensure_connector()) hub->set_multi_selection(ids);
  // The hub shows the member blocks' rows; the rows picked stay picked.
  ExplorerView* ex = my_explorer.get();
  if (ex && had_entity) ex->select_ids(raw_ids);
  if (PropertiesView* panel = properties_panel.get()) panel->_set_multi_mode(ids);
}

void EditorUIBuilder::_on_lighting_selected() {
  _hide_light_gizmo();
  Connector* hub = _ensure_connector();
  if (PropertiesView* panel = properties_panel.get()) panel->show_lighting_props(hub ? hub->get_time_of_day() : 12.0);
}

// --- removing from the tree

void EditorUIBuilder::_on_entity_remove(const QString& entity_id) {
  if (view_only.refuses()) return;
  _hide_light_gizmo();
  if (edits) edits->delete_model(entity_id);
}

// --- renames and drops

namespace {

// The row of a refused rename already shows the new name: the world's comes back.
void put_row_back(EditorUIBuilder& b, const QString& id) {
  EditChange change;
  change.changed = {id};
  change.add_field(BlockRecord::Name);
  b._explorer_follow_edit(change);
}

}  // namespace

void EditorUIBuilder::_on_block_rename_inline(const QString& block_id, const QString& new_name) {
  if (view_only.refuses()) {
    put_row_back(*this, block_id);
    return;
  }
  if (!edits || !edits->rename({EditTarget::Block, block_id}, new_name)) return;
  // The page of the block shown keeps its name field in step.
  Connector* hub = _ensure_connector();
  PropertiesView* panel = properties_panel.get();
  if (hub && panel && hub->get_selected_id() == block_id) panel->refresh_current();
}

void EditorUIBuilder::_on_script_rename_inline(const QString& script_id, const QString& new_name) {
  if (view_only.refuses()) {
    put_row_back(*this, script_id);
    return;
  }
  if (edits) edits->rename({EditTarget::Script, script_id}, new_name);
}

void EditorUIBuilder::_on_entity_rename_inline(const QString& entity_id, const QString& new_name) {
  if (view_only.refuses()) {
    put_row_back(*this, entity_id);
    return;
  }
  if (edits) edits->rename({EditTarget::Entity, entity_id}, new_name);
}

void EditorUIBuilder::_on_reparent(const QStringList& ids, const QString& parent_id) {
  if (view_only.refuses() || !edits || ids.isEmpty()) return;
  QList<EditTarget> targets;
  for (const QString& id : ids) {
    const EditTarget::Kind kind = explorer_id::is_script(id)   ? EditTarget::Script
                                  : explorer_id::is_entity(id) ? EditTarget::Entity
                                                               : EditTarget::Block;
    targets.append({kind, kind == EditTarget::Block ? id : explorer_id::plain(id)});
  }
  const int moved = edits->reparent(targets, parent_id);
  print(QStringLiteral("📂 Reparent: %1 of %2 object(s) to '%3'").arg(moved).arg(ids.size()).arg(parent_id));
}

// --- the curve maker

void EditorUIBuilder::_open_curve_maker() {
  if (view_only.refuses()) return;
  auto* panel = qobject_cast<QWidget*>(curve_maker.object());
  if (panel && panel->isVisible()) {
    _close_curve_maker();
    return;
  }
  _ensure_curve_maker();
}

CurveMakerDelegate* EditorUIBuilder::_ensure_curve_maker() {
  CurveMakerDelegate* d = curve_maker_mount::ensure(this);
  if (d) d->open_panel();
  return d;
}
