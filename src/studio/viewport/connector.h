#pragma once

#include "editor_model/game_main.h"
#include "engine/physics/static_body.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/material.h"
#include "engine/scene/node3d.h"
#include "engine/scene/world_environment.h"
#include "studio/edit/edits.h"
#include "studio/viewport/explorer_view.h"
#include "studio/viewport/gizmo_tool.h"
#include "studio/viewport/outline_drawer.h"
#include "world/day_cycle_target.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <memory>
#include <optional>
#include <type_traits>

class FileInteractions;
class ProjectManager;

namespace engine {
class Camera3D;
}  // namespace engine

// The root of the Studio's world scene: the hub between the editor's
// interface and the world model. It owns what lives in the edited world (the
// invisible ground, the sun, the environment, the world model and its
// blocks), loads the project into the world model before the model's own
// handler sees it, and falls back to the shipped default world when the
// start leaves the world empty. It lights the world for the hour of day and
// routes the world scene's input to the gizmo tool that is on.
//
// Its operations are grouped by concern: connector.cpp (entering the tree,
// modules, project loading), connector_tools.cpp, connector_explorer.cpp,
// connector_selection.cpp, connector_sky.cpp, connector_mouse.cpp,
// connector_forwarding.cpp, connector_undo.cpp (the tools' undo bracket),
// connector_block_commands.cpp, connector_clipboard.cpp, connector_spawn.cpp
// (new blocks under the mouse) and connector_scene_records.cpp.
class Connector : public engine::Node3D, public DayCycleTarget {
  Q_OBJECT
public:
  using BlockList = QList<GameMain::BlockRef>;

  static constexpr const char* NODE_NAME = "Connector";
  static constexpr const char* PENDING_PROJECT_DATA = "pending_project_data";
  static constexpr const char* LOADED_BY_CONNECTOR = "_loaded_by_connector";
  static constexpr const char* DEFAULT_WORLD_FILE = "default_world.json";
  static constexpr uint32_t WORLD_LAYER = 1;
  static constexpr const char* SUN_NODE = "Sun";
  static constexpr const char* GROUND_NODE = "Ground";
  static constexpr const char* ENVIRONMENT_NODE = "WorldEnvironment";
  static constexpr double DEFAULT_TIME_OF_DAY = 15.0;
  // The environment is rebuilt only once the night blend moved this far.
  static constexpr double ENV_REBUILD_STEP = 0.01;
  // The sky record that stands for the atmosphere's own sky (exact texts).
  static constexpr const char* DEFAULT_SKY_TOP = "#4A90D9";
  static constexpr const char* DEFAULT_SKY_HORIZON = "#87CEEB";

  Connector();
  ~Connector() override;

  // Project or world file named on the command line, and its highlight file.
  QString json_path;
  QString highlight_path;
  QPointer<engine::Camera3D> _camera;
  QPointer<ProjectManager> project_manager;
  QPointer<FileInteractions> file_io;
  QPointer<GameMain> game_main;
  // The gizmo tools and the outline drawer; each stays empty until its class
  // exists (see _make_move_tool and its neighbours).
  QPointer<GizmoTool> move_tool;
  QPointer<GizmoTool> resize_tool;
  QPointer<GizmoTool> rotate_tool;
  QPointer<OutlineDrawer> selection;
  // The first outline node, as the outline drawer reports it.
  QPointer<engine::Node3D> outline_mesh;
  // Hour of day the sun and sky show, always within 0..24.
  double time_of_day = DEFAULT_TIME_OF_DAY;
  // Night blend of the last environment rebuild (-1 before the first).
  double _env_night_t = -1.0;
  bool _explorer_update_queued = false;
  // The last mouse point inside the 3D view, in view pixels, and the last
  // window point the per-frame update saw; empty until there is one.
  std::optional<QPointF> _last_viewport_mouse;
  std::optional<QPointF> _last_hover_window_pos;
  // The shipped world that fills an empty start (a resource name).
  QString default_world_file = QString::fromLatin1(DEFAULT_WORLD_FILE);

