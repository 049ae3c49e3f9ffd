#pragma once

// What the Studio's model, selection and clipboard commands use of the Studio
// above them: its root controller, the world-scene hub, the explorer and the
// properties panel. The Studio implements them; every default means "not
// offered", and each is looked up again at every use.

#include "engine/math/math.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

namespace engine {
class Camera3D;
class MeshNode;
class Node;
class World3D;
}  // namespace engine
class EditorModelOps;
class GameMain;

// One selected explorer row: "block", "entity" or "script", and its id.
struct ExplorerTarget {
  QString type;
  QString id;
};

class CommandExplorer {
public:
  virtual ~CommandExplorer() = default;
  // In row order; rows without an id left out.
  virtual QList<ExplorerTarget> selected_delete_targets() const { return {}; }
  // Selects and shows the row of the id; false when there is none.
  virtual bool focus_object(const QString&) { return false; }
};

class CommandPropertiesPanel {
public:
  virtual ~CommandPropertiesPanel() = default;
  virtual void _set_multi_mode(const QStringList&) {}
  virtual void refresh_current() {}
  // Sets a field ("C0", "C1") of the Weld it shows; false when not offered.
  virtual bool apply_weld_pick(const QString&, const QString&) { return false; }
};

class CommandHub {
public:
  virtual ~CommandHub() = default;
  virtual GameMain* game_main() { return nullptr; }
  virtual QString get_selected_id() { return {}; }
  // Block ids in selection order; empty unless several are selected.
  virtual QStringList get_multi_selection() { return {}; }
  virtual bool select_whole_model() const { return true; }
  virtual bool is_whole_model_selection(const QString&) { return false; }
  virtual engine::MeshNode* duplicate_block(const QString&, bool /*at_original*/, const engine::vec3& /*offset*/,
                                            bool /*select_new*/, bool /*refresh_explorer*/) {
    return nullptr;
  }
  virtual void remove_block(const QString&) {}
  virtual void clear_selection() {}
  // False when the hub cannot take a multi-selection.
  virtual bool set_multi_selection(const QStringList&) { return false; }
  virtual void refresh_tool_handles() {}
  virtual engine::World3D* get_world_3d() { return nullptr; }
};

// The pick that runs, as the root routes the next chosen object; "" when none.
struct PickState {
  QString parent_for;
  QString primary_for;
  QString weld_for;
  QString weld_field;
  bool operator==(const PickState&) const = default;
};

class CommandRoot {
public:
  virtual ~CommandRoot() = default;
  virtual CommandHub* _ensure_connector() { return nullptr; }
  virtual GameMain* _get_game_main() {
    CommandHub* hub = _ensure_connector();
    return hub ? hub->game_main() : nullptr;
  }
  virtual CommandExplorer* my_explorer() { return nullptr; }
  virtual engine::Camera3D* camera_ref() { return nullptr; }
  virtual CommandPropertiesPanel* properties_panel() { return nullptr; }
  virtual EditorModelOps* model_ops() { return nullptr; }

  // Selects an entity as a click would.
  virtual void _on_entity_selected(const QString&) {}
  virtual void _push_undo(const QString&) {}
  virtual void _finish_undo() {}
  // Explorer-style ids ("E:" before entities) of what grouping takes.
  virtual QStringList _selected_group_block_ids() { return {}; }

  // --- the mouse and the 3D view, in window coordinates
  virtual bool _is_over_viewport() { return false; }
  virtual std::optional<engine::vec2> _mouse_window_pos() { return std::nullopt; }
  // The panel that holds the 3D view; none when the layout has none.
  virtual std::optional<QRectF> viewport_panel_rect() { return std::nullopt; }
  virtual engine::vec2 _viewport_mouse_pos(const engine::vec2& window_pos) { return window_pos; }
  // The nearest block node (a mesh node with an "id" tag) among the node and
  // its ancestors, at most 20 levels.
  virtual engine::MeshNode* _find_block_in_parent_chain(engine::Node* node);

  // The running pick, mirrored for the root's routing of the next choice.
  virtual void _mirror_picks(const PickState&) {}
};
