#pragma once

// The root of the game scene, the scene in which a world is played. Its scene
// (GameScene) supplies the world root "World", the "HUD" and the sun "Sun";
// the root adds the environment, the day cycle, the safety ground, the
// frame-rate label and the local player itself.
//
// Its work is spread over several units by concern:
//   game_root.cpp              start-up order, per-frame duties
//   game_root_world.cpp        where the world comes from, in which order
//   game_root_environment.cpp  sky, sun, time of day, safety ground
//   game_root_spawn.cpp        spawning and respawning the local player
//   game_root_presence.cpp     rich presence
//   game_root_overlays.cpp     the HUD, the chat service, the menu's hold on the player
//   game_root_bubbles.cpp      public chat lines in bubbles over their speakers
//   game_root_terms.cpp        the terms gate and its lock on the player
//   game_root_leave.cpp        the three ways out of the scene
//   game_root_net.cpp          hosting, joining, greeting and the message dispatch
//   game_root_net_world.cpp    the world sent to guests, received and reloaded
//   game_root_remote.cpp       the other players' nodes under the world root
//   game_root_scripts.cpp      starting the world's scripts, their log and errors
//   game_root_lights.cpp       the world's Light entities as light nodes
//   game_root_replication.cpp  player, block and entity state between host and guests
//   game_root_migration.cpp    a new host when the host leaves; kicks and bans
// and its script host (GameScriptHost) answers the world scripts' objects.

#include "client/chat_feed.h"
#include "client/client_session.h"
#include "client/roster_entry.h"
#include "engine/core/scene_tree.h"
#include "engine/math/color.h"
#include "engine/scene/world3d.h"
#include "game/game_services.h"
#include "game/hud_root.h"
#include "game/net_state.h"
#include "game/player.h"
#include "game/terms_gate.h"
#include "game/world_document.h"
#include "world/day_cycle_target.h"
#include "zollua/zollua_runtime.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

namespace engine {
class Camera3D;
class DirectionalLight;
class Light3D;
class MeshNode;
class Node3D;
class PhysicsWorld;
class Viewport3D;
class WorldEnvironment;
}  // namespace engine
class DayCycle;
class FpsLabel;
class GameScriptHost;
class Hud;
class QFileDialog;
class RemotePlayer;

class GameRoot : public engine::World3D, public LeavesToMenu, public DayCycleTarget, public HudRoot {
  Q_OBJECT
public:
  static constexpr const char* NODE_NAME = "GameRoot";
  static constexpr const char* WORLD_NODE = "World";
  static constexpr const char* SUN_NODE = "Sun";
  static constexpr const char* ENVIRONMENT_NODE = "WorldEnvironment";
  static constexpr const char* SAFETY_GROUND_NODE = "SafetyGround";
  static constexpr const char* DAY_CYCLE_NODE = "DayCycle";
  static constexpr double PRESENCE_INTERVAL = 5.0;
  // Below this elevation (degrees) the sun casts no shadow.
  static constexpr double SUN_SHADOW_MIN_ELEVATION = -8.0;
  // The safety ground: a box whose top face is the plane y = 0.
  static constexpr float SAFETY_GROUND_WIDTH = 400.0f;
  static constexpr float SAFETY_GROUND_HEIGHT = 40.0f;
  static constexpr unsigned SAFETY_GROUND_LAYER = 1;
  static constexpr const char* BROKEN_WORLD_NOTICE = "⚠️ This game's world file is broken — showing an empty world.";
  // A world of more blocks than this is built over frames, this many a
  // frame, with its progress in the window; a smaller one at once.
  static constexpr int BUILD_SLICE = 2000;

  explicit GameRoot(GameServices services = GameServices());
  ~GameRoot() override;

  // --- fields
  // The scene runs inside the player app (read once on entering the tree).
  bool client_mode = false;
  // The local player; replaced on every spawn (none until one is built).
  QPointer<Player> player;
  bool is_online = false;
  int my_net_id = 0;

  // --- collaborators (null when the scene has none)
  engine::Node3D* world_root() const;
  Hud* hud() const;
  engine::DirectionalLight* sun() const;
  engine::WorldEnvironment* environment_node() const;
  DayCycle* day_cycle() const;
  // The 3D view in the main window that shows this scene (none headless).
  void set_view(engine::Viewport3D* view);
  engine::Viewport3D* view() const;
  // The pointer capture of the game view, which the player's camera uses.
  engine::PointerCapture* pointer_capture() const { return _pointer; }
  FpsLabel* fps_label() const;

