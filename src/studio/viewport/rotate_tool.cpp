/*
 * Turns the selected block, or an entity with several members, about a world axis when a knob on
 * one of three rings is dragged. A press in handle_input picks the ring, records the starting
 * transforms and arms the drag; process() starts it once the mouse has moved far enough, then
 * applies one frame of turning per call until the button is up. The turn is computed from the
 * recorded start plus one running angle, so the press must come before the frames. An empty
 * entity_id means a lone block, and the frame, ring placement and saving branch on it. Removing
 * the rings during a drag first closes it through _release.
 */
#include "studio/viewport/rotate_tool.h"
#include "studio/viewport/outline_box.h"

#include "editor_model/game_main.h"
#include "engine/core/console.h"
#include "engine/geometry/primitives.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/shape.h"
#include "engine/physics/static_body.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/standard_material.h"
#include "studio/viewport/block_lookup.h"
#include "studio/viewport/gizmo_tool_host.h"
#include "studio/viewport/gizmo_parts.h"

#include <QMouseEvent>
#include <algorithm>
#include <cmath>

using engine::print;
using engine::vec3;
using gizmo::is_live;

namespace {

const QString kIsRing = QStringLiteral("is_ring");
const QString kRingAxis = QStringLiteral("ring_axis");
const QString kRingName = QStringLiteral("ring_name");
const QString kBaseColor = QStringLiteral("base_color");
const QString kIsKnob = QStringLiteral("is_knob");
const QString kTorus = QStringLiteral("Torus");

// first_knob is an angle in the torus's own XZ plane, before the turn is applied; the second knob
// sits half a circle further on.
struct RingLook {
  const char* name;
  vec3 axis;
  engine::Color colour;
  float first_knob;
  // The turn that stands the XZ-plane torus perpendicular to the axis.
  vec3 turn_axis;
  float turn;
};

// The knob angles keep the six knobs apart once the rings are turned: RingX has them on the world
// Z axis, RingY on X and RingZ on Y. For RingZ, the local point (0, 0, R) turned 90 degrees about
// X lands at (0, -R, 0). A changed turn needs its first_knob checked again.
const RingLook RINGS[3] = {
    {"RingX", vec3(1, 0, 0), engine::Color(0, 0, 1), float(M_PI / 2.0), vec3(0, 0, 1), float(M_PI / 2.0)},
    {"RingY", vec3(0, 1, 0), engine::Color(0, 1, 0), 0.0f, vec3(0, 1, 0), 0.0f},
    {"RingZ", vec3(0, 0, 1), engine::Color(1, 0, 0), float(M_PI / 2.0), vec3(1, 0, 0), float(M_PI / 2.0)},
};

engine::mat3 turn_of(const RingLook& ring) {
  if (ring.turn == 0.0f) return engine::mat3(1.0f);
  return engine::mat3(glm::rotate(glm::mat4(1.0f), ring.turn, ring.turn_axis));
}

// Finds the row in RINGS through the name stored on the body. A null ring or an unknown name gives
// -1, which callers must test before indexing.
int ring_index(const engine::StaticBody* ring) {
  const QString name = ring ? ring->get_meta(kRingName).toString() : QString();
  for (int i = 0; i < 3; ++i) {
    if (name == QLatin1String(RINGS[i].name)) return i;
  }
  return -1;
}

// The knobs share the torus's material, so a colour set through this pointer changes the whole
// ring. Null comes back for a null ring or one without a torus.
engine::StandardMaterial* ring_material(engine::StaticBody* ring) {
  auto* torus = ring ? qobject_cast<engine::MeshNode*>(ring->find_child(kTorus)) : nullptr;
  return torus ? dynamic_cast<engine::StandardMaterial*>(torus->material_override().get()) : nullptr;
}

}  // namespace

// --- rules

float RotateTool::tube_width() { return std::clamp(RING_RADIUS * 0.06f, 0.06f, 0.14f); }
// These sizes are in the ring's own units, before _scale_for is applied. The clamp on the tube
// width keeps the knob radius between 0.156 and 0.364.
float RotateTool::knob_radius() { return 2.6f * tube_width(); }
float RotateTool::knob_pick_radius() { return std::max(knob_radius(), 0.12f); }

