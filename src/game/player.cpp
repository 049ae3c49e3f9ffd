/*
 * Runs the player's body: it builds the avatar, chat bubble, collision capsule and camera, then
 * moves them each physics frame. Entering the tree creates the rig first, since the bubble and
 * capsule are sized from it, and ready adds the camera. A frame goes through death, void and
 * freeze checks, then seating, then velocity, the slide and the corrections after it, and ends
 * with the camera. The view keeps its own yaw, which the body follows gradually. The rig may be
 * absent, and the code then falls back to defaults.
 */
#include "game/player.h"

#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/core/variant_util.h"
#include "engine/math/color.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "game/chat_bubble.h"
#include "game/seat_index.h"
#include "shell/settings.h"
#include "world/block_physics.h"

#include <algorithm>
#include <cmath>

using engine::vec2;
using engine::vec3;

namespace {

// Without a rig the capsule starts from this radius.
constexpr double START_RADIUS = 0.25;
// Input disabled: what each part of the velocity loses per frame.
constexpr float STOP_PER_FRAME = float(4.0 * Player::SPEED);

// Moves by at most step and stops at the target without overshooting: from 5 to 0 in steps of 2
// gives 3, 1, 0.
float approach(float from, float to, float step) {
  if (from < to) return std::min(from + step, to);
  return std::max(from - step, to);
}

// Values that are nearly zero are written as 0, so the log shows no "-0" or tiny exponents.
QString number_text(double v) { return QString::number(std::abs(v) < 1e-6 ? 0.0 : v, 'g', 4); }

}  // namespace

Player::Player(PlayerServices services) : engine::CharacterBody(QString::fromLatin1(NODE_NAME)), _services(std::move(services)) {
  // Read from the member, because the parameter has already been moved from.
  _pointer = _services.pointer;
  // Ensures a pointer object exists; set_lock_mode and release_mouse use it unchecked.
  if (!_pointer) _pointer = new engine::PointerCapture(this);
}

Player::~Player() = default;

// --- entering the scene

void Player::enter_tree() {
  engine::CharacterBody::enter_tree();
  // A node that is already ready and enters the tree again must not get a second rig, bubble and
  // capsule.
  if (is_node_ready()) return;
  add_to_group(QString::fromLatin1(PLAYERS_GROUP));
  set_collision_layer(LAYER);
  set_collision_mask(MASK);
  set_safe_margin(SAFE_MARGIN);
  set_floor_snap_length(FLOOR_SNAP);
  _spawn_position = global_position();
  _yaw = rotation().y;
  _view.body_yaw = _yaw;
  _seats = new SeatIndex(tree(), this);

  // The rig comes first: the bubble's height and the capsule's size are measured from it.
  _build_rig();
  _build_bubble();
  _build_capsule();
  set_physics_process(true);
  set_process_unhandled_input(true);
}

void Player::exit_tree() {
  // The camera is normally a sibling of the body, so it would outlive the player if not freed
  // here.
  if (_camera) _camera->queue_free();
  engine::CharacterBody::exit_tree();
}

Player::Measures Player::_measures() const {
  Measures m;
  if (!_rig) return m;
  m.top = _rig->top_from_center();
  m.bottom = _rig->bottom_from_center();
  m.torso_width = _rig->part_size(QStringLiteral("torso")).x;
  m.eye = _rig->eye_height();
  return m;
}

void Player::_build_rig() {
  if (_rig) {
    // Out of the tree at once, so that the new rig takes its name.
    remove_child(_rig);
    _rig->queue_free();
  }
  // Cleared before the early returns below, so that none of them leaves a pointer to the freed
  // rig.
  _rig = nullptr;
  const PlayerModel::Lookup model = PlayerModel::find(tree() ? tree()->root() : nullptr, true);
  _model_blocks = model.blocks;
  engine::print(QStringLiteral("🎮 Player: avatar model from %1 (%2 blocks)")
                    .arg(PlayerModel::source_name(model.source))
                    .arg(model.blocks.size()));
  if (!_services.make_rig) return;
  PlayerRig* rig = _services.make_rig();
  if (!rig) return;
  rig->set_name(QString::fromLatin1(RIG_NODE));
  add_child(rig);
  _rig = rig;
  // A failed build is only reported; the rig stays attached and is measured as it is.
  if (!rig->build_from_blocks(_model_blocks)) engine::print_warning(QStringLiteral("Player: failed to build the rig from the model"));
  const Measures m = _measures();
  engine::print(QStringLiteral("🎮 Player: rig foot %1, head %2, torso width %3, eye height %4")
                    .arg(number_text(m.bottom), number_text(m.top), number_text(m.torso_width),
                         number_text(PlayerView::eye_height_from(m.eye))));
}