  // --- the world as loaded
  const QVariantList& world_entities() const { return _world_entities; }
  const QVariantList& world_scripts() const { return _world_scripts; }
  const QVariantMap& world_lighting() const { return _world_lighting; }
  const QVariantMap& local_appearance() const { return _local_appearance; }

  ChatFeed* chat_service() const { return _chat_service; }
  TermsGate* terms_gate() const { return _terms_gate; }

  // --- operations for the other parts of the game
  bool is_client_mode() const override { return client_mode; }
  LocalPlayer* local_player() const override;
  // While an overlay is open the player's input is off and the pointer free;
  // while the terms gate stands it stays off whatever the overlays say.
  void set_menu_open(bool open) override;
  bool is_menu_open() const { return _menu_open; }
  // The chat service's roster; empty without one.
  Roster roster() const override;
  // --- for the in-game menu
  std::optional<bool> camera_lock() const override;
  void set_camera_lock(bool enabled) override;
  ClientSession* client_session() const override { return _services.session; }
  void apply_presence_settings() override;
  WorldDayCycle* world_day_cycle() const override;
  int frames_per_second() const override;
  QString adapter_name() const override;
  // Poses the sun for the hour and blends the environment (the day cycle's target).
  bool offers_set_time_of_day() const override { return true; }
  void set_time_of_day(double hour) override;
  // A world's `lighting` record: its `time` sets the hour; anything else changes nothing.
  void apply_world_lighting(const QVariant& lighting);
  // Frees the current player at the end of the frame and spawns a new one.
  void request_respawn();
  // Rich presence now (also on every change of connection state).
  void refresh_presence();
  struct PresenceValues {
    QString title;
    QString mode;
    int players = -1;
  };
  PresenceValues presence_values() const;
  void refresh_local_appearance();
  // A chat line of the chat service: a "public" one shows in the bubble over
  // its speaker's avatar (the local player, else another player by nickname).
  void show_chat_bubble(const QString& from, const QString& text, const QString& kind);

  // --- leaving
  bool offers_world_load() const override { return _hosting(); }
  bool offers_offline() const override { return is_online; }
  void disconnect_to_offline() override;
  void leave_to_menu(bool clear_pending = true) override;
  void back_to_editor() override;

  void ready() override;
  void exit_tree() override;
  void process(double delta) override;
  // Scripts advance here only.
  void physics_process(double delta) override;

  // --- world scripts (game_root_scripts.cpp)
  // The one runtime of the scene; null until the first script start.
  ZolLuaRuntime* lua_runtime() const { return _lua_rt.get(); }
  // The world host the scripts' objects act on (lives as long as the scene).
  GameScriptHost& script_host() const { return *_script_host; }
  // Points the runtime's log and errors at the developer console again.
  void register_dev_console(ConsoleOverlay* console) override;
  // Queues the handler in every script whose parent is the id; nothing
  // without a runtime. Gives how many scripts take it.
  int emit_script_event(const QString& parent_id, const QString& handler, const std::vector<ZolValue>& args = {});
  // Console and developer console; errors also a HUD notice.
  void script_log(const QString& line);
  void script_error(const QString& line);

  // --- lights (game_root_lights.cpp)
  // The light node of a Light entity, or null.
  engine::Light3D* world_light(const QString& entity_id) const;
  // Makes or updates the light of one Light entity record.
  void sync_light(const QVariantMap& entity);

  // --- the network peer
  static constexpr double JOIN_TIMEOUT_SEC = 12.0;
  static constexpr double DIRECT_JOIN_TIMEOUT_SEC = 4.0;
  static constexpr double SNAPSHOT_TIMEOUT_SEC = 15.0;
  void host_game(int port) override;
  void join_game(const QString& address, int port) override;
  void open_world_dialog() override;
  // Plays a world file and, when hosting, sends it to every guest; false
  // (with a notice) for a file without blocks.
  bool load_world_file(const QString& path);
  const GameNet& net() const { return _net; }
  // The network transport handed in (null when none).
  NetworkManager* transport() const { return _services.transport; }
  GameNet& net() { return _net; }
  // The world as it stands now, for a guest.
  NetWorldSnapshot world_snapshot() const;
  // world_snapshot()'s compact JSON text, made without holding its block records.
  QByteArray world_text() const;
  void send_world_to(int peer_id, int protocol);
  // The open world-file dialog, or null.
  QFileDialog* world_dialog() const;
  // Remote players under the world root; find never gives one being freed.
  RemotePlayer* create_remote_player(int peer_id, const QString& nickname, const engine::vec3& position,
                                     const QVariantMap& appearance);
  RemotePlayer* find_remote_player(int peer_id) const;
  void remove_remote_player(int peer_id);
  void remove_all_remote_players();

