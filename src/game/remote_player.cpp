/*
 * Shows another player's avatar from the states received for it. The setters only store targets;
 * physics_process eases the node toward them, or pins it to its seat, and derives the walking,
 * falling and sitting pose from the result. Entering the tree builds the avatar, name tag and chat
 * bubble once, from what setup stored. A look is remembered so that it can be applied again when a
 * custom asset arrives.
 */
#include "game/remote_player.h"

#include "client/client_session.h"
#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/core/variant_util.h"
#include "engine/geometry/primitives.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/render_scene.h"
#include "engine/scene/standard_material.h"
#include "game/avatar_rig.h"
#include "game/chat_bubble.h"
#include "game/player.h"

#include <array>
#include <cmath>
#include <cstdlib>

using engine::vec3;

namespace {
constexpr double TWO_PI = 6.283185307179586;

// One block record with the keys the rig builder is given; X, Y and Z are the box's centre.
QVariantMap part(const char* name, double x, double y, double z, double sx, double sy, double sz) {
  return {{QStringLiteral("Name"), QString::fromLatin1(name)}, {QStringLiteral("X"), x},     {QStringLiteral("Y"), y},
          {QStringLiteral("Z"), z},                            {QStringLiteral("SizeX"), sx}, {QStringLiteral("SizeY"), sy},
          {QStringLiteral("SizeZ"), sz}};
}

engine::MaterialPtr unshaded(const engine::Color& c) {
  auto m = engine::StandardMaterial::create();
  m->set_shading_mode(engine::StandardMaterial::ShadingMode::Unshaded);
  m->set_albedo_color(c);
  return m;
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
}  // namespace

RemotePlayer::RemotePlayer() : engine::Node3D(node_name(-1)) {}

QString RemotePlayer::node_name(int peer_id) { return QString::fromLatin1(NAME_PREFIX) + QString::number(peer_id); }

engine::Color RemotePlayer::peer_color(int peer_id) {
  static const std::array<engine::Color, 6> palette{{
      {0.35f, 0.6f, 1.0f},
      {1.0f, 0.55f, 0.2f},
      {0.35f, 0.9f, 0.45f},
      {0.95f, 0.3f, 0.4f},
      {0.85f, 0.7f, 0.2f},
      {0.65f, 0.4f, 0.95f},
  }};
  // The absolute value keeps the index in range for negative ids: -1 gives entry 1.
  return palette[size_t(std::abs(peer_id) % 6)];
}

QVariantList RemotePlayer::fallback_model() {
  return {part("Torso", 0.0, 1.7, -0.325, 0.35, 0.5, 0.15),       part("Head", 0.0, 2.075, -0.325, 0.35, 0.25, 0.15),
          part("LeftArm", -0.2125, 1.7, -0.325, 0.075, 0.5, 0.15), part("RightArm", 0.2125, 1.7, -0.325, 0.075, 0.5, 0.15),
          part("LeftLeg", -0.1, 1.225, -0.325, 0.15, 0.45, 0.15),  part("RightLeg", 0.1, 1.225, -0.325, 0.15, 0.45, 0.15)};
}

// Call this before the node enters the tree: spawn, nickname and look are read there, once, while
// the children are built.
void RemotePlayer::setup(int peer_id, const QString& nickname, const vec3& spawn, const QVariantMap& look) {
  _peer_id = peer_id;
  _nickname = nickname;
  _spawn = spawn;
  _appearance = engine::deep_copy(look);
  set_name(node_name(peer_id));
}

void RemotePlayer::set_full_state(const vec3& position, double yaw, bool on_ground, bool sitting, double look_pitch, double speed,
                                  const QString& seat_id, const vec3& seat_offset) {
  _target_pos = position;
  _target_yaw = yaw;
  _on_ground = on_ground;
  _sitting = sitting;
  _look_pitch = look_pitch;
  _reported_speed = speed;
  _seat_id = seat_id;
  _seat_offset = seat_offset;
}

// Sitting, seat, pitch and reported speed keep the values of the last full state.
void RemotePlayer::set_target(const vec3& position, double yaw, bool on_ground) {
  _target_pos = position;
  _target_yaw = yaw;
  _on_ground = on_ground;
}

void RemotePlayer::show_chat(const QString& text) {
  if (_bubble) _bubble->say(text);
}

// A rig's parts keep the materials the rig gave them; the colour is only
// their base, so it shows on the fallback figure alone.
void RemotePlayer::set_body_color(const engine::Color& c) {
  // Stored even without a rig, because _build_avatar applies it once the parts exist.
  _body_color = c;
  if (!_rig) return;
  for (engine::MeshNode* p : _rig->part_nodes()) {
    if (!p->mesh() || p->mesh()->surface_count() == 0) continue;
    p->set_mesh(p->mesh()->with_materials({unshaded(c)}));
  }
}

void RemotePlayer::apply_appearance(const QVariantMap& look) {
  // An empty look means no change, not a bare avatar.
  if (look.isEmpty()) return;
  _last_appearance = engine::deep_copy(look);
  if (!_rig) return;
  _rig->apply_appearance(engine::vget_string(look, QStringLiteral("skin")), engine::vget_string(look, QStringLiteral("shirt")),
                         engine::vget_string(look, QStringLiteral("face")), engine::vget_map(look, QStringLiteral("accessories")),
                         engine::vget_string(look, QStringLiteral("wornShirt")));
}

void RemotePlayer::enter_tree() {
  engine::Node3D::enter_tree();
  add_to_group(QString::fromLatin1(PLAYERS_GROUP));
  // Entering the tree again must not add a second avatar or throw the player back to its spawn.
  if (_built) return;
  _built = true;
  // The avatar comes first, since the tag's height is taken from the rig's top.
  _build_avatar();
  _build_tag_and_bubble();
  set_position(_spawn);
  // Target, previous target and last height all start at the spawn, so the first frame shows no
  // glide, walk or fall.
  _target_pos = _spawn;
  _prev_target = _spawn;
  _last_height = _spawn.y;
  _yaw = _target_yaw;
  set_rotation(vec3(0.0f, float(_yaw), 0.0f));
  set_physics_process(true);
}

void RemotePlayer::_build_avatar() {
  AvatarRig::CustomAssets custom;
  // The lambda holds its own copy of _session and tests it on each call; without a session it
  // answers with an empty string.
  if (_session) custom = [s = _session](const QString& id) { return s ? s->ensure_custom_asset(id) : QString(); };
  auto* rig = new AvatarRig(std::move(custom), QString::fromLatin1(RIG_NODE));
  add_child(rig);
  _rig = rig;
  QVariantList model = Player::collect_player_model_blocks(tree() ? tree()->root() : nullptr);
  if (model.isEmpty()) model = fallback_model();
  // On failure the rig stays as a child and in _rig, so the tag still takes its height from it,
  // while the plain box gives the player a visible body.
  if (!rig->build_from_blocks(model)) {
    engine::print_warning(QStringLiteral("RemotePlayer: rig build failed, using fallback box"));
    _build_fallback_figure();
    return;
  }
  // The colour goes on before the look because it is only the base beneath it.
  set_body_color(_body_color);
  apply_appearance(_appearance);
  if (_session && !_asset_hooked) {
    // A second connection would apply the look twice for each asset.
    _asset_hooked = true;
    connect(_session, &ClientSession::custom_asset_ready, this, &RemotePlayer::_on_custom_asset);
  }
}

void RemotePlayer::_build_fallback_figure() {
  auto* box = new engine::MeshNode(QString::fromLatin1(FALLBACK_NODE));
  box->set_mesh(engine::Primitives::box(vec3(0.6f, 1.8f, 0.6f)));
  box->set_material_override(unshaded(_body_color));
  // Half of the 1.8 height, so the box stands on the node's origin.
  box->set_position(vec3(0.0f, 0.9f, 0.0f));
  add_child(box);
  _fallback = box;
}

void RemotePlayer::_build_tag_and_bubble() {
  auto* tag = new engine::Label3D(QString::fromLatin1(TAG_NODE));
  tag->set_font_file(QString::fromLatin1(TAG_FONT), {QStringLiteral("sans-serif")});
  tag->set_text(_nickname);
  tag->set_font_size(TAG_FONT_SIZE);
  tag->set_pixel_size(TAG_PIXEL_SIZE);
  tag->set_billboard(engine::Label3D::Billboard::Enabled);
  tag->set_no_depth_test(true);
  tag->set_modulate(engine::Color(1.0f, 1.0f, 1.0f, 1.0f));
  tag->set_outline_size(TAG_OUTLINE_SIZE);
  tag->set_outline_modulate(engine::Color(0.0f, 0.0f, 0.0f, TAG_OUTLINE_ALPHA));
  const double height = _rig ? _rig->top_from_center() + TAG_ABOVE_TOP : TAG_HEIGHT_WITHOUT_RIG;
  tag->set_position(vec3(0.0f, float(height), 0.0f));
  add_child(tag);
  _tag = tag;
  auto* bubble = new ChatBubble(QString::fromLatin1(ChatBubble::NODE_NAME));
  add_child(bubble);
  bubble->setup(height + BUBBLE_ABOVE_TAG);
  _bubble = bubble;
}

// Whichever asset arrived, the whole last look is applied again.
void RemotePlayer::_on_custom_asset(const QString&) {
  if (!_last_appearance.isEmpty()) apply_appearance(_last_appearance);
}

bool RemotePlayer::_beyond_draw_distance() const {
  const engine::RenderScene* scene = engine::RenderScene::of(this);
  const engine::Camera3D* camera = scene ? scene->current_camera() : nullptr;
  // Without a camera there is no distance to judge, so the avatar stays visible.
  if (!camera) return false;
  const vec3 d = global_position() - camera->global_position();
  return double(glm::dot(d, d)) > DRAW_DISTANCE * DRAW_DISTANCE;
}

void RemotePlayer::physics_process(double delta) {
  // Height has its own smoothing rate. The exponential gives the same glide at different frame
  // rates, and the cap limits how much of the gap one long frame may close.
  const double h = std::clamp(1.0 - std::exp(-H_SMOOTH * delta), 0.0, MAX_SMOOTH_STEP);
  const double v = std::clamp(1.0 - std::exp(-V_SMOOTH * delta), 0.0, MAX_SMOOTH_STEP);
  // A seat about to be deleted counts as none, so the avatar glides to its target position
  // instead.
  engine::MeshNode* seat = _seat_node && !_seat_node->is_queued_for_deletion() ? _seat_node.data() : nullptr;
  if (_sitting && seat) {
    const engine::Transform3D st = seat->global_transform();
    // Taken straight from the seat without smoothing, so the avatar doesn't lag behind a moving
    // seat.
    set_global_position(st.xform(_seat_offset));
    const vec3 facing = st.basis[2];
    _yaw = std::atan2(double(facing.x), double(facing.z));
    set_rotation(vec3(0.0f, float(_yaw), 0.0f));
  } else if (glm::distance(position(), _target_pos) > 0.0005f) {
    vec3 p = position();
    p.x += float((_target_pos.x - p.x) * h);
    p.z += float((_target_pos.z - p.z) * h);
    p.y += float((_target_pos.y - p.y) * v);
    set_position(p);
    // The remainder picks the shorter way round: from 3.0 to -3.0 the difference is -6.0, which
    // becomes a turn of 0.283.
    const double diff = std::remainder(_target_yaw - _yaw, TWO_PI);
    _yaw += diff * h;
    set_rotation(vec3(0.0f, float(_yaw), 0.0f));
  }
  if (!_rig) return;

  // Keeps the two divisions by dt finite when delta is zero.
  const double dt = std::max(delta, 0.0001);
  double speed_target = 0.0;
  // A negative speed means none was reported; the distance the target moved since the last frame
  // then stands in for it, as a share of full walking speed.
  if (_reported_speed >= 0.0) {
    speed_target = clamp01(_reported_speed);
  } else {
    speed_target = clamp01(double(glm::distance(_target_pos, _prev_target)) / dt / WALK_FULL_SPEED);
    _prev_target = _target_pos;
  }
  const double step = SPEED_SMOOTH * delta;
  // Changes by at most one step per frame, so uneven reports don't make the walk jump.
  _anim_speed += std::clamp(speed_target - _anim_speed, -step, step);

  // Contact refills this to 1 at once, and it drains while off the ground. The pose turns airborne
  // only at 0.5 or below, which hides short gaps in contact.
  if (_on_ground) _grounded_time = 1.0;
  else _grounded_time = std::max(0.0, _grounded_time - GROUNDED_FALL * delta);
  const bool grounded = _grounded_time > 0.5;

  const double shown_height = double(global_position().y);
  // The received state carries no vertical speed, so it is measured from the height shown, which
  // must be saved only after this.
  const double vy = (shown_height - _last_height) / dt;
  _vertical_speed += (vy - _vertical_speed) * (1.0 - std::exp(-ANIM_V_SMOOTH * delta));
  _last_height = shown_height;

  _rig->set_sitting(_sitting);
  const bool far = _beyond_draw_distance();
  _rig->set_visible(!far);
  if (_tag) _tag->set_visible(!far);
  // The smoothing above has already run, so speed and ground contact are current when the avatar
  // comes back into range; only the pose step is skipped.
  if (far) return;
  _rig->animate(delta, _anim_speed, grounded, _vertical_speed, _look_pitch);
}