double RotateTool::snap_degrees(double raw_deg, double step_deg) {
  if (!(step_deg > 0.0)) return raw_deg;
  const double ratio = raw_deg / step_deg;
  // A hair past the half so that a half step always goes outward.
  const double n = ratio >= 0.0 ? std::round(ratio + 0.0001) : -std::round(-ratio + 0.0001);
  return n * step_deg;
}

// Shift or Ctrl alone sets its step even with snapping switched off; held together they cancel out
// and the normal setting applies. The normal step is at least 1 degree, and 0 tells snap_degrees
// not to snap.
double RotateTool::step_for(double snap_deg, bool enabled, bool shift, bool ctrl) {
  if (shift && !ctrl) return FINE_STEP_DEG;
  if (ctrl && !shift) return COARSE_STEP_DEG;
  return enabled ? std::max(snap_deg, 1.0) : 0.0;
}

// Wraps the angle into the range above -180 up to 180 for display, so 270 reads as -90.0 and -180
// as +180.0. The applied angle is not wrapped.
QString RotateTool::angle_text(double deg) {
  double r = std::fmod(deg, 360.0);
  if (r < 0.0) r += 360.0;
  if (r > 180.0) r -= 360.0;
  return QString::asprintf("%+.1f", r) + QStringLiteral("°");
}

// Expects a unit view direction. When it is within about 11 degrees of vertical, the plane is
// tilted towards the ring's axis: looking straight down with the X axis, (0, -1, 0) becomes about
// (0.196, -0.981, 0).
vec3 RotateTool::plane_normal(const vec3& f, const vec3& axis) {
  if (std::abs(glm::dot(f, vec3(0, 1, 0))) > 0.98f) return glm::normalize(f + 0.2f * axis);
  return f;
}

// --- life

RotateTool::RotateTool(const QString& name) : GizmoTool(name) {
  // This tool reads grid_snap as degrees: _drag_frame hands it to step_for as the normal step.
  grid_snap = DEFAULT_SNAP_DEG;
  grid_snap_enabled = true;
}

RotateTool::~RotateTool() = default;

void RotateTool::init(std::unique_ptr<GizmoToolHost> host, engine::Camera3D* view_camera) {
  GizmoTool::init(std::move(host), view_camera);
  set_process(true);
  set_process_input(true);
}

// Rings are built here just for a live block whose own id equals the selected id. Without a host,
// a selection or a match, the flag stays set but no rings are built.
void RotateTool::set_rotate_active(bool value) {
  rotate_active = value;
  if (!value) {
    _remove_rotate_rings();
    return;
  }
  if (!_host) return;
  const QString selected = _host->selected_id();
  if (selected.isEmpty()) return;
  for (const auto& b : _host->blocks()) {
    if (is_live(b) && block_lookup::block_id(b) == selected) {
      _create_rotate_rings(b);
      return;
    }
  }
}

// --- rings

void RotateTool::_create_rotate_rings(engine::MeshNode* block) {
  // Old rings go first, even when the new block turns out to be dead, and this also closes a drag
  // that is still running.
  _remove_rotate_rings();
  if (!is_live(block) || !camera) return;
  _build_rings(block->global_position());
}

void RotateTool::_create_rotate_rings_for_center(const vec3& center, const vec3& half, engine::MeshNode* anchor_block) {
  _remove_rotate_rings();
  if (!camera) return;
  rings_anchor = anchor_block;
  rings_center = center;
  rings_half = half;
  _build_rings(center);
}

