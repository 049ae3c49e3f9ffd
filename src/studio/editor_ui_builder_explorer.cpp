// Explorer wiring: the tree refreshed from the world model, and what its
// selection, rename and drop requests do. The object commands of its menu
// are not built yet: they do nothing and give empty results.

#include "studio/editor_ui_builder.h"

#include "editor_model/game_main.h"
#include "engine/core/console.h"
#include "studio/panels/explorer_index.h"
#include "studio/panels/explorer_records.h"
#include "studio/viewport/connector.h"

#include <QPointer>

using engine::print;

namespace {

QVariantList script_list(GameMain* gm) {
  QVariantList out;
  if (!gm) return out;
  for (const QVariantMap& s : gm->get_scripts()) out.append(s);
  return out;
}

// The page of a light or component, by its type; false for the other types
// (a TouchDetector shows its Object section alone).
bool show_component_page(PropertiesView& panel, const QString& id, const QVariantMap& entity) {
  const QString type = entity.value(QStringLiteral("Type")).toString();
  if (type == QLatin1String("Light")) panel.show_light_props(id, entity);
  else if (type == QLatin1String("Sound")) panel.show_sound_props(id, entity);
  else if (type == QLatin1String("TextLabel")) panel.show_text_props(id, entity);
  else if (type == QLatin1String("ClickDetector")) panel.show_click_props(id, entity);
  else if (type == QLatin1String("Decal")) panel.show_decal_props(id, entity);
  else if (type == QLatin1String("PhysicsMove")) panel.show_physicsmove_props(id, entity);
  else if (type == QLatin1String("Weld")) panel.show_weld_props(id, entity);
  else if (type == QLatin1String("Value")) panel.show_value_props(id, entity);
  else return false;
  return true;
}

}  // namespace

// --- refreshing the tree

void EditorUIBuilder::_refresh_after_world_change(const QString& focus_id, bool chunked) {
  ExplorerView* ex = my_explorer.get();
  GameMain* gm = _get_game_main();
  if (!ex || !gm) return;
  Connector* hub = _ensure_connector();
  const ExplorerView::BlockList blocks = hub ? hub->get_blocks() : ExplorerView::BlockList();
  QPointer<EditorUIBuilder> self(this);
  auto focus = [self, focus_id] {
    if (!self || focus_id.isEmpty()) return;
    GameMain* model = self->_get_game_main();
    if (!model || !model->_is_entity_id(focus_id)) return;
    self->_on_entity_selected(focus_id);
    if (ExplorerView* view = self->my_explorer.get()) view->focus_object(focus_id);
  };
  if (chunked && ex->offers("update_all_chunked")) {
    ex->update_all_chunked(gm->get_entities(), script_list(gm), blocks, focus);
  } else {
    ex->update_all(gm->get_entities(), script_list(gm), blocks);
    focus();
  }
}

void EditorUIBuilder::_refresh_entities_in_explorer() {
  ExplorerView* ex = my_explorer.get();
  GameMain* gm = _get_game_main();
  if (ex && gm) ex->update_entities(gm->get_entities());
}

void EditorUIBuilder::_refresh_scripts_in_explorer() {
  ExplorerView* ex = my_explorer.get();
  GameMain* gm = _get_game_main();
  if (ex && gm) ex->update_scripts(script_list(gm));
}

void EditorUIBuilder::_update_explorer_blocks() {
  ExplorerView* ex = my_explorer.get();
  Connector* hub = _ensure_connector();
  if (ex && hub) ex->update_blocks(hub->get_blocks());
}

// --- selection from the tree

namespace {

bool pick_pending(const EditorUIBuilder& b) {
  return !b._picking_parent_for.isEmpty() || !b._picking_primary_for.isEmpty() || !b._picking_weld_for.isEmpty();
}

}  // namespace

void EditorUIBuilder::_on_block_selected(const QString& block_id) {
  if (pick_pending(*this)) {
    _handle_pick_target(block_id);
    return;
  }
  Connector* hub = _ensure_connector();
  if (!hub) return;
  hub->select_block(block_id, false);
  if (PropertiesView* panel = properties_panel.get()) panel->show_block_props(hub->get_selected_block());
}

void EditorUIBuilder::_on_entity_selected(const QString& entity_id) {
  if (pick_pending(*this)) {
    _handle_pick_target(entity_id);
    return;
  }
  GameMain* gm = _get_game_main();
  if (!gm) return;
  const QVariantMap entity = gm->get_entity(entity_id);
  if (entity.isEmpty()) return;
  const QString type = entity.value(QStringLiteral("Type")).toString();
  const QString name = entity.value(QStringLiteral("Name")).toString();
  const QString parent = entity.value(QStringLiteral("ParentId")).toString();
  if (Connector* hub = _ensure_connector()) {
    if (is_component_type(type)) {
      hub->select_entity_outline(entity_id);
    } else {
      // The row stays as it was clicked: the hub is not to re-select rows
      // for the model's blocks.
      const QStringList members = gm->get_entity_member_ids(entity_id);
      if (members.isEmpty()) {
        hub->clear_selection();
        if (ExplorerView* ex = my_explorer.get()) ex->select_entity(entity_id);
      } else {
        hub->select_block_ids(members, false);
      }
    }
  }
  PropertiesView* panel = properties_panel.get();
  if (!panel) return;
  if (show_component_page(*panel, entity_id, entity)) return;
  if (type == QLatin1String("TouchDetector")) {
    const QString parent_name = gm->get_entity(parent).value(QStringLiteral("Name")).toString();
    panel->show_entity_props(entity_id, name.isEmpty() ? type : name, parent_name.isEmpty() ? parent : parent_name);
  } else if (!is_component_type(type)) {
    panel->show_entity_props(entity_id, name.isEmpty() ? QStringLiteral("Model") : name, gm->get_object_name(parent));
  }
}