void Player::_build_bubble() {
  auto* bubble = new ChatBubble(QString::fromLatin1(BUBBLE_NODE));
  add_child(bubble);
  bubble->setup(_rig ? _rig->top_from_center() + BUBBLE_ABOVE_RIG : ChatBubble::DEFAULT_HEIGHT);
  _bubble = bubble;
}

void Player::_build_capsule() {
  const Measures m = _measures();
  // The capsule stops at 65% of the rig's top but reaches its full bottom. With top 1.0, bottom
  // -1.0 and torso width 0.6, it spans 0.65 to -1.0: height 1.65, centre -0.175, radius 0.3. The
  // limits of 0.2 and -0.2 keep the centre of the body inside it even for a flat rig.
  const double top = std::max(0.65 * m.top, 0.2);
  const double bottom = std::min(m.bottom, -0.2);
  double radius = START_RADIUS;
  if (_rig) {
    const vec3 body = _rig->body_size();
    // A rig without a usable torso width takes 35% of its narrower horizontal side, at least 0.12.
    radius = m.torso_width > 0.01 ? m.torso_width / 2.0 : std::max(0.35 * std::min(body.x, body.z), 0.12);
  }
  const double h = std::max(top - bottom, 0.4);
  // The inner max keeps the upper bound above 0.08, as std::clamp requires. The height is then
  // held above twice the radius, so the capsule keeps a straight section.
  radius = std::clamp(radius, 0.08, std::max(h / 2.0 - 0.01, 0.09));
  _capsule_height = std::max(h, 2.0 * radius + 0.01);
  _capsule_center = (top + bottom) / 2.0;
  if (_capsule) _capsule->queue_free();
  _capsule = new engine::CollisionShape(engine::Shape::capsule(float(radius), float(_capsule_height)), QStringLiteral("Capsule"));
  _capsule->set_position(vec3(0.0f, float(_capsule_center), 0.0f));
  add_child(_capsule);
}

void Player::ready() {
  // The camera goes beside the body, so that it does not turn with it.
  _build_camera();
}

void Player::_build_camera() {
  auto* cam = new engine::Camera3D(QString::fromLatin1(CAMERA_NODE));
  cam->set_fov(float(PlayerView::FOV));
  // Without a parent the camera falls back to being a child of the body.
  if (engine::Node* parent = parent_node()) parent->add_child(cam);
  else add_child(cam);
  cam->set_global_position(_view.start_position(global_position()));
  cam->make_current();
  _camera = cam;
}

double Player::capsule_bottom() const { return global_position().y + _capsule_center - _capsule_height / 2.0; }

// --- the physics frame

PlayerKeys Player::held_keys() const {
  // Touch buttons add to the keyboard: either source holds the key down, and neither can release
  // the other's.
  PlayerKeys k = _services.keys ? _services.keys() : PlayerKeys();
  k.jump = k.jump || touch_jump;
  k.down = k.down || touch_down;
  k.sprint = k.sprint || touch_sprint;
  return k;
}

double Player::max_speed_for_mode() const {
  // The factors multiply, so sprinting while flying gets both. Sprint counts only while input is
  // enabled.
  double s = move_speed_value;
  if (input_enabled && held_keys().sprint) s *= RUN_MULT;
  if (flying || noclip) s *= FLY_MULT;
  return s;
}

void Player::_apply_look(const vec2& motion) {
  _view.look(motion, Settings::get_camera_sensitivity(), Settings::get_camera_invert_x(), Settings::get_camera_invert_y());
}