  // --- wiring
  void setup_camera(engine::Camera3D* camera);
  GameMain* get_game_main() const { return game_main.data(); }
  // The live block list: the world model's own list itself, so whatever the
  // model adds or removes is seen here at once (empty without a model).
  const BlockList& get_blocks() const;
  // Called after the world model's list was replaced (an undo restore); the
  // hub keeps no list of its own, so there is nothing to copy.
  void set_blocks(const BlockList& list);
  // Keeps the explorer (any QObject implementing ExplorerView; forgotten when
  // it is destroyed) and fills it when the world already holds blocks.
  template <class T> void set_explorer(T* explorer) {
    static_assert(std::is_base_of_v<QObject, T> && std::is_base_of_v<ExplorerView, T>,
                  "an explorer is a QObject implementing ExplorerView");
    _set_explorer(explorer, explorer);
  }
  ExplorerView* explorer() const { return _explorer_owner ? _explorer : nullptr; }
  void set_outline_mesh(engine::Node3D* outline) { outline_mesh = outline; }

  // --- tools (connector_tools.cpp)
  GizmoTool* get_move_tool() const { return move_tool.data(); }
  GizmoTool* get_resize_tool() const { return resize_tool.data(); }
  GizmoTool* get_rotate_tool() const { return rotate_tool.data(); }
  OutlineDrawer* get_selection() const { return selection.data(); }
  void set_move_active(bool on);
  void set_resize_active(bool on);
  void set_rotate_active(bool on);
  // "select", "none", "move", "resize" or "rotate"; any other name leaves
  // every tool off.
  void activate_only_tool(const QString& tool_name);
  void set_grid_snap(bool enabled, double step_cm);
  void set_grid_snap_meters(bool enabled, double step_m);
  void set_rotate_snap(double degrees, bool enabled = true);
  // The move arrows, resize handles and rotate rings.
  void remove_tool_handles();

  // --- selection (connector_selection.cpp)
  // The edits door: the Studio hands in its own; until then the hub keeps
  // one over its world model, whose steps take the hub's undo bracket below
  // (the tools' drags still make one step each). The hub draws the door's
  // selection and refreshes the explorer when an edit adds or removes blocks.
  Edits& edits() { return _shared_edits ? *_shared_edits : *_own_edits; }
  const Edits& edits() const { return _shared_edits ? *_shared_edits : *_own_edits; }
  // The given door takes over the selection and clipboard the hub held.
  void use_edits(Edits* shared);
  // What is selected lives in the door (edits().selection()): the primary id
  // ("" for none), the ids of the last multi-selecting call (ids naming no
  // block stay, unoutlined) and the whole-model switch.
  QString get_selected_id() const { return edits().selection().primary; }
  // Only the field: no outline, explorer or handle change.
  void set_selected_id(const QString& id) { edits().selection().set_primary(id); }
  void set_select_mode(bool whole_model) { edits().selection().whole_model = whole_model; }
  // Whether the whole model of the id ("" = the selected id) is selected.
  bool is_whole_model_selection(const QString& id = QString());
  void select_block(const QString& block_id, bool keep_multi = true);
  // Several blocks as one group; the outline starts as their world-axis box.
  void select_block_ids(const QStringList& ids, bool sync_explorer = true);
  // Several blocks, outlined in their model's frame, mirrored to the explorer.
  void set_multi_selection(const QStringList& ids);
  // The list itself, not a copy.
  QStringList& get_multi_selection() { return edits().selection().ids; }
  // Outline only, for an explorer click; a request that no longer matches
  // the selection is dropped.
  void highlight_blocks(const QStringList& ids);
  void clear_selection();
  engine::MeshNode* get_selected_block() const;
  // Outlines a component's editor box (or its parent block); false when
  // there is neither.
  bool select_entity_outline(const QString& entity_id);
  // The outline for a component node: its own box when it has one, else
  // its parent block's frame.
  bool _outline_component(const QString& entity_id, engine::Node3D* node, const std::optional<OutlineFrame>& box);
  // Rebuilds the handles of the tool that is on for the current selection.
  void refresh_tool_handles();
  // Rebuilds the handles of the tool that is on around one id (a block, or
  // a model through its member blocks).
  void _refresh_tool_handles(const QString& id);
  // Selects the block owning a collider (or its whole model); handles are
  // ignored and no block clears the selection.
  void select_block_by_collider(engine::Node* collider);
  // The explorer rows for the ids (unchanged outside whole-model mode).
  QStringList _explorer_ids_for(const QStringList& ids) const;
  bool _ids_without_parents(const QStringList& ids, const QVariantList& entities) const;
  // The block whose rotation orients the outline of these ids: the primary
  // part of the first id's root model; null when there is none.
  engine::MeshNode* _frame_reference(const QStringList& ids) const;