void RotateTool::_remove_rotate_rings() {
  // Rings taken away from outside in the middle of a drag: the turned
  // blocks are written back and the step closed now, or a later property
  // edit would turn the blocks back to their records.
  if (is_dragging) _release(false);
  drag_armed = false;
  auto drop = [this](engine::Node* ring) {
    // Out of the hub at once, so rings built in this frame keep their names.
    if (engine::Node* parent = _handle_parent(); parent && ring->parent_node() == parent) parent->remove_child(ring);
    ring->queue_free();
  };
  for (const auto& r : rotate_rings) {
    if (r) drop(r);
  }
  // Catches tagged rings under the hub that are not in rotate_rings. The child list is copied
  // because drop takes children out of the parent during the loop. Rings dropped above have
  // already left the hub, so they are not queued twice.
  if (engine::Node* parent = _handle_parent()) {
    const std::vector<engine::Node*> children = parent->children();
    for (engine::Node* c : children) {
      if (c->name().startsWith(QLatin1String("Ring")) && c->get_meta(kIsRing).toBool()) drop(c);
    }
  }
  // A press that armed a drag without starting it has set dragging_ring and drag_block too, and
  // _release does nothing in that case, so they are cleared here.
  rotate_rings.clear();
  hovered_ring = nullptr;
  is_dragging = false;
  dragging_ring = nullptr;
  drag_block = nullptr;
  if (angle_label) angle_label->hide();
}

// Builds one ring at the origin, unturned and unscaled; _move_rings gives it its place, turn and
// size.
engine::StaticBody* RotateTool::_make_ring(int which) {
  const RingLook& ring = RINGS[which];
  auto* body = new engine::StaticBody(QString::fromLatin1(ring.name));
  body->set_collision_layer(LAYER_RINGS);
  body->set_collision_mask(0);
  body->set_meta(kIsRing, true);
  body->set_meta(kRingAxis, QVariant::fromValue(ring.axis));
  body->set_meta(kRingName, QString::fromLatin1(ring.name));
  // The base colour is kept on the body because highlighting overwrites the material's colour, and
  // _set_highlight works it out again from this value.
  body->set_meta(kBaseColor, QVariant::fromValue(ring.colour.with_alpha(RING_ALPHA).to_qcolor()));

  auto material = gizmo::flat_material(ring.colour.with_alpha(RING_ALPHA));
  material->set_cull_mode(engine::StandardMaterial::CullMode::Disabled);
  material->set_no_depth_test(true);
  material->set_render_priority(RING_PRIORITY);

  const float w = tube_width();
  auto* torus = new engine::MeshNode(kTorus);
  torus->set_mesh(engine::Primitives::torus(RING_RADIUS - w, RING_RADIUS, TORUS_RINGS, TORUS_SEGMENTS));
  torus->set_material_override(material);
  torus->set_cast_shadow(false);
  body->add_child(torus);

  const engine::MeshPtr knob_mesh = engine::Primitives::sphere(knob_radius(), knob_radius() * 2.0f, 24, 12);
  // The knobs get collision shapes and the tube gets none, so the ring is grabbed by its knobs.
  // Shape and mesh share one local position and therefore stay together when the body is turned or
  // scaled.
  for (int k = 0; k < 2; ++k) {
    const float theta = ring.first_knob + float(M_PI) * float(k);
    const vec3 at(RING_RADIUS * std::cos(theta), 0.0f, RING_RADIUS * std::sin(theta));
    auto* knob = new engine::MeshNode(QStringLiteral("Knob%1").arg(k));
    knob->set_mesh(knob_mesh);
    knob->set_material_override(material);
    knob->set_cast_shadow(false);
    knob->set_position(at);
    knob->set_meta(kIsKnob, true);
    body->add_child(knob);
    auto* pick = new engine::CollisionShape(engine::Shape::sphere(knob_pick_radius()), QStringLiteral("KnobPick%1").arg(k));
    pick->set_position(at);
    pick->set_meta(kIsKnob, true);
    body->add_child(pick);
  }
  return body;
}

// The rings join the hub before _move_rings sets their global transforms. Without a hub nothing is
// built.
void RotateTool::_build_rings(const vec3& at) {
  if (!_handle_parent()) return;
  for (int i = 0; i < 3; ++i) {
    engine::StaticBody* ring = _make_ring(i);
    _handle_parent()->add_child(ring);
    rotate_rings.push_back(ring);
  }
  _move_rings(at);
}

// The scale grows in proportion to the camera distance, which keeps the rings about the same size
// on screen in a perspective view. The lower limit stops them shrinking to nothing when the camera
// is very close.
float RotateTool::_scale_for(const vec3& point) const {
  if (!camera) return 1.0f;
  return std::max(glm::distance(camera->global_position(), point) / RING_SCALE_DISTANCE, RING_SCALE_MIN);
}