void Player::physics_process(double delta) {
  // A dead player is not moved, but the camera keeps updating.
  if (_dead) {
    _update_camera(delta);
    return;
  }
  if (global_position().y < VOID_KILL_Y) {
    kill();
    return;
  }
  // Comes before the timers, the seat and the movement, so none of them advances while frozen.
  if (is_frozen()) {
    _hold_freeze();
    _animate(delta, max_speed_for_mode());
    _finish_frame(delta);
    return;
  }
  // The touch motion is consumed once applied, or the view would keep turning. Motion of length
  // 0.01 or less is left in place.
  if (glm::dot(touch_look, touch_look) > 0.0001f) {
    _apply_look(touch_look);
    touch_look = vec2(0.0f);
  }
  _no_sit_timer = std::max(0.0, _no_sit_timer - delta);
  // A seated player is placed by _follow_seat instead.
  if (!_seated) _carry_with_platform();
  _sit_grace = std::max(0.0, _sit_grace - delta);

  const PlayerKeys keys = held_keys();
  if (_seated) {
    // The grace time keeps a jump key that is still held from ending the seat at once. After
    // standing up the frame goes on into the normal movement below.
    if (input_enabled && _sit_grace <= 0.0 && keys.jump) {
      stand_up();
    } else {
      _follow_seat();
      engine::RigidBody* body = _seat_node ? BlockPhysics::driving_body(_seat_node) : nullptr;
      // Takes over the velocity of the body that drives the seat, or zero for a seat without one.
      // The return below skips the slide, so this velocity does not move the player a second time.
      set_velocity(body ? body->linear_velocity() : vec3(0.0f));
      _animate_seated(delta);
      return;
    }
  }

  const double top = max_speed_for_mode();
  vec3 v = velocity();
  // Vertical speed is set afresh each frame, so releasing the keys stops the climb at once; jump
  // wins when both keys are held.
  if (flying || noclip) {
    v.y = 0.0f;
    if (input_enabled) {
      if (keys.jump) v.y = float(top);
      else if (keys.down) v.y = float(-top);
    }
  } else if (!is_on_floor()) {
    v.y = float(std::max(double(v.y) - GRAVITY * delta, -MAX_FALL_SPEED));
  }
  set_velocity(v);

  // Sitting down ends the frame before walking and sliding could move the body off the seat.
  _try_sit();
  if (_seated) {
    _animate_seated(delta);
    return;
  }

  _turn_body(delta);
  if (input_enabled) {
    _walk(delta, top, v);
  } else {
    _wants_move = false;
    v.x = approach(v.x, 0.0f, STOP_PER_FRAME);
    v.z = approach(v.z, 0.0f, STOP_PER_FRAME);
    if (flying || noclip) v.y = approach(v.y, 0.0f, STOP_PER_FRAME);
  }
  set_velocity(v);
  // Taken before the slide, so that pushing and stepping up work from the intended horizontal
  // motion and not from what a collision left of it.
  const vec3 walk(v.x, 0.0f, v.z);

  if (noclip) {
    // The mask is emptied for this one move and then restored, so the steps after it see the usual
    // mask.
    const uint32_t mask = collision_mask();
    set_collision_mask(0);
    move_and_slide(delta);
    set_collision_mask(mask);
  } else {
    move_and_slide(delta);
  }

  _push_loose_blocks(walk, delta);
  _step_up(walk);
  _unstick(delta);
  _animate(delta, top);
  _finish_frame(delta);
}

void Player::_set_yaw(double yaw) {
  _yaw = yaw;
  const vec3 r = rotation();
  set_rotation(vec3(r.x, float(yaw), r.z));
}

void Player::_turn_body(double delta) {
  // The wrapped difference turns the body the short way round. The fraction is capped at 1, so a
  // long frame lands on the target instead of passing it: a difference of 0.8 with fraction 0.25
  // turns by 0.2.
  const double diff = PlayerView::wrap_angle(_view.body_yaw - _yaw);
  _set_yaw(_yaw + diff * std::clamp(delta * BODY_TURN_SPEED, 0.0, 1.0));
}

void Player::_walk(double delta, double top, vec3& v) {
  const PlayerKeys keys = held_keys();
  if (!flying && !noclip && keys.jump && is_on_floor()) v.y = float(JUMP_VELOCITY);

  // x right, y back; the joystick gives a direction only.
  vec2 dir(0.0f);
  // A joystick in use replaces the movement keys instead of adding to them.
  if (glm::length(touch_move) > 0.01f) {
    dir = touch_move;
  } else {
    dir.x = float(int(keys.right) - int(keys.left));
    dir.y = float(int(keys.back) - int(keys.forward));
  }
  // Gives diagonals the same speed: right and forward, (1, -1), become about (0.71, -0.71). A zero
  // vector is left out, as it has no direction.
  if (glm::dot(dir, dir) > 0.0f) dir = glm::normalize(dir);
  _wants_move = glm::length(dir) > 0.01f;

  if (!_wants_move) {
    // The step is a whole top speed per frame, not scaled by delta: with top 8, a speed of 5 stops
    // at once and 12 drops to 4.
    v.x = approach(v.x, 0.0f, float(top));
    v.z = approach(v.z, 0.0f, float(top));
    return;
  }
  // Movement follows the view's yaw, not the body's, so forward is where the camera looks even
  // while the body is still turning.
  const engine::mat3 turn = engine::basis_from_euler_yxz(vec3(0.0f, float(_view.view_yaw()), 0.0f));
  const vec3 world = turn * vec3(dir.x, 0.0f, dir.y);
  v.x = world.x * float(top);
  v.z = world.z * float(top);
  // Walking forward outside lock mode, the body catches up with the view
  // while the view itself stays put.
  if (!_view.lock_mode && -dir.y > 0.01f) {
    // What the body's target yaw gains, the orbit loses, so their sum stays the same up to a full
    // turn. With orbit 0.8 and fraction 0.25, 0.2 moves across and 0.6 remains.
    const double step = PlayerView::wrap_angle(_view.orbit_yaw) * std::clamp(delta * BODY_TURN_SPEED, 0.0, 1.0);
    _view.body_yaw += step;
    _view.orbit_yaw = PlayerView::wrap_angle(_view.orbit_yaw - step);
  }
}