  // --- host migration, kicks and bans (game_root_migration.cpp)
  static constexpr double TAKEOVER_WAIT_SEC = 2.0;
  static constexpr double MIGRATION_PAUSE_SEC = 2.0;
  static constexpr double RECONNECT_WAIT_SEC = 6.0;
  static constexpr int RECONNECT_ATTEMPTS = 8;
  static constexpr int MIGRATION_PORT_FIRST = 4242;
  static constexpr int MIGRATION_PORT_LAST = 4259;
  // The guest that takes over when the host is lost: the lowest peer id above
  // 1 among this guest's and its remote players' (itself when none).
  int migration_candidate() const;
  bool migration_running() const { return _net.migration.running; }
  // Host only; false (and nothing shown) for the host itself or a peer that is not connected.
  bool offers_kick() const override { return true; }
  bool kick_player(int peer_id, const QString& reason = QStringLiteral("Kicked by admin")) override;
  bool offers_ban() const override { return true; }
  bool ban_player(int peer_id, const QString& reason = QStringLiteral("Banned by admin")) override;

  // --- replication (game_root_replication.cpp)
  static constexpr double NET_SEND_INTERVAL = 0.04;
  static constexpr double NET_BCAST_INTERVAL = 0.05;
  static constexpr double NET_BLOCK_INTERVAL = 0.033;
  static constexpr double NET_PROPS_INTERVAL = 0.12;
  static constexpr double NET_ENTITY_INTERVAL = 0.4;
  // One rendered frame's replication step (nothing while offline).
  void replicate(double delta);
  // The local player's state as it is sent (the defaults without a player).
  PlayerState local_player_state() const;
  // The world root's blocks by id, in child order, as the streams last indexed them.
  const BlockIndexList& net_block_index() const { return _net.index; }

Q_SIGNALS:
  // A guest's click that the world's click detectors accept, for the scripts.
  void guest_click(const QString& parent_id, const QString& event);
  // A Sound entity to play or stop here ("play" or "stop").
  void sound_action(const QString& entity_id, const QString& action);

private:
  // start-up
  void _build_environment();
  void _make_safety_ground();
  void _setup_fps_label();
  void _setup_presence();
  // world loading
  void _load_world();
  bool _load_session_world();
  bool _load_editor_world();
  bool _load_argument_world();
  void _load_default_world();
  // Builds the world's blocks, then its entities, lights, lighting and
  // scripts, then calls done with the blocks built.
  void _play_world(WorldDocument world, std::function<void(int built)> done);
  int _build_blocks(WorldBlocks&& records);
  // Builds the records under the world root, then calls done with the count:
  // at once for a small world, else over frames. A newer build drops an older
  // one that still runs (its done is never called).
  void _build_blocks_then(WorldBlocks records, std::function<void(int built)> done);
  engine::Task<> _build_in_slices(WorldBlocks records, std::function<void(int built)> done, quint64 generation);
  quint64 _build_generation = 0;
  bool _building_world = false;
  // The rest of the start-up, run once the world stands.
  void _finish_start_up();
  bool _start_up_waits = false;
  void _world_built(int built, const std::function<void(int built)>& done);
  void _send_held_worlds();
  void _build_light_set();
  void _start_scripts(const QVariantList& scripts);
  // Starts one script record; false when it does not compile.
  bool _run_world_script(const QVariantMap& record);
  void _point_runtime_callbacks();
  void _dev_console_line(const QString& text, const engine::Color& colour);
  void _ensure_day_cycle();
  void _build_components();
  void _show_notice(const QString& text);
  // overlays and the terms gate
  void _setup_hud();
  void _setup_chat();
  void _connect_chat_bubbles();
  void _show_terms_gate();
  void _lock_for_terms();
  void _on_terms_accepted();
  void _hand_player_over();
  bool _player_may_move() const;
  // Stops the local player and frees the pointer.
  void _hold_player();
  // spawning
  void _spawn_local_player();
  double _foot_offset() const;
  void _place_local_player(const engine::vec3& point);
  // leaving
  // The world as it stands here, for the next scene.
  void _hand_over_world();
  void _stop_transport();
  void _release_mouse();
  void _switch_scene(const QString& scene);
  // the network peer
  void _connect_transport();
  void _disconnect_transport();
  void _adopt_running_host();
  void _apply_client_session();
  bool _hosting() const;
  void _register_local_player();
  void _on_session_ready(const QString& code);
  void _on_session_failed(const QString& message);
  void _start_join_timer(double seconds);
  void _stop_join_timer();
  bool _switch_to_relay();
  void _on_join_timeout();
  void _go_offline();
  void _on_connected();
  void _on_connection_failed();
  void _on_host_lost();
  bool _begin_host_migration(const QString& code, const QString& relay_host, int relay_port);
  void _end_migration();
  void _after_migration_wait(double seconds, std::function<void()> then);
  void _take_over();
  void _start_takeover_host();
  void _drop_takeover_links();
  void _on_takeover_ready(const QString& code);
  void _fail_migration(const QString& message);
  void _become_host_of_copy();
  void _start_skipped_server_scripts();
  void _reconnect_attempt(int n);
  bool _is_nick_banned(const QString& nick) const;
  void _on_peer_connected(int peer_id);
  void _on_peer_disconnected(int peer_id);
  void _on_message(int sender, const QString& type, const QVariantMap& data);
  void _greet(int peer_id, const QVariantMap& hello);
  void _refuse(int peer_id, const QString& reason);
  void _announce_players(int newcomer);
  void _on_player_announced(const QVariantMap& data);
  void _on_kicked(const QVariantMap& data);
  void _on_script_event(int sender, const QVariantMap& data);
  void _on_sound_event(int sender, const QVariantMap& data);
  void _on_world_chunk(const QVariantMap& data);
  // The window shows how much of the host's world has come (nothing once none is awaited).
  void _show_world_receipt();
  // No world awaited any more: its chunks and its line go.
  void _drop_world_receipt();
  // Host, each frame: how much of each world sent is still on its way.
  void _show_world_sends();
  void _apply_host_world(const QVariantMap& world);
  // The snapshot without its blocks, and the blocks.
  void _apply_host_world(NetWorldSnapshot rest, WorldBlocks blocks);
  void _reload_world(const QVariantMap& world);
  // The old world's blocks go at the end of the frame; done follows the new one's build.
  void _replace_world(const NetWorldSnapshot& world, std::function<void(int built)> done);
  // The same with the blocks apart (the snapshot's own are not built).
  void _replace_world(NetWorldSnapshot rest, WorldBlocks blocks, std::function<void(int built)> done);
  void _reindex_blocks();
  engine::MeshNode* _indexed_block(const QString& id) const;
  void _broadcast_player_states();
  void _send_block_states();
  void _send_block_props();
  void _send_entity_states();
  void _on_player_state(int sender, const QVariantMap& data);
  void _on_player_state_bcast(const QVariantMap& data);
  void _apply_player_state(int peer_id, const PlayerState& state);
  void _on_block_state(const QVariantMap& data);
  void _on_entity_state(const QVariantMap& data);
  void _on_block_props(const QVariantMap& data);
  void _say(const QString& text);
  void _log(const QString& text);
  void _set_net_status(const QString& text);

  GameServices _services;
  QVariantMap _local_appearance;
  QVariantList _world_entities;
  QVariantList _world_scripts;
  QVariantMap _world_lighting;
  QPointer<engine::Viewport3D> _view;
  QPointer<FpsLabel> _fps_label;
  engine::PointerCapture* _pointer = nullptr;
  engine::TimerHandle _presence_timer;
  QPointer<ChatFeed> _chat_service;
  QPointer<TermsGate> _terms_gate;
  bool _menu_open = false;
  GameNet _net;
  QList<QMetaObject::Connection> _transport_links;
  QList<QMetaObject::Connection> _takeover_links;
  QPointer<QObject> _world_dialog;
  // Before the runtime, so that the scripts go first.
  std::unique_ptr<GameScriptHost> _script_host;
  std::unique_ptr<ZolLuaRuntime> _lua_rt;
  QHash<QString, QPointer<engine::Light3D>> _world_lights;
  // Rendered frames of the current second, for the frame rate the console shows.
  double _rate_seconds = 0.0;
  int _rate_frames = 0;
  int _frame_rate = 0;

  friend class GameScriptHost;
};