// The basis is built from the fixed turn and the scale, so the rings stay aligned to the world
// axes while the block turns. A point that is not finite leaves them where they were.
void RotateTool::_move_rings(const vec3& at) {
  if (!outline_box::is_finite(at)) return;
  const float s = _scale_for(at);
  for (const auto& r : rotate_rings) {
    const int i = ring_index(r);
    if (is_live(r) && i >= 0) r->set_global_transform(engine::Transform3D(turn_of(RINGS[i]) * s, at));
  }
}

// One scale is taken from the mean position so the three rings stay equal in size. Each keeps its
// own position, and the transform is written just when the basis differs, which saves work while
// the camera rests.
void RotateTool::_rescale_rings() {
  vec3 sum(0.0f);
  int n = 0;
  for (const auto& r : rotate_rings) {
    if (!is_live(r)) continue;
    sum += r->global_position();
    ++n;
  }
  if (n == 0) return;
  const float s = _scale_for(sum / float(n));
  for (const auto& r : rotate_rings) {
    const int i = ring_index(r);
    if (!is_live(r) || i < 0) continue;
    const engine::mat3 want = turn_of(RINGS[i]) * s;
    if (r->global_transform().basis != want) r->set_global_transform(engine::Transform3D(want, r->global_position()));
  }
}

// With a ring given in only, the others are excluded and cannot cover it. The pick spheres are
// placed in world space, so the shape's radius is multiplied by the ring's scale, read as the
// length of one basis column; this relies on the scale being uniform.
engine::StaticBody* RotateTool::_ring_hit(const QPointF& mouse, vec3* hit_point, engine::StaticBody* only) const {
  const std::optional<PickSetup> at = _pick_setup(mouse);
  if (!at) return nullptr;
  std::vector<gizmo::PickSphere> spheres;
  std::vector<const engine::CollisionObject*> exclude;
  for (const auto& r : rotate_rings) {
    if (!is_live(r)) continue;
    if (only && r.data() != only) {
      exclude.push_back(r.data());
      continue;
    }
    const float scale = glm::length(r->global_transform().basis[0]);
    for (engine::Node* c : r->children()) {
      auto* pick = qobject_cast<engine::CollisionShape*>(c);
      if (pick) spheres.push_back({r.data(), pick->global_position(), pick->shape().radius() * scale});
    }
  }
  engine::CollisionObject* hit = gizmo::pick(*at->world, at->ray, LAYER_RINGS, spheres, exclude, hit_point);
  return hit && hit->get_meta(kIsRing).toBool() ? qobject_cast<engine::StaticBody*>(hit) : nullptr;
}

// A null ring yields no material and returns early, so callers can pass hovered_ring or a missed
// hit without a check.
void RotateTool::_set_highlight(engine::StaticBody* ring, bool on) {
  engine::StandardMaterial* m = ring_material(ring);
  if (!m) return;
  const engine::Color base = engine::Color::from_qcolor(ring->get_meta(kBaseColor).value<QColor>());
  if (on) m->set_albedo_color(gizmo::highlight_color(base));
  else m->set_albedo_color(base.with_alpha(RESTORED_ALPHA));
}

void RotateTool::_update_hover() {
  const std::optional<QPointF> mouse = _mouse();
  engine::StaticBody* hit = mouse ? _ring_hit(*mouse, nullptr, nullptr) : nullptr;
  // The material is touched when the hovered ring changes, not on each frame. A missing mouse
  // position counts as no hit and takes the highlight off.
  if (hit == hovered_ring.data()) return;
  _set_highlight(hovered_ring, false);
  hovered_ring = hit;
  _set_highlight(hit, true);
}

// --- frames and input