void Player::_animate_seated(double delta) {
  if (_rig) _rig->animate(delta, 0.0, true, 0.0, 0.0);
  _finish_frame(delta);
}

void Player::_finish_frame(double delta) {
  _update_camera(delta);
  _update_rig_visibility();
}

void Player::_update_camera(double delta) {
  if (!_camera) return;
  const Measures m = _measures();
  // Tells the view how far the first obstacle is along a ray, or nothing when the way is free.
  const PlayerView::WallProbe probe = [this](const vec3& from, const vec3& dir, double length) -> std::optional<double> {
    const std::optional<engine::RayHit> hit = _ray(from, from + dir * float(length));
    if (!hit) return std::nullopt;
    return double(glm::length(hit->position - from));
  };
  _camera->set_global_transform(_view.update(delta, global_position(), PlayerView::eye_height_from(m.eye), probe));
}

void Player::_update_rig_visibility() {
  // Hidden only once the zoom has actually reached first person.
  if (_rig) _rig->set_visible(!_view.is_first_person());
}

std::optional<engine::RayHit> Player::_ray(const vec3& from, const vec3& to) const {
  engine::PhysicsWorld* world = physics_world();
  if (!world) return std::nullopt;
  engine::RayQuery q;
  q.from = from;
  q.to = to;
  q.collision_mask = RAY_MASK;
  // The rays can start inside the player's own capsule, which must not count as a hit.
  q.exclude = {this};
  return world->intersect_ray(q);
}

// --- setters for others

void Player::set_touch_move(const vec2& value) {
  const float len = glm::length(value);
  // Only longer vectors are scaled down: (3, 4) becomes (0.6, 0.8), and shorter ones keep their
  // length.
  touch_move = len > 1.0f ? value / len : value;
}

// Enabling is refused while dead and not remembered, so it has to be asked for again afterwards.
void Player::set_input_enabled(bool enabled) { input_enabled = enabled && !_dead; }

void Player::set_lock_mode(bool enabled) {
  _view.lock_mode = enabled;
  if (enabled) {
    _pointer->capture();
    // The body turns to the view.
    _set_yaw(_yaw + _view.orbit_yaw);
    // The body and its target now agree, so _turn_body has nothing left to turn. With yaw 0.5 and
    // orbit 0.25 both become 0.75, and the orbit is cleared so that it is not counted twice.
    _view.body_yaw = _yaw;
    _view.orbit_yaw = 0.0;
  } else {
    _pointer->release();
  }
  engine::print(enabled ? QStringLiteral("🎥 Camera lock mode: ON") : QStringLiteral("🎥 Camera lock mode: OFF"));
}

void Player::release_mouse() { _pointer->release(); }

void Player::apply_appearance(const QVariantMap& appearance) {
  // An empty map keeps the current look. In a map that is not empty, missing keys reach the rig as
  // empty values.
  if (!_rig || appearance.isEmpty()) return;
  // A deep copy, so the cache shares no nested maps with the caller's data.
  _appearance_cache = engine::deep_copy(appearance);
  _rig->apply_appearance(appearance.value(QStringLiteral("skin")).toString(), appearance.value(QStringLiteral("shirt")).toString(),
                         appearance.value(QStringLiteral("face")).toString(),
                         appearance.value(QStringLiteral("accessories")).toMap(),
                         appearance.value(QStringLiteral("wornShirt")).toString());
}

// The bubble above the avatar says it; a player without a bubble says nothing.
void Player::show_chat(const QString& text) {
  if (_bubble) _bubble->say(text);
}

void Player::set_body_color(const QString& color) {
  if (!_rig) return;
  for (engine::MeshNode* part : _rig->part_nodes()) {
    // Each part gets a material of its own as an override, and a colour that cannot be read turns
    // it white.
    auto m = engine::StandardMaterial::create();
    m->set_shading_mode(engine::StandardMaterial::ShadingMode::Unshaded);
    m->set_albedo_color(engine::Color::from_hex_or(color, engine::Color(1, 1, 1)));
    part->set_material_override(m);
  }
}
