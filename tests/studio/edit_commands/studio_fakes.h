/*
 * Answers the commands with values a test sets beforehand and records what they ask for, while
 * block edits and undo snapshots go to a real GameMain. FakeRoot hands out the hub, explorer,
 * panel and model ops through raw pointers that it does not own, so the test creates them and
 * keeps them alive. The undo methods read hub->gm without a check, so both must be set before a
 * command opens a step. Selection state is plain data on FakeHub and changes only through its own
 * methods or the test.
 */
#pragma once

// Small stand-ins for the Studio around the model and clipboard commands:
// a hub over the real world model, an explorer selection, a properties panel
// and a root that wires them and opens undo steps through UndoHistory.

#include "studio/edit/editor_clipboard_ops.h"
#include "studio/edit/editor_model_ops.h"
#include "editor_model/game_main.h"
#include "editor_model/undo_history.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/world3d.h"

#include <QSet>

struct FakeExplorer : CommandExplorer {
  QList<ExplorerTarget> rows;
  QStringList focused;
  QList<ExplorerTarget> selected_delete_targets() const override { return rows; }
  bool focus_object(const QString& id) override {
    focused << id;
    return true;
  }
};

struct FakePanel : CommandPropertiesPanel {
  QStringList multi;
  int refreshes = 0;
  bool offers_weld = false;
  QStringList weld_picks;
  void _set_multi_mode(const QStringList& ids) override { multi = ids; }
  void refresh_current() override { ++refreshes; }
  bool apply_weld_pick(const QString& field, const QString& id) override {
    // The pick is recorded only when it is accepted, so an empty weld_picks shows that none was
    // taken. Field "a" with id "b1" is stored as "a=b1".
    if (offers_weld) weld_picks << field + "=" + id;
    return offers_weld;
  }
};

struct FakeHub : CommandHub {
  GameMain* gm = nullptr;
  engine::World3D* world = nullptr;
  FakeExplorer* explorer = nullptr;
  QString selected;
  QStringList multi;
  bool whole = true;

  GameMain* game_main() override { return gm; }
  QString get_selected_id() override { return selected; }
  QStringList get_multi_selection() override { return multi; }
  bool select_whole_model() const override { return whole; }
  // The explorer's single entity row, or all blocks of a model multi-selected.
  bool is_whole_model_selection(const QString& id) override {
    const QString target = id.isEmpty() ? selected : id;
    // An entity id stands for itself; another id is looked up through its root entity. An empty
    // result means there is no model to compare with.
    const QString model = gm->_is_entity_id(target) ? target : gm->get_root_entity_id(target);
    if (model.isEmpty()) return false;
    if (explorer && explorer->rows.size() == 1 && explorer->rows.first().type == "entity" && explorer->rows.first().id == model)
      return true;
    // The sets ignore order, and the size check rejects duplicates: members b1 b2 against multi b1
    // b2 b2 are equal as sets but 2 is not 3. A model with a single member counts as whole only
    // through its explorer row above.
    const QStringList members = gm->get_entity_member_ids(model);
    return members.size() > 1 && QSet<QString>(members.begin(), members.end()) == QSet<QString>(multi.begin(), multi.end()) &&
           members.size() == multi.size();
  }
  engine::MeshNode* duplicate_block(const QString& id, bool at_original, const engine::vec3& offset, bool select_new,
                                    bool) override {
    engine::MeshNode* made = gm->duplicate_block(gm->get_block_by_id(id), at_original, offset);
    // Only the single selection moves to the copy; multi keeps its old ids.
    if (made && select_new) selected = made->get_meta("id").toString();
    return made;
  }
  void remove_block(const QString& id) override { gm->remove_block_by_id(id); }
  void clear_selection() override {
    selected.clear();
    multi.clear();
  }
  bool set_multi_selection(const QStringList& ids) override {
    multi = ids;
    // value(0) gives an empty string for an empty list, so selecting nothing also clears the
    // single id.
    selected = ids.value(0);
    return true;
  }
  engine::World3D* get_world_3d() override { return world; }
};

struct FakeRoot : CommandRoot {
  FakeHub* hub = nullptr;
  FakeExplorer* explorer = nullptr;
  FakePanel* panel = nullptr;
  EditorModelOps* ops = nullptr;
  engine::Camera3D* camera = nullptr;
  QStringList group_ids;
  QStringList selected_entities;
  PickState mirror;
  std::optional<engine::vec2> mouse;
  bool over_view = false;
  std::optional<QRectF> panel_rect;

  CommandHub* _ensure_connector() override { return hub; }
  CommandExplorer* my_explorer() override { return explorer; }
  engine::Camera3D* camera_ref() override { return camera; }
  CommandPropertiesPanel* properties_panel() override { return panel; }
  EditorModelOps* model_ops() override { return ops; }
  void _on_entity_selected(const QString& id) override { selected_entities << id; }
  QStringList undo_labels;
  void _push_undo(const QString& label) override {
    undo_labels << label;
    // The snapshot is the state before the edit, so this must run before the command changes the
    // world and _finish_undo after it.
    UndoHistory::begin(label, hub->gm->get_world_snapshot());
  }
  void _finish_undo() override { UndoHistory::end(hub->gm->get_world_snapshot()); }
  QStringList _selected_group_block_ids() override { return group_ids; }
  bool _is_over_viewport() override { return over_view; }
  std::optional<engine::vec2> _mouse_window_pos() override { return mouse; }
  std::optional<QRectF> viewport_panel_rect() override { return panel_rect; }
  void _mirror_picks(const PickState& p) override { mirror = p; }
};
