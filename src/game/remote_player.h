#pragma once

// Another player of an online game: the same blocky avatar as the local
// player with a name tag and a chat bubble, under the world root as
// "RemotePlayer_<peer id>", moved smoothly toward the states the network
// reports and animated from them. A pure view: no collision, no physics, no input.

#include "engine/math/color.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/node3d.h"
#include "game/avatar_rig.h"
#include "game/chat_bubble.h"
#include "game/chat_speaker.h"
#include "game/seat_occupant.h"

#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class ClientSession;

class RemotePlayer : public engine::Node3D, public SeatOccupant, public ChatSpeaker {
  Q_OBJECT
public:
  static constexpr const char* NAME_PREFIX = "RemotePlayer_";
  static constexpr const char* RIG_NODE = "Rig";
  static constexpr const char* TAG_NODE = "NameTag";
  static constexpr const char* FALLBACK_NODE = "FallbackBox";
  static constexpr const char* TAG_FONT = "fonts/Montserrat-SemiBold.ttf";
  static constexpr int TAG_FONT_SIZE = 64;
  static constexpr float TAG_PIXEL_SIZE = 0.006f;
  static constexpr int TAG_OUTLINE_SIZE = 12;
  static constexpr float TAG_OUTLINE_ALPHA = 0.85f;
  static constexpr double TAG_ABOVE_TOP = 0.45;
  static constexpr double TAG_HEIGHT_WITHOUT_RIG = 2.0;
  static constexpr double BUBBLE_ABOVE_TAG = 0.55;

  static constexpr double WALK_FULL_SPEED = 6.0;
  static constexpr double SPEED_SMOOTH = 8.0;
  static constexpr double H_SMOOTH = 10.0;
  static constexpr double V_SMOOTH = 14.0;
  static constexpr double MAX_SMOOTH_STEP = 0.35;
  static constexpr double ANIM_V_SMOOTH = 12.0;
  static constexpr double DRAW_DISTANCE = 150.0;
  static constexpr double GROUNDED_FALL = 8.0;

  RemotePlayer();

  static QString node_name(int peer_id);
  // The body colour of a peer: entry |id| mod 6 of the palette.
  static engine::Color peer_color(int peer_id);
  // What the avatar is built from when the player model gives no blocks.
  static QVariantList fallback_model();

  // Before the node enters the scene.
  void setup(int peer_id, const QString& nickname, const engine::vec3& spawn, const QVariantMap& look = QVariantMap());
  // Custom cosmetics come from it, and arrive later through its signal.
  void set_session(ClientSession* session) { _session = session; }

  void set_full_state(const engine::vec3& position, double yaw, bool on_ground, bool sitting, double look_pitch,
                      double speed = -1.0, const QString& seat_id = QString(), const engine::vec3& seat_offset = engine::vec3(0.0f));
  void set_seat_node(engine::MeshNode* seat) { _seat_node = seat; }
  void set_target(const engine::vec3& position, double yaw, bool on_ground = true);

  int peer_id() const { return _peer_id; }
  QString get_nickname() const override { return _nickname; }
  QString get_seat_id() const override { return _seat_id; }
  void show_chat(const QString& text) override;
  void set_body_color(const engine::Color& c);
  engine::Color body_color() const { return _body_color; }
  void apply_appearance(const QVariantMap& look);
  const QVariantMap& appearance() const { return _appearance; }
  const QVariantMap& last_appearance() const { return _last_appearance; }

  // --- what is shown
  AvatarRig* rig() const { return _rig; }
  engine::Label3D* name_tag() const { return _tag; }
  ChatBubble* chat_bubble() const { return _bubble; }
  engine::MeshNode* fallback_box() const { return _fallback; }
  engine::vec3 target_position() const { return _target_pos; }
  double target_yaw() const { return _target_yaw; }
  double yaw() const { return _yaw; }
  double anim_speed() const { return _anim_speed; }
  double grounded_time() const { return _grounded_time; }
  double vertical_speed() const { return _vertical_speed; }
  bool is_sitting() const { return _sitting; }

  void enter_tree() override;
  void physics_process(double delta) override;

private:
  void _build_avatar();
  void _build_fallback_figure();
  void _build_tag_and_bubble();
  void _on_custom_asset(const QString& id);
  // Past the draw distance from the current camera.
  bool _beyond_draw_distance() const;

  int _peer_id = -1;
  QString _nickname;
  engine::vec3 _spawn{0.0f};
  QVariantMap _appearance;
  QVariantMap _last_appearance;
  engine::Color _body_color{0.3f, 0.6f, 1.0f};
  QPointer<ClientSession> _session;
  bool _asset_hooked = false;
  bool _built = false;

  QPointer<AvatarRig> _rig;
  QPointer<engine::Label3D> _tag;
  QPointer<ChatBubble> _bubble;
  QPointer<engine::MeshNode> _fallback;

  engine::vec3 _target_pos{0.0f};
  double _target_yaw = 0.0;
  double _yaw = 0.0;
  bool _on_ground = true;
  bool _sitting = false;
  QString _seat_id;
  QPointer<engine::MeshNode> _seat_node;
  engine::vec3 _seat_offset{0.0f};
  double _look_pitch = 0.0;
  double _reported_speed = -1.0;
  engine::vec3 _prev_target{0.0f};
  double _anim_speed = 0.0;
  double _grounded_time = 1.0;
  double _vertical_speed = 0.0;
  double _last_height = 0.0;
};