void RotateTool::process(double) {
  // While armed, nothing turns and no undo step is open, so a plain click on a knob leaves the
  // blocks and the undo history alone.
  if (drag_armed) {
    const std::optional<QPointF> mouse = _mouse();
    if (!mouse || QLineF(*mouse, drag_press_mouse).length() < DRAG_THRESHOLD_PX) return;
    _start_drag();
    return;
  }
  _rescale_rings();
  if (is_dragging) {
    // Polling the button ends a drag whose release event did not arrive here. is_dragging is read
    // again because _drag_frame calls into the model and host, and the drag may have been closed
    // meanwhile.
    if (_drag_frame() && is_dragging && !_left_button_held()) _release(true);
    return;
  }
  if (rotate_active && !rotate_rings.isEmpty()) _update_hover();
}

void RotateTool::input(engine::InputEvent& event) { handle_input(event); }

void RotateTool::handle_input(engine::InputEvent& event) {
  const std::optional<QEvent::Type> type = _left_button_event(event);
  if (!type) return;
  if (*type == QEvent::MouseButtonPress) {
    if (!rotate_active || is_dragging) return;
    if (const std::optional<QPointF> mouse = _mouse()) _press(*mouse);
    return;
  }
  if (is_dragging) {
    _release(true);
  } else if (drag_armed && angle_label) {
    // A click on a knob without a drag leaves no label behind.
    angle_label->hide();
  }
  drag_armed = false;
}

void RotateTool::_press(const QPointF& mouse) {
  if (!_host) return;
  // Each ring alone; the nearest hit to the mouse point on the rings' plane wins.
  vec3 mean(0.0f);
  int live = 0;
  for (const auto& r : rotate_rings) {
    if (!is_live(r)) continue;
    mean += r->global_position();
    ++live;
  }
  if (live == 0) return;
  mean /= float(live);
  const std::optional<gizmo::Ray> ray = gizmo::mouse_ray(*camera, mouse);
  if (!ray) return;
  // This point lies on a plane facing the camera through the middle of the rings, and gives the
  // hits on different rings one common measure. On equal distances the earlier ring in the list
  // wins.
  const vec3 mouse_point = gizmo::plane_hit(*ray, mean, gizmo::view_direction(*camera)).value_or(mean);
  engine::StaticBody* ring = nullptr;
  float best = 0.0f;
  for (const auto& r : rotate_rings) {
    if (!is_live(r)) continue;
    vec3 at(0.0f);
    engine::StaticBody* hit = _ring_hit(mouse, &at, r.data());
    if (!hit) continue;
    const float d = glm::distance(at, mouse_point);
    if (!ring || d < best) {
      ring = hit;
      best = d;
    }
  }
  if (!ring) return;
  dragging_ring = ring;
  drag_axis = ring->get_meta(kRingAxis).value<vec3>();
  // process() does not update the hover while a drag is armed or running, so the highlight would
  // otherwise stay on throughout.
  _set_highlight(hovered_ring, false);
  hovered_ring = nullptr;

  GameMain* model = _host->game_main();
  const QString selected = _host->selected_id();
  entity_id.clear();
  entity_members.clear();
  entity_from_rot.clear();
  entity_from_pos.clear();
  entity_from_scale.clear();
  _member_nodes.clear();
  if (model && !selected.isEmpty()) {
    const QString root = model->get_root_entity_id(selected);
    const QStringList members = root.isEmpty() ? QStringList() : model->get_entity_member_ids(root);
    // An entity with a single member is handled as a lone block: entity_id stays empty, which
    // selects the simpler path from here on.
    if (members.size() > 1) {
      entity_id = root;
      entity_members = members;
    }
  }

  engine::MeshNode* reference = nullptr;
  if (!entity_id.isEmpty()) {
    const QSet<QString> wanted(entity_members.begin(), entity_members.end());
    engine::MeshNode* first_member = nullptr;
    vec3 sum(0.0f);
    for (const auto& b : _host->blocks()) {
      if (!is_live(b)) continue;
      const QString id = block_lookup::block_id(b);
      // If two blocks carry the same id, the first one found supplies the starting values.
      if (!wanted.contains(id) || entity_from_pos.contains(id)) continue;
      const engine::Transform3D xf = b->global_transform();
      // The rotation is read from the orthonormalized basis so that scale does not distort the
      // angles; the scale is stored separately.
      entity_from_rot.insert(id, engine::euler_yxz_from_basis(engine::orthonormalized(xf.basis)));
      entity_from_pos.insert(id, xf.origin);
      entity_from_scale.insert(id, b->scale());
      _member_nodes.push_back(b.data());
      sum += xf.origin;
      if (!first_member) first_member = b;
    }
    pivot = model->_pivot_from_positions(entity_id, entity_from_pos);
    // A pivot within 0.0001 of the world origin is taken as no answer, and the mean of the
    // members' positions is used in its place.
    if (glm::length(pivot) < 0.0001f && !entity_from_pos.isEmpty()) pivot = sum / float(entity_from_pos.size());
    const QString part = model->get_primary_part(entity_id);
    engine::MeshNode* primary = part.isEmpty() ? nullptr : model->get_block_by_id(part);
    // The reference block must exist for a drag to be armed. For an entity it is the primary part
    // if live, otherwise the first member found.
    reference = is_live(primary) ? primary : first_member;
  } else {
    for (const auto& b : _host->blocks()) {
      if (is_live(b) && block_lookup::block_id(b) == selected) {
        reference = b;
        break;
      }
    }
    if (reference) pivot = reference->global_position();
  }
  if (!reference) return;
  drag_block = reference;
  drag_start_basis = gizmo::orientation(reference);
  drag_start_scale = reference->scale();
  drag_start_pos = reference->global_position();

  drag_plane_normal = plane_normal(gizmo::view_direction(*camera), drag_axis);
  const std::optional<vec3> hit = gizmo::plane_hit(*ray, pivot, drag_plane_normal);
  const vec3 v = hit ? *hit - pivot : vec3(0.0f);
  // Too close to the pivot, the press gives no usable direction, so the ray's own direction
  // flattened into the plane is used. A ray (0.6, 0, -0.8) with normal (0, 0, 1) leaves (0.6, 0,
  // 0), hence a start of (1, 0, 0). If the ray runs almost along the normal, nothing is left and
  // the press is dropped.
  if (glm::length(v) >= 0.01f) {
    start_vector = glm::normalize(v);
  } else {
    const vec3 along = ray->dir - drag_plane_normal * glm::dot(ray->dir, drag_plane_normal);
    if (!(glm::length(along) > 0.001f)) {
      dragging_ring = nullptr;
      return;
    }
    start_vector = glm::normalize(along);
  }
  prev_vector = start_vector;
  raw_angle = 0.0;
  snapped_angle = 0.0;
  _show_label(angle_text(0.0));
  drag_press_mouse = mouse;
  // Set last, because process() starts a drag from this flag and needs the pivot, plane and start
  // vector in place.
  drag_armed = true;
}

