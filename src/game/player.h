#pragma once

// The character the person at this computer plays: a capsule that slides along
// what it hits, wearing the avatar rig, seen through its own camera. It walks,
// runs, jumps, flies and passes through walls (noclip), climbs low steps,
// rides moving blocks, pushes loose blocks and sits on seat blocks.
//
// Its work is spread over several units by concern:
//   player.cpp          entering the scene, the physics frame, the public setters
//   player_motion.cpp   platform carry, pushing, step-up, unstick, animation drive
//   player_seats.cpp    finding, taking, following and leaving seats
//   player_input.cpp    keys, wheel, buttons and pointer motion for the camera
//   player_view.cpp     the camera's zoom, look and placement (PlayerView)
//   player_model.cpp    which block model the avatar is built from (PlayerModel)
//   player_life.cpp     health, death with its debris, respawn
//   player_freeze.cpp   being pinned to a node or a point by a script

#include "engine/input/pointer_capture.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/physics/character_body.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "game/chat_bubble.h"
#include "game/local_player.h"
#include "game/player_keys.h"
#include "game/player_model.h"
#include "game/player_rig.h"
#include "game/player_view.h"
#include "game/seat_occupant.h"
#include "zollua/objects/world_player.h"

#include <QHash>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <optional>

class SeatIndex;

// What whoever makes the player hands it; all optional.
struct PlayerServices {
  // Makes the avatar rig; none: the player has no rig and uses the rig's starting measures.
  std::function<PlayerRig*()> make_rig;
  // The held movement keys; none: nothing is held.
  PlayerKeys::Source keys;
  // The game view's pointer capture; none: the player keeps one of its own without a widget.
  QPointer<engine::PointerCapture> pointer;
};

class Player : public engine::CharacterBody, public SeatOccupant, public LocalPlayer, public WorldPlayer {
  Q_OBJECT
public:
  static constexpr const char* NODE_NAME = "Player";
  static constexpr const char* CAMERA_NODE = "PlayerCamera";
  static constexpr const char* RIG_NODE = "Rig";
  static constexpr const char* BUBBLE_NODE = "ChatBubble";
  // The chat bubble stands this far over the rig's top.
  static constexpr double BUBBLE_ABOVE_RIG = 0.55;

  static constexpr double SPEED = 6.0;
  // Pointer travel (pixels) up to which a right press and release is a click.
  static constexpr double RIGHT_CLICK_SLOP = 4.0;
  static constexpr double RUN_MULT = 1.7;
  static constexpr double FLY_MULT = 1.6;
  static constexpr double JUMP_VELOCITY = 5.5;
  static constexpr double GRAVITY = 18.0;
  static constexpr double MAX_FALL_SPEED = 30.0;
  static constexpr double BODY_TURN_SPEED = 14.0;
  static constexpr double STEP_MAX = 0.4;
  static constexpr double STEP_REACH = 0.4;
  static constexpr double PUSH_FORCE = 20.0;
  static constexpr double FALL_MIN_HEIGHT = 0.2;
  static constexpr double AIR_GRACE = 0.12;
  static constexpr qint64 PLATFORM_CACHE_MS = 2500;
  static constexpr double NO_SIT_AFTER_STAND = 0.45;
  static constexpr double SIT_GRACE = 0.25;

  // Body settings.
  static constexpr uint32_t LAYER = 2;
  static constexpr uint32_t MASK = 1;
  static constexpr float SAFE_MARGIN = 0.03f;
  static constexpr float FLOOR_SNAP = 0.25f;
  // Rays test world blocks only.
  static constexpr uint32_t RAY_MASK = 1;

  // Health and life cycle.
  static constexpr double MAX_HEALTH = 100.0;
  static constexpr double AUTO_RESPAWN_DELAY = 3.0;
  static constexpr double VOID_KILL_Y = -60.0;
  // The HUD's Respawn: back this long after the kill.
  static constexpr double RESPAWN_COMMAND_DELAY = 0.9;
  // Death debris: one tumbling body per avatar part, hitting world blocks only.
  static constexpr const char* DEBRIS_PREFIX = "DeathPart";
  static constexpr uint32_t DEBRIS_LAYER = 4;
  static constexpr uint32_t DEBRIS_MASK = 1;
  static constexpr float DEBRIS_MASS = 0.6f;
  static constexpr double DEBRIS_LIFETIME = 3.0;
  static constexpr float DEBRIS_MIN_SIDE = 0.05f;

  explicit Player(PlayerServices services = PlayerServices());
  ~Player() override;

  // --- fields others read and set
  bool noclip = false;
  bool flying = false;
  // The walking speed (m/s); running and flying go as many times faster.
  double move_speed_value = SPEED;
  bool input_enabled = true;
  engine::vec2 touch_move{0.0f};
  engine::vec2 touch_look{0.0f};
  bool touch_jump = false;
  bool touch_down = false;
  bool touch_sprint = false;