  // --- undo bracket of the hub's own edits door (connector_undo.cpp)
  // Opens a step under the label; false when none is open afterwards (no
  // world model, a restore running, an empty world).
  bool _push_undo(const QString& label = QString());
  void _commit_undo();
  // Text labels and decals on the block follow its new size.
  void refresh_components_for_block(engine::MeshNode* block);

  // --- block commands (connector_block_commands.cpp)
  void remove_block(const QString& id);
  engine::MeshNode* duplicate_block(const QString& id, bool at_original = false,
                                    const engine::vec3& offset = engine::vec3(1.0f, 0.0f, 1.0f), bool select_new = true,
                                    bool refresh_explorer = true);
  void rename_block(const QString& id, const QString& new_name);

  // --- block clipboard (connector_clipboard.cpp): the door's, without
  // undo steps of its own (the caller's bracket holds them).
  void copy_block_params(const QString& id);
  void copy_blocks_params(const QStringList& ids);
  bool has_block_clipboard() const { return !edits().clipboard().empty(); }
  void cut_block(const QString& id);
  void cut_blocks(const QStringList& ids);
  // With a target the group lands centred over it, its lowest bottom at the
  // target's height; the first new block, or null.
  engine::MeshNode* paste_block_from_clipboard(const std::optional<engine::vec3>& target = std::nullopt);

  // --- new blocks under the mouse (connector_spawn.cpp)
  static constexpr float SPAWN_RAY_LENGTH = 100000.0f;
  static constexpr float SPAWN_GRID = 0.5f;
  static constexpr float SPAWN_AHEAD = 4.0f;
  static constexpr float SPAWN_DOWN_FROM = 10.0f;
  static constexpr float SPAWN_DOWN_LENGTH = 2000.0f;
  static constexpr float SPAWN_HALF_HEIGHT = 0.5f;
  // A fixed view point for the next spawn ray (view pixels), or none.
  std::optional<QPointF> _spawn_screen_point;
  // The new block, selected; null when none was made.
  engine::MeshNode* add_block(const QString& shape = QStringLiteral("Cube"), const QString& parent_id = QString());
  // Under the last point the mouse hovered in the view, its bottom on what
  // lies there (bottom_offset: pivot to bottom).
  engine::vec3 get_model_spawn_position(double bottom_offset);
  void set_spawn_screen_point(const QPointF& point) { _spawn_screen_point = point; }
  void clear_spawn_screen_point() { _spawn_screen_point.reset(); }
  // Where a block of the shape stands under the spawn point or the mouse;
  // half_override (0 or more) replaces the shape's half height.
  engine::vec3 _spawn_position(const QString& shape, double half_override = -1.0);
  // The container's pixels in view pixels, kept within one view size around the view.
  static engine::vec2 _spawn_view_point(const engine::vec2& container_point, const engine::vec2& container_size,
                                        const engine::vec2& view_size);
  // To the nearest half metre; halfway goes up.
  static float _round_to_spawn_grid(float v);

  // --- fallback records for saving (connector_scene_records.cpp): the
  // hub's direct block-node children, read from the nodes alone.
  QVariantList collect_blocks_from_scene() const;

  // --- explorer (connector_explorer.cpp)
  void _update_explorer();
  // One full refresh at the end of the frame, however often it is asked for.
  void _queue_explorer_update();