void RotateTool::_start_drag() {
  drag_armed = false;
  is_dragging = true;
  _open_undo_step(QStringLiteral("rotate"));
  // The first frame runs at once. It measures from the direction of the press, so the travel used
  // up by the threshold counts towards the turn.
  if (_drag_frame() && is_dragging && !_left_button_held()) _release(true);
}

// Returns true if a new angle was applied and false if the mouse gave no usable direction this
// frame.
bool RotateTool::_drag_frame() {
  const std::optional<QPointF> mouse = _mouse();
  const std::optional<gizmo::Ray> ray = mouse && camera ? gizmo::mouse_ray(*camera, *mouse) : std::nullopt;
  const std::optional<vec3> hit = ray ? gizmo::plane_hit(*ray, pivot, drag_plane_normal) : std::nullopt;
  const vec3 v = hit ? *hit - pivot : vec3(0.0f);
  const vec3 ring_at = entity_id.isEmpty() ? (is_live(drag_block) ? drag_block->global_position() : pivot)
                                           : _members_mean();
  // Near the pivot a tiny mouse move would swing the direction wildly. prev_vector is left alone,
  // so the next good frame measures from the last good direction.
  if (glm::length(v) < DEAD_ZONE) {
    _move_rings(ring_at);
    return false;
  }
  const vec3 cur = glm::normalize(v);
  // Adding up small steps lets the turn pass 180 degrees: three steps of 80 make 240, where a
  // single angle from the start would read 120. The clamp keeps rounding just above 1 from making
  // acos return NaN.
  double step = std::acos(std::clamp(double(glm::dot(prev_vector, cur)), -1.0, 1.0));
  // acos gives no sign, so the cross product supplies it: from (1, 0, 0) to (0, 1, 0) is +90
  // degrees about +Z.
  if (glm::dot(glm::cross(prev_vector, cur), drag_axis) < 0.0f) step = -step;
  prev_vector = cur;
  if (!std::isfinite(step)) {
    _move_rings(ring_at);
    return false;
  }
  raw_angle += step;

  const double step_deg = step_for(grid_snap, grid_snap_enabled, _key(Qt::Key_Shift), _key(Qt::Key_Control));
  const double raw_deg = raw_angle * 180.0 / M_PI;
  // The unsnapped total is what accumulates, so slow movement is not lost. With a step of 15 and 2
  // degrees a frame, the total of 6 still snaps to 0 and 8 snaps to 15.
  const double snapped_deg = snap_degrees(raw_deg, step_deg);
  snapped_angle = snapped_deg * M_PI / 180.0;
  if (std::abs(snapped_deg - last_logged_deg) > LOG_CHANGE_DEG) {
    print(QString::asprintf("🔄 raw=%.1f snap=%.0f -> %.1f", raw_deg, step_deg, snapped_deg));
    last_logged_deg = snapped_deg;
  }
  _show_label(angle_text(snapped_deg));

  if (!entity_id.isEmpty()) {
    if (GameMain* model = _host ? _host->game_main() : nullptr) {
      model->rotate_entity(entity_id, drag_axis, snapped_angle, entity_from_rot, entity_from_pos, entity_from_scale);
    }
    _tell_members_moving(entity_members);
  } else if (engine::MeshNode* b = drag_block; is_live(b)) {
    const engine::mat3 r = engine::mat3(glm::rotate(glm::mat4(1.0f), float(snapped_angle), drag_axis));
    // The turn is multiplied on the left of the starting basis, which makes it a turn about the
    // world axis. Working from the start each frame avoids build-up of rounding errors, and the
    // starting scale is put back after orthonormalizing.
    const engine::mat3 basis = engine::basis_scaled(engine::orthonormalized(r * drag_start_basis), drag_start_scale);
    if (outline_box::is_finite(basis) && outline_box::is_finite(drag_start_pos)) b->set_global_transform(engine::Transform3D(basis, drag_start_pos));
    _tell_moving({b});
  }
  // A group's mean is read again because its members may have moved this frame; a lone block turns
  // in place.
  _move_rings(entity_id.isEmpty() ? ring_at : _members_mean());
  return true;
}