  engine::Camera3D* camera() const { return _camera; }
  PlayerRig* rig() const { return _rig; }
  ChatBubble* chat_bubble() const { return _bubble; }
  const PlayerView& view() const { return _view; }
  double look_pitch() const { return _view.look_pitch; }
  bool lock_mode() const { return _view.lock_mode; }
  double cam_zoom() const { return _view.cam_zoom; }
  double zoom_target() const { return _view.zoom_target; }
  // The yaw the body turns toward, and the body's own yaw now.
  double body_yaw() const { return _view.body_yaw; }
  double yaw() const { return _yaw; }
  engine::vec3 spawn_position() const { return _spawn_position; }
  const QVariantList& model_blocks() const { return _model_blocks; }
  engine::CollisionShape* capsule() const { return _capsule; }
  engine::PointerCapture* pointer() const { return _pointer; }

  // --- avatar model lookup (also used without a player)
  static QVariantList collect_player_model_blocks(const engine::Node* tree_root) {
    return PlayerModel::find(tree_root, false).blocks;
  }

  // --- appearance and chat
  void apply_appearance(const QVariantMap& appearance);
  void show_chat(const QString& text);
  // Every rig part in one unlit flat colour.
  void set_body_color(const QString& color);

  // --- touch controls
  bool offers_touch_move() const override { return true; }
  void set_touch_move(const engine::vec2& value) override;
  bool offers_touch_jump() const override { return true; }
  void set_touch_jump(bool pressed) override { touch_jump = pressed; }
  bool offers_touch_down() const override { return true; }
  void set_touch_down(bool pressed) override { touch_down = pressed; }
  void set_touch_sprint(bool pressed) override { touch_sprint = pressed; }
  bool offers_touch_look() const override { return true; }
  void add_touch_look(const engine::vec2& relative) override { touch_look += relative; }

  // --- camera
  bool offers_zoom() const override { return true; }
  void zoom_by(double amount) override { _view.zoom_by(amount); }
  bool offers_lock_mode() const override { return true; }
  void set_lock_mode(bool enabled) override;
  void release_mouse();
  void set_input_enabled(bool enabled);

  // --- health (a dead player ignores every one of these)
  double health() const override { return _health; }
  double max_health() const override { return _max_health; }
  bool is_dead() const override { return _dead; }
  // Non-finite amounts and values are ignored.
  void take_damage(double amount) override { take_damage(amount, engine::vec3(0.0f)); }
  void take_damage(double amount, const engine::vec3& source_dir);
  void kill() override { kill(engine::vec3(0.0f)); }
  void kill(const engine::vec3& source_dir);
  void heal(double amount) override;
  void set_health(double value) override;

  // --- life cycle
  void die(const engine::vec3& shock_dir = engine::vec3(0.0f));
  // Only a dead player comes back: at the point given, else where it entered the scene.
  void respawn() override { respawn(std::nullopt); }
  void respawn(std::optional<engine::vec3> at_position);
  // Dead: back at once; alive: killed, and back after the delay.
  void die_and_respawn() override { die_and_respawn(RESPAWN_COMMAND_DELAY); }
  void die_and_respawn(double delay);
  // The debris of the latest death not yet handed to removal.
  const QList<QPointer<engine::RigidBody>>& death_parts() const { return _death_parts; }
  int death_gen() const { return _death_gen; }

  // --- freezes
  // False, with nothing changed, for no target or one that is not a 3D node.
  bool freeze_to(engine::Node* target) override;
  // False, with nothing changed, for a point that is not finite.
  bool freeze_at(const engine::vec3& point) override;
  void unfreeze() override;
  bool is_frozen() const;

  // --- what the HUD and scripts read
  bool offers_health() const override { return true; }
  QMetaObject::Connection on_health_changed(QObject* context, std::function<void(double, double)> call) override;
  bool offers_die_and_respawn() const override { return true; }
  bool offers_respawn() const override { return true; }
  engine::vec3 world_position() const override { return global_position(); }
  QString node_name() const override { return name(); }

  // --- what the developer console changes
  bool offers_placement() const override { return true; }
  engine::vec3 placement() const override { return global_position(); }
  double turn_y() const override { return rotation().y; }
  void teleport(const engine::vec3& position) override {
    set_global_position(position);
    set_velocity(engine::vec3(0.0f));
  }
  std::optional<double> move_speed() const override { return move_speed_value; }
  void set_move_speed(double speed) override { move_speed_value = speed; }
  std::optional<bool> noclip_mode() const override { return noclip; }
  void set_noclip_mode(bool on) override { noclip = on; }
  std::optional<bool> flying_mode() const override { return flying; }
  void set_flying_mode(bool on) override { flying = on; }