  // --- sun, sky and time of day (connector_sky.cpp)
  // Stores the hour in the project's lighting too.
  void set_time_of_day(double hour) override;
  // Shows the hour without writing the project (the day cycle's way).
  void apply_time_silent(double hour) override;
  bool offers_apply_time_silent() const override { return true; }
  bool offers_set_time_of_day() const override { return true; }
  double get_time_of_day() const { return time_of_day; }
  void _apply_sky(const QVariantMap& sky);
  // The sky colours when the sky is the engine's procedural one, else {}.
  QVariantMap collect_sky_data() const;
  void _apply_time_of_day_to_sun();
  void _refresh_environment();

  // --- forwarding to the world model's component operations
  // (connector_forwarding.cpp): false while the model does not offer them.
  bool sound_play(const QString& entity_id);
  bool sound_preview(const QString& entity_id);
  bool sound_stop(const QString& entity_id);

  // --- project loading
  void _on_project_loaded(const QVariantMap& data);
  void _on_project_saved(const QVariantMap& data);
  // Once the world model exists: tools, outline drawer and model (the tools
  // and the outline drawer come with the selection work).
  void _init_modules();
  // End of the first frame: the project or command-line file, else the
  // shipped default world.
  void _deferred_load_blocks();
  // False when the shipped world is missing or unreadable.
  bool _load_default_world();

  engine::StaticBody* ground() const { return _ground.data(); }
  // The child named "Sun", if any.
  engine::DirectionalLight* sun() const;
  engine::WorldEnvironment* environment_node() const { return _environment.data(); }

  void enter_tree() override;
  // Routes the event to the first tool that is on (resize, move, rotate).
  void input(engine::InputEvent& event) override;
  // The mouse point cache (connector_mouse.cpp): the cursor each frame.
  void process(double delta) override;
  // One sighting of the mouse at a point of the view's window, in its pixels.
  void _note_window_mouse(const QPointF& window_pos);
  // Where the cursor is now, in view pixels, inside the view or not; none
  // while the view is not on screen.
  std::optional<QPointF> viewport_mouse_position();

private:
  // The live block nodes of the ids, in the ids' order, unknown ids skipped.
  QList<engine::MeshNode*> _block_nodes(const QStringList& ids) const;
  // Handles of the tool that is on around a box anchored on a block.
  void _place_handles(const engine::vec3& center, const engine::vec3& half, engine::MeshNode* anchor,
                      bool single_block);
  void _find_project_manager();
  void _read_command_line();
  void _create_ground();
  void _create_sun_and_environment();
  void _set_explorer(QObject* owner, ExplorerView* view);
  // The module slots, in creation order; null while the class is missing.
  // What each tool asks back of the hub.
  std::unique_ptr<GizmoToolHost> _make_tool_host();
  GizmoTool* _make_move_tool();
  GizmoTool* _make_resize_tool();
  GizmoTool* _make_rotate_tool();
  OutlineDrawer* _make_selection();
  engine::WorldEnvironment* _find_environment() const;
  // Lays a sky record's colours over a sky shader material.
  static void _lay_sky_colors(const engine::MaterialPtr& material, const QVariantMap& sky);
  static bool _is_default_sky(const QVariantMap& sky);
  // The open project's sky record ({} without a project store).
  QVariantMap _project_sky() const;
  // The on-screen widget that shows the camera's view, searched once and
  // then kept while it lives.
  QWidget* _view_container();

  void _on_select_requested(const QStringList& ids, bool as_group);
  void _on_edit(const EditChange& change);
  std::unique_ptr<Edits> _own_edits;
  bool _own_step_open = false;
  QPointer<Edits> _shared_edits;
  QPointer<engine::StaticBody> _ground;
  QPointer<engine::WorldEnvironment> _environment;
  QPointer<QObject> _explorer_owner;
  ExplorerView* _explorer = nullptr;
  QPointer<QWidget> _view_container_cache;
  bool _entered_once = false;
};