vec3 RotateTool::_members_mean() const {
  // The members the press found in the hub's list, those still live.
  vec3 sum(0.0f);
  int n = 0;
  for (const auto& b : _member_nodes) {
    if (!is_live(b)) continue;
    sum += b->global_position();
    ++n;
  }
  if (n > 0) return sum / float(n);
  // With no live member left, the rings fall back to the reference block and then to the pivot.
  return is_live(drag_block) ? drag_block->global_position() : pivot;
}

// The result is saved before the undo step closes, so it belongs to that step. The drag state is
// cleared before refresh_handles, so if that call removes the rings, _remove_rotate_rings does not
// release a second time.
void RotateTool::_release(bool refresh) {
  if (!is_dragging) return;
  if (_host) {
    if (!entity_id.isEmpty()) {
      _save_members(entity_members);
    } else if (is_live(drag_block)) {
      _keep({drag_block});
    }
  }
  is_dragging = false;
  dragging_ring = nullptr;
  drag_block = nullptr;
  if (angle_label) angle_label->hide();
  _close_undo_step();
  if (refresh && _host) _host->refresh_handles();
  drag_armed = false;
}

void RotateTool::_show_label(const QString& text) {
  if (!_handle_parent()) return;
  // The label is made on first use and then reused; between drags it is hidden, not deleted.
  if (!angle_label) {
    engine::Label3D* label = gizmo::make_label(QStringLiteral("RotateAngle"), QStringLiteral("0°"));
    _handle_parent()->add_child(label);
    angle_label = label;
  }
  angle_label->set_text(text);
  angle_label->set_global_position(pivot);
  angle_label->show();
}