void EditorUIBuilder::_on_multi_selected(const QStringList& raw_ids) {
  GameMain* gm = _get_game_main();
  Connector* hub = _ensure_connector();
  if (!gm || !hub) return;
  QStringList ids;
  QSet<QString> seen;
  auto add = [&](const QString& id) {
    if (id.isEmpty() || seen.contains(id)) return;
    seen.insert(id);
    ids << id;
  };
  for (const QString& id : raw_ids) {
    if (explorer_id::is_entity(id)) {
      for (const QString& m : gm->get_entity_member_ids(explorer_id::plain(id))) add(m);
    } else {
      add(id);
    }
  }
  hub->set_multi_selection(ids);
  // The hub shows whole models as their rows; the rows picked stay picked.
  if (ExplorerView* ex = my_explorer.get()) ex->select_ids(raw_ids);
  if (PropertiesView* panel = properties_panel.get()) panel->_set_multi_mode(ids);
}

void EditorUIBuilder::_on_lighting_selected() {
  Connector* hub = _ensure_connector();
  if (PropertiesView* panel = properties_panel.get()) panel->show_lighting_props(hub ? hub->get_time_of_day() : 12.0);
}

// --- renames and drops

void EditorUIBuilder::_on_block_rename_inline(const QString& block_id, const QString& new_name) {
  GameMain* gm = _get_game_main();
  engine::MeshNode* block = gm ? gm->get_block_by_id(block_id) : nullptr;
  if (!block) return;
  gm->rename_block(block, new_name);
  _update_explorer_blocks();
  // The page of the block shown keeps its name field in step.
  Connector* hub = _ensure_connector();
  PropertiesView* panel = properties_panel.get();
  if (hub && panel && hub->get_selected_id() == block_id) panel->refresh_current();
}

void EditorUIBuilder::_on_script_rename_inline(const QString& script_id, const QString& new_name) {
  GameMain* gm = _get_game_main();
  if (!gm || !gm->rename_script(script_id, new_name)) return;
  _refresh_scripts_in_explorer();
}

void EditorUIBuilder::_on_entity_rename_inline(const QString& entity_id, const QString& new_name) {
  GameMain* gm = _get_game_main();
  if (!gm || !gm->_is_entity_id(entity_id)) return;
  gm->rename_entity(entity_id, new_name);
  _refresh_entities_in_explorer();
}

void EditorUIBuilder::_on_reparent(const QStringList& ids, const QString& parent_id) {
  GameMain* gm = _get_game_main();
  if (!gm || ids.isEmpty()) return;
  _push_undo(QStringLiteral("reparent"));
  int moved = 0;
  for (const QString& id : ids) {
    bool ok = false;
    if (explorer_id::is_script(id)) {
      ok = gm->update_script(explorer_id::plain(id), {{QStringLiteral("ParentId"), parent_id}});
    } else if (explorer_id::is_entity(id)) {
      ok = gm->set_parent(explorer_id::plain(id), parent_id, QStringLiteral("entity"));
    } else {
      ok = gm->set_parent(id, parent_id, QStringLiteral("block"));
    }
    if (ok) ++moved;
  }
  _finish_undo();
  print(QStringLiteral("📂 Reparent: %1 of %2 object(s) to '%3'").arg(moved).arg(ids.size()).arg(parent_id));
  _refresh_after_world_change();
}

// --- not built yet

QString EditorUIBuilder::_selected_target_for_light() { return {}; }

QStringList EditorUIBuilder::_selected_group_block_ids() { return {}; }

void EditorUIBuilder::_on_entity_add(const QString&) {}

void EditorUIBuilder::_on_component_add(const QString&, const QString&) {}

void EditorUIBuilder::_on_entity_duplicate(const QString&) {}

void EditorUIBuilder::_on_entity_ungroup(const QString&) {}

void EditorUIBuilder::_on_script_new(const QString&) {}

void EditorUIBuilder::_on_script_copy(const QString&) {}

void EditorUIBuilder::_on_script_cut(const QString&) {}

void EditorUIBuilder::_on_script_paste(const QString&) {}

void EditorUIBuilder::_on_script_duplicate(const QString&) {}

void EditorUIBuilder::_delete_from_explorer() {}

void EditorUIBuilder::_on_add_element_selected(int) {}

void EditorUIBuilder::_open_curve_maker() {}

CurveMakerDelegate* EditorUIBuilder::_ensure_curve_maker() { return curve_maker.get(); }

ZolValue EditorUIBuilder::_get_block_for_script(const QString&) { return {}; }

ZolValue EditorUIBuilder::_get_selected_block_target() { return {}; }