  // --- seats
  bool is_sitting() const { return _seated; }
  QString get_seat_id() const override;
  engine::vec3 get_seat_local() const;
  void sit_on(engine::MeshNode* seat);
  void stand_up();
  engine::MeshNode* seat() const { return _seat_node; }

  // --- motion
  double max_speed_for_mode() const;
  // The smoothed fraction of the mode's top speed at which the body moves.
  double get_anim_speed01() const { return _speed01; }
  // The floor test after the last slide.
  bool on_ground() const { return is_on_floor(); }
  // The capsule's lowest point.
  double capsule_bottom() const;

  // The keys held now (physical keys and touch buttons together).
  PlayerKeys held_keys() const;

  void enter_tree() override;
  void ready() override;
  void exit_tree() override;
  void physics_process(double delta) override;
  void unhandled_input(engine::InputEvent& event) override;

Q_SIGNALS:
  void health_changed(double health, double max_health);
  void died();
  void respawned();

private:
  // Pointer travel since the right button went down.
  double _right_drag = 0.0;
  struct Measures {
    double top = PlayerRig::START_TOP_FROM_CENTER;
    double bottom = PlayerRig::START_BOTTOM_FROM_CENTER;
    double torso_width = 0.0;
    std::optional<double> eye;
  };
  struct PlatformSeen {
    engine::vec3 p{0.0f};
    qint64 t = 0;
  };

  // entering the scene
  void _build_rig();
  void _build_bubble();
  void _build_capsule();
  void _build_camera();
  Measures _measures() const;

  // the physics frame
  void _apply_look(const engine::vec2& motion);
  void _turn_body(double delta);
  void _walk(double delta, double top, engine::vec3& v);
  void _set_yaw(double yaw);
  void _finish_frame(double delta);
  void _update_camera(double delta);
  void _update_rig_visibility();
  void _animate_seated(double delta);
  bool _jump_held(const PlayerKeys& keys) const { return keys.jump || touch_jump; }

  // motion (player_motion.cpp)
  void _carry_with_platform();
  engine::MeshNode* _block_under_feet();
  void _push_loose_blocks(const engine::vec3& walk, double delta);
  void _step_up(const engine::vec3& walk);
  void _unstick(double delta);
  void _animate(double delta, double top);
  std::optional<engine::RayHit> _ray(const engine::vec3& from, const engine::vec3& to) const;

  // life (player_life.cpp)
  void _break_into_debris(const engine::vec3& shock_dir);
  void _remove_debris_later();
  void _start_auto_respawn();
  void _end_freeze();

  // freezes (player_freeze.cpp)
  void _hold_freeze();

  // seats (player_seats.cpp)
  void _try_sit();
  engine::MeshNode* _seat_under_feet();
  bool _seat_taken(const engine::MeshNode* seat) const;
  void _follow_seat();
  double _seat_yaw(const engine::mat3& seat_basis) const;

  PlayerServices _services;
  PlayerView _view;
  QPointer<engine::Camera3D> _camera;
  QPointer<PlayerRig> _rig;
  QPointer<ChatBubble> _bubble;
  QPointer<engine::CollisionShape> _capsule;
  QPointer<engine::PointerCapture> _pointer;
  SeatIndex* _seats = nullptr;
  double _capsule_center = 0.0;
  double _capsule_height = 0.0;
  double _yaw = 0.0;
  engine::vec3 _spawn_position{0.0f};
  QVariantList _model_blocks;
  QVariantMap _appearance_cache;

  // A seat is held; the seat itself may be gone since.
  bool _seated = false;
  QPointer<engine::MeshNode> _seat_node;
  engine::vec3 _seat_local{0.0f};
  QPointer<engine::MeshNode> _cleared_seat;
  double _no_sit_timer = 0.0;
  double _sit_grace = 0.0;

  QHash<quint64, PlatformSeen> _platform_last;
  double _speed01 = 0.0;
  bool _stepped_up = false;
  std::optional<double> _fall_start_y;
  double _air_time = 0.0;
  bool _wants_move = false;
  double _unstick_timer = 0.0;
  engine::vec3 _unstick_anchor{0.0f};
  // Wheel turns short of a whole notch.
  int _wheel_rest = 0;

  double _health = MAX_HEALTH;
  double _max_health = MAX_HEALTH;
  bool _dead = false;
  QList<QPointer<engine::RigidBody>> _death_parts;
  // Counts deaths and respawns; a delayed action runs only while it is unchanged.
  int _death_gen = 0;
  QPointer<engine::Node3D> _freeze_node;
  engine::vec3 _freeze_local{0.0f};
  engine::vec3 _freeze_point{0.0f};
  bool _freeze_at_point = false;
};
