/*
 * Builds six pickable arrows around the selection and turns a mouse drag on one of them into a
 * move of the selected blocks along that arrow's axis. A press only arms the drag and records the
 * blocks with their start positions; the per-frame step starts it once the mouse has travelled far
 * enough, then recomputes the positions until the button is up. Each drag frame projects the mouse
 * onto the axis, rounds the first block's position to the grid, lets object snapping adjust it and
 * gives the other blocks the same shift. Finishing writes the blocks back before the undo step
 * closes. Arrows are matched to their directions by list index, so the build order has to stay
 * that of DIRECTIONS.
 */
#include "studio/viewport/move_tool.h"

#include "editor_model/game_main.h"
#include "engine/geometry/primitives.h"
#include "engine/input/input_filter.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/shape.h"
#include "engine/physics/static_body.h"
#include "engine/scene/camera3d.h"
#include "shell/units.h"
#include "studio/viewport/block_lookup.h"
#include "studio/viewport/gizmo_tool_host.h"
#include "studio/viewport/gizmo_parts.h"
#include "studio/viewport/snap_modes.h"
#include "studio/viewport/viewport_picker.h"
#include "world/block_fields.h"

#include <QMouseEvent>
#include <QSet>
#include <algorithm>
#include <cmath>

using engine::vec3;

namespace {

// Metadata keys written by _make_arrow. Picking reads the first, a press reads the axis, and
// highlighting reads the base colour, so the writers and readers have to agree on the value types.
const QString kIsArrow = QStringLiteral("is_arrow");
const QString kArrowAxis = QStringLiteral("arrow_axis");
const QString kBaseColor = QStringLiteral("base_color");

using gizmo::axis_index;
using gizmo::flat_material;
using gizmo::is_live;

// A frame whose Y axis is the direction.
engine::mat3 frame_along(const vec3& d) {
  // The reference switches to Z when the direction is nearly vertical, because the cross product
  // with a parallel Y would be close to zero and could not be normalized. For d = +X the columns
  // become Z, X, Y, which is still right-handed, so meshes are turned but not mirrored.
  const vec3 ref = std::abs(d.y) < 0.99f ? vec3(0, 1, 0) : vec3(0, 0, 1);
  const vec3 x = glm::normalize(glm::cross(d, ref));
  const vec3 z = glm::cross(x, d);
  return engine::mat3(x, d, z);
}

// Half extents of a block's mesh box scaled, not turned.
vec3 block_half(const engine::MeshNode* block) {
  const vec3 scale = block->scale();
  // A block without a mesh is measured as a unit cube under its scale.
  if (!block->mesh()) return scale * 0.5f;
  return block->mesh()->aabb().size * scale * 0.5f;
}

vec3 block_size(const engine::MeshNode* block) { return block_half(block) * 2.0f; }

// Brings an angle into the range from -pi up to but not including pi. fmod keeps the sign of its
// dividend, hence the added turn for negative remainders: -3pi/2 becomes -pi/2, then 3pi/2, and
// comes out as pi/2.
double wrap_pi(double a) {
  double r = std::fmod(a + M_PI, 2.0 * M_PI);
  if (r < 0.0) r += 2.0 * M_PI;
  return r - M_PI;
}

}  // namespace

const std::array<vec3, 6> MoveTool::DIRECTIONS = {gizmo::DIRECTIONS[0], gizmo::DIRECTIONS[1], gizmo::DIRECTIONS[2],
                                                  gizmo::DIRECTIONS[3], gizmo::DIRECTIONS[4], gizmo::DIRECTIONS[5]};

engine::Color MoveTool::axis_color(const vec3& d) { return gizmo::axis_color(d); }

engine::Color MoveTool::highlight_color(const engine::Color& b) { return gizmo::highlight_color(b); }

// Shift is tested before Ctrl, so holding both gives the fine step. A grid of 0.5 yields 0.05 with
// Shift and 2.0 with Ctrl; a grid of 0.2 with Shift would give 0.02 and is raised to
// MIN_FINE_STEP.
double MoveTool::step_for(double grid, bool enabled, bool shift, bool ctrl) {
  if (!enabled) return 0.0;
  if (shift) return std::max(grid * 0.1, MIN_FINE_STEP);
  if (ctrl) return grid * 4.0;
  return grid;
}

// Grid positions lie one step apart, so a neighbour's face can be up to half a step away from the
// nearest one. The tolerance covers that half plus a millimetre: a step of 0.5 gives at least
// 0.251, and faces off the grid stay reachable.
double MoveTool::face_tolerance(double step, bool grid_enabled) {
  if (!grid_enabled) return SnapModes::tolerance;
  return std::max(SnapModes::tolerance, step * 0.5 + 0.001);
}

// Halves go up for negative values too: with a step of 0.5, 0.25 becomes 0.5 and -0.25 becomes 0.
// A step of zero or less means no rounding and also avoids the division by zero.
double MoveTool::round_to_step(double v, double step) {
  if (step <= 0.0) return v;
  return std::floor(v / step + 0.5) * step;
}

MoveTool::MoveTool(const QString& name) : GizmoTool(name) {
  grid_snap = DEFAULT_GRID;
  grid_snap_enabled = true;
  set_process(true);
  set_process_input(true);
}

MoveTool::~MoveTool() = default;

// --- sources

bool MoveTool::_ray(const QPointF& point, vec3& from, vec3& dir) const {
  if (!camera) return false;
  const ViewportPicker::Ray r = ViewportPicker::ray_through(*camera, point);
  from = r.from;
  const vec3 d = r.to - r.from;
  const float len = glm::length(d);
  // Written as a negation so that a NaN length is rejected along with a zero one.
  if (!(len > 0.0f)) return false;
  dir = d / len;
  return true;
}

// The query sees only the arrow layer, so a block standing in front of an arrow does not stop it
// from being picked. The metadata check rejects other bodies that share the layer.
engine::StaticBody* MoveTool::_arrow_at(const QPointF& point) const {
  if (!camera || !_host) return nullptr;
  engine::PhysicsWorld* world = _host->physics_world();
  vec3 from, dir;
  if (!world || !_ray(point, from, dir)) return nullptr;
  engine::RayQuery q;
  q.from = from;
  q.to = from + dir * RAY_LENGTH;
  q.collision_mask = LAYER_ARROWS;
  const std::optional<engine::RayHit> hit = world->intersect_ray(q);
  if (!hit || !hit->collider || !hit->collider->get_meta(kIsArrow).toBool()) return nullptr;
  return qobject_cast<engine::StaticBody*>(hit->collider);
}

// The plane's normal is the camera's view direction, read again on each call, so the result
// follows a camera that moves during the drag. There is no hit when the ray runs nearly parallel
// to the plane, or when the plane lies behind the ray's start or beyond RAY_LENGTH.
std::optional<vec3> MoveTool::_plane_hit(const QPointF& mouse, const vec3& through) const {
  vec3 from, dir;
  if (!_ray(mouse, from, dir)) return std::nullopt;
  const vec3 normal = -camera->global_transform().basis[2];
  const float denom = glm::dot(dir, normal);
  if (std::abs(denom) < 1e-6f) return std::nullopt;
  const float t = glm::dot(through - from, normal) / denom;
  if (t < 0.0f || t > RAY_LENGTH) return std::nullopt;
  return from + dir * t;
}

// --- switching and arrows

void MoveTool::set_move_active(bool value) {
  move_active = value;
  if (!value) {
    _remove_move_arrows();
    return;
  }
  if (!_host) return;
  const QString id = _host->selected_id();
  for (const auto& b : _host->blocks()) {
    if (is_live(b) && block_lookup::block_id(b) == id && !id.isEmpty()) {
      create_move_arrows(b);
      return;
    }
  }
}

void MoveTool::create_move_arrows(engine::MeshNode* block) {
  _remove_move_arrows();
  if (!is_live(block) || !camera) return;
  arrows_anchor_block = block;
  arrows_center_offset = vec3(0.0f);
  arrows_half = block_half(block);
  _build_arrows(block->global_position(), arrows_half);
}

void MoveTool::create_move_arrows_for_center(const vec3& center, const vec3& half, engine::MeshNode* anchor_block) {
  _remove_move_arrows();
  if (!camera) return;
  arrows_anchor_block = anchor_block;
  // Remembers the centre relative to the anchor so that the arrows follow it. With the centre at x
  // = 2 and the anchor at x = 0 the offset is 2, and once the anchor is at x = 1 the arrows stand
  // around x = 3.
  arrows_center_offset = is_live(anchor_block) ? center - anchor_block->global_position() : vec3(0.0f);
  arrows_half = half;
  _build_arrows(center, half);
}

void MoveTool::_remove_move_arrows() {
  // Arrows taken away from outside in the middle of a drag: the moved blocks
  // are written back and the step closed now, or a later property edit would
  // snap the blocks back to their records.
  if (is_dragging) _finish_drag(false);
  drag_armed = false;
  _armed = Armed();
  for (const auto& a : move_arrows) {
    if (a) a->queue_free();
  }
  move_arrows.clear();
  if (distance_label) distance_label->queue_free();
  distance_label = nullptr;
  hovered_arrow = nullptr;
  is_dragging = false;
  dragging_arrow = nullptr;
  drag_block = nullptr;
}

// Builds one arrow pointing along its local Y axis; _place_arrows turns it to its direction later.
// The solid material comes from the caller and is shared by the two arrows of an axis, while the
// see-through material belongs to this arrow alone.
engine::StaticBody* MoveTool::_make_arrow(const vec3& d, const engine::StandardMaterialPtr& solid) {
  const engine::Color colour = axis_color(d);
  auto* body = new engine::StaticBody(QStringLiteral("MoveArrow"));
  body->set_collision_layer(LAYER_ARROWS);
  body->set_collision_mask(0);
  body->set_meta(kIsArrow, true);
  body->set_meta(kArrowAxis, QVariant::fromValue(d));
  body->set_meta(kBaseColor, QVariant::fromValue(colour.with_alpha(ARROW_ALPHA).to_qcolor()));

  // The move arrows keep their see-through colour within 1.
  const engine::Color bright = gizmo::xray_color(colour);
  const engine::Color xray_colour(std::min(bright.r, 1.0f), std::min(bright.g, 1.0f), std::min(bright.b, 1.0f),
                                  bright.a);
  auto xray = gizmo::xray_material(colour);
  xray->set_albedo_color(xray_colour);
  xray->set_cull_mode(engine::StandardMaterial::CullMode::Disabled);

  struct Part {
    const char* name;
    engine::MeshPtr mesh;
    float along;
  };
  // The stem reaches from 0 to 1.2 and the head from 1.2 to 1.8, so a new stem length means moving
  // the head as well.
  const Part parts[] = {
      {"Stem", engine::Primitives::box(vec3(0.15f, 1.2f, 0.15f)), 0.6f},
      {"Head", engine::Primitives::cylinder(0.0f, 0.22f, 0.6f, 12, 1), 1.5f},
  };
  for (const Part& p : parts) {
    auto* solid_part = new engine::MeshNode(QString::fromLatin1(p.name));
    solid_part->set_mesh(p.mesh);
    solid_part->set_material_override(solid);
    solid_part->set_cast_shadow(false);
    solid_part->set_position(vec3(0, p.along, 0));
    solid_part->set_meta(QStringLiteral("xray"), false);
    body->add_child(solid_part);
    auto* xray_part = new engine::MeshNode(QString::fromLatin1(p.name) + QStringLiteral("XRay"));
    xray_part->set_mesh(p.mesh);
    xray_part->set_material_override(xray);
    xray_part->set_cast_shadow(false);
    xray_part->set_transform(engine::Transform3D(engine::mat3(XRAY_SIZE), vec3(0, p.along, 0)));
    xray_part->set_meta(QStringLiteral("xray"), true);
    // The see-through part keeps its own base colour because it differs from the one stored on the
    // arrow; _set_highlight picks between them by the xray flag.
    xray_part->set_meta(kBaseColor, QVariant::fromValue(xray_colour.to_qcolor()));
    body->add_child(xray_part);
  }
  // Picking tests this box and not the meshes. It is twice as wide as the stem, and it has to be
  // adjusted by hand when the part sizes change.
  auto* pick = new engine::CollisionShape(engine::Shape::box(vec3(0.3f, 1.6f, 0.3f)), QStringLiteral("Pick"));
  pick->set_position(vec3(0, 0.7f, 0));
  body->add_child(pick);
  return body;
}

void MoveTool::_build_arrows(const vec3& base, const vec3& half) {
  if (!_handle_parent()) return;
  for (int a = 0; a < 3; ++a) {
    vec3 d(0.0f);
    d[a] = 1.0f;
    _axis_materials[size_t(a)] = flat_material(axis_color(d).with_alpha(ARROW_ALPHA));
  }
  // Appending in the order of DIRECTIONS is what lets _place_arrows and _rescale_arrows find an
  // arrow's direction from its index.
  for (const vec3& d : DIRECTIONS) {
    engine::StaticBody* arrow = _make_arrow(d, _axis_materials[size_t(axis_index(d))]);
    _handle_parent()->add_child(arrow);
    move_arrows.push_back(arrow);
  }
  _place_arrows(base, half, _scale_for(base));
}

// Grows with the camera distance to keep the arrows at a similar size on screen, within limits: 10
// m gives 1, 5 m would give 0.5 and is held at 0.8, and 50 m is held at 3.
float MoveTool::_scale_for(const vec3& point) const {
  if (!camera) return 1.0f;
  const float d = glm::length(camera->global_position() - point);
  return std::clamp(d / ARROW_SCALE_DISTANCE, ARROW_SCALE_MIN, ARROW_SCALE_MAX);
}

void MoveTool::_place_arrows(const vec3& base, const vec3& half, float scale) {
  for (int i = 0; i < int(move_arrows.size()) && i < int(DIRECTIONS.size()); ++i) {
    engine::StaticBody* arrow = move_arrows[i];
    if (!arrow) continue;
    const vec3& d = DIRECTIONS[size_t(i)];
    // The direction has a single non-zero component, so only that axis of the half extents counts.
    // With half extents (1, 0.5, 0.5) the +X arrow starts 1.3 from the centre and the -X arrow at
    // -1.3.
    const vec3 at = base + (half + vec3(ARROW_GAP)) * d;
    arrow->set_transform(engine::Transform3D(frame_along(d) * scale, at));
  }
}

void MoveTool::_replace_arrows() {
  if (move_arrows.isEmpty()) return;
  vec3 base, half;
  if (is_live(arrows_anchor_block)) {
    base = arrows_anchor_block->global_position() + arrows_center_offset;
    half = arrows_half;
  } else if (is_live(drag_block)) {
    base = drag_block->global_position();
    half = block_half(drag_block);
  } else {
    return;
  }
  _place_arrows(base, half, _scale_for(base));
}

void MoveTool::_rescale_arrows() {
  // Opposite arrows cancel out in the average, so with all six alive it is the centre of the box
  // and no anchor is needed.
  vec3 sum(0.0f);
  int n = 0;
  for (const auto& a : move_arrows) {
    if (!is_live(a)) continue;
    sum += a->global_position();
    ++n;
  }
  if (n == 0) return;
  const float scale = _scale_for(sum / float(n));
  for (int i = 0; i < int(move_arrows.size()); ++i) {
    engine::StaticBody* a = move_arrows[i];
    if (!is_live(a)) continue;
    const engine::mat3 want = frame_along(DIRECTIONS[size_t(i)]) * scale;
    // Only the basis changes and the foot stays where it was. The comparison skips the write while
    // the camera distance gives the same scale.
    if (a->transform().basis != want) a->set_transform(engine::Transform3D(want, a->transform().origin));
  }
}

void MoveTool::_set_highlight(engine::StaticBody* arrow, bool on) {
  if (!is_live(arrow)) return;
  for (engine::Node* child : arrow->children()) {
    auto* part = qobject_cast<engine::MeshNode*>(child);
    if (!part) continue;
    auto* material = dynamic_cast<engine::StandardMaterial*>(part->material_override().get());
    if (!material) continue;
    const bool xray = part->get_meta(QStringLiteral("xray")).toBool();
    // The colour is rebuilt from the stored base and not from the material's current one, so
    // repeated highlighting does not brighten it further.
    const engine::Color base =
        engine::Color::from_qcolor((xray ? part : static_cast<engine::Node*>(arrow))->get_meta(kBaseColor).value<QColor>());
    if (on) material->set_albedo_color(highlight_color(base));
    else material->set_albedo_color(xray ? base : base.with_alpha(ARROW_ALPHA));
  }
}

void MoveTool::_update_hover() {
  const std::optional<QPointF> mouse = _mouse();
  engine::StaticBody* hit = mouse ? _arrow_at(*mouse) : nullptr;
  if (hit == hovered_arrow.data()) return;
  // The old highlight has to go before the new one comes. The two arrows of an axis share their
  // solid material, so moving from +X to -X in the reverse order would wipe the new highlight.
  _set_highlight(hovered_arrow, false);
  hovered_arrow = hit;
  _set_highlight(hit, true);
}

// --- frames

void MoveTool::process(double) {
  if (move_arrows.isEmpty() && !is_dragging) return;
  // While a press is armed the blocks stay put and the arrows are only put back in place. The
  // frame that passes the threshold starts the drag and goes on to move the blocks at once.
  if (drag_armed) {
    const std::optional<QPointF> mouse = _mouse();
    if (!mouse || QLineF(*mouse, drag_press_mouse).length() < DRAG_THRESHOLD_PX) {
      _replace_arrows();
      return;
    }
    _start_drag();
  }
  _rescale_arrows();
  if (move_active && !is_dragging) _update_hover();
  if (is_dragging) {
    // The button state is polled as well, so a drag ends even when its release event does not
    // arrive here.
    if (!_left_button_held()) {
      _release();
      return;
    }
    _drag_frame();
  }
}

void MoveTool::input(engine::InputEvent& event) { handle_input(event); }

void MoveTool::handle_input(engine::InputEvent& event) {
  const std::optional<QEvent::Type> type = _left_button_event(event);
  if (!type) return;
  if (*type == QEvent::MouseButtonPress) {
    if (!move_active || is_dragging) return;
    if (const std::optional<QPointF> mouse = _mouse()) _press(*mouse);
    return;
  }
  // A release before the threshold only disarms, so a plain click on an arrow moves nothing and
  // opens no undo step.
  if (is_dragging) _release();
  else drag_armed = false;
}

void MoveTool::_press(const QPointF& mouse) {
  const engine::vec2 view = camera->viewport_size();
  if (mouse.x() < 0 || mouse.y() < 0 || mouse.x() >= view.x || mouse.y() >= view.y) return;
  engine::StaticBody* arrow = _arrow_at(mouse);
  if (!arrow) return;
  _set_highlight(hovered_arrow, false);
  hovered_arrow = nullptr;

  const QList<engine::MeshNode*> blocks = _gather_blocks();
  if (blocks.isEmpty()) return;
  // Start positions and the grabbed point are taken at the press, so the travel up to the
  // threshold counts towards the move. The two lists run in parallel and are read by the same
  // index later.
  Armed armed;
  armed.arrow = arrow;
  armed.axis = arrow->get_meta(kArrowAxis).value<vec3>();
  for (engine::MeshNode* b : blocks) {
    armed.blocks.push_back(b);
    armed.positions.push_back(b->global_position());
  }
  const vec3 lead = blocks.first()->global_position();
  armed.press_point = _plane_hit(mouse, lead).value_or(lead);
  _armed = armed;
  drag_press_mouse = mouse;
  drag_armed = true;
}

// Collecting ids in a set keeps a block that is both a model member and in the multi-selection
// from being moved twice. The selected block goes to the front because the drag snaps the first
// block and the others follow it.
QList<engine::MeshNode*> MoveTool::_gather_blocks() const {
  QList<engine::MeshNode*> out;
  if (!_host) return out;
  const QString selected = _host->selected_id();
  QSet<QString> wanted;
  if (GameMain* model = _host->game_main(); model && !selected.isEmpty()) {
    for (const QString& id : model->get_entity_member_ids(selected)) wanted.insert(id);
  }
  for (const QString& id : _host->multi_selection()) wanted.insert(id);
  engine::MeshNode* first = nullptr;
  for (const auto& b : _host->blocks()) {
    if (!is_live(b)) continue;
    const QString id = block_lookup::block_id(b);
    if (!selected.isEmpty() && id == selected) {
      if (!first) first = b;
      else out.push_back(b);
    } else if (wanted.contains(id)) {
      out.push_back(b);
    }
  }
  if (first) out.prepend(first);
  return out;
}

void MoveTool::_start_drag() {
  drag_armed = false;
  dragging_arrow = _armed.arrow;
  drag_axis = _armed.axis;
  drag_start_pos = _armed.press_point;
  drag_blocks = _armed.blocks;
  drag_initial_positions = _armed.positions;
  drag_block = drag_blocks.isEmpty() ? nullptr : drag_blocks.first();
  _armed = Armed();
  is_dragging = true;
  _open_undo_step(QStringLiteral("move"));
}

void MoveTool::_drag_frame() {
  engine::MeshNode* lead = drag_block;
  const std::optional<QPointF> mouse = _mouse();
  if (!is_live(lead) || !mouse || drag_initial_positions.isEmpty()) return;
  const std::optional<vec3> hit = _plane_hit(*mouse, drag_start_pos);
  if (!hit) return;
  // Only the part of the mouse movement along the arrow's axis counts. It is measured from the
  // press and not from the last frame, so rounding errors do not add up and snapping can let go
  // again.
  const vec3 delta = glm::dot(*hit - drag_start_pos, drag_axis) * drag_axis;

  const double step = step_for(grid_snap, grid_snap_enabled, _key(Qt::Key_Shift), _key(Qt::Key_Control));
  const vec3 lead_start = drag_initial_positions.first();
  vec3 target = lead_start + delta;
  const int axis = axis_index(drag_axis);
  // The position itself is rounded, not the distance. A lead block starting at 0.3 and pulled by
  // 0.9 reaches 1.2, which a step of 0.5 turns into 1.0, so the whole group moves by 0.7.
  if (step > 0.0) target[axis] = float(round_to_step(target[axis], step));

  SnapModes::_ensure_loaded();
  // The dragged blocks are left out of the neighbours, or the lead would snap to itself and to
  // blocks that travel with it.
  QSet<engine::MeshNode*> moving;
  for (const auto& b : drag_blocks) moving.insert(b.data());
  if (SnapModes::edge_enabled && _host) {
    const vec3 half = SnapModes::world_half(lead);
    SnapNeighbors others;
    others.reserve(size_t(_host->blocks().size()));
    for (const auto& b : _host->blocks()) {
      if (is_live(b) && !moving.contains(b.data())) others.push_back(SnapNeighbor::of(b));
    }
    const double tol = face_tolerance(step, grid_snap_enabled);
    if (axis == 1) target.y = float(SnapModes::snap_vertical(target, half, others, tol));
    else target[axis] = float(SnapModes::snap_edge(target, half, axis, others, tol));
    // This can change the height during a sideways drag too, which is why the shift below is taken
    // as a full vector and not just along the axis.
    target.y = float(SnapModes::avoid_inside(target, half, others, BlockFields::type(*lead, QStringLiteral("Cube"))));
  }
  const vec3 applied = target - lead_start;

  int live = 0;
  for (const auto& b : drag_blocks) live += is_live(b) ? 1 : 0;
  QList<engine::MeshNode*> moved;
  for (int i = 0; i < drag_blocks.size() && i < drag_initial_positions.size(); ++i) {
    engine::MeshNode* b = drag_blocks[i];
    if (!is_live(b)) continue;
    const vec3 to = drag_initial_positions[i] + applied;
    // A tilt is taken over only when one live block is being moved, so a group keeps its blocks'
    // rotations.
    if (SnapModes::slope_enabled && live == 1) {
      if (const std::optional<SnapNeighbor> slope = _slope_under(to, moving)) {
        const vec3 rot = b->rotation();
        const vec3 snapped = SnapModes::snap_slope_rotation(rot, slope, SnapModes::slope_angle_tolerance);
        if (snapped != rot) b->set_rotation(snapped);
      }
    }
    b->set_global_position(to);
    moved.append(b);
  }
  _tell_moving(moved);
  _show_distance(lead, lead_start);
  _replace_arrows();
}

// Picks the tilted block whose centre is nearest by dx + dz, the first one winning a tie. Tilt is
// wrapped first, so a full turn counts as level. A block of 4 by 2 reaches 2 plus the tolerance on
// both horizontal axes, and centres more than SLOPE_ABOVE over the point are skipped.
std::optional<SnapNeighbor> MoveTool::_slope_under(const vec3& point, const QSet<engine::MeshNode*>& moving) const {
  std::optional<SnapNeighbor> best;
  double best_sum = 0.0;
  if (!_host) return best;
  for (const auto& b : _host->blocks()) {
    if (!is_live(b) || moving.contains(b.data())) continue;
    const vec3 rot = b->rotation();
    if (std::abs(wrap_pi(rot.x)) < MIN_TILT_RAD && std::abs(wrap_pi(rot.z)) < MIN_TILT_RAD) continue;
    const vec3 pos = b->global_position();
    const double dx = std::abs(double(pos.x) - point.x);
    const double dz = std::abs(double(pos.z) - point.z);
    const vec3 size = block_size(b);
    const double reach = std::max(size.x, size.z) * 0.5 + SnapModes::tolerance;
    if (dx > reach || dz > reach) continue;
    if (pos.y > point.y + SLOPE_ABOVE) continue;
    if (best && dx + dz >= best_sum) continue;
    SnapNeighbor n;
    n.block = b;
    n.position = pos;
    n.half = size * 0.5f;
    n.rotation = rot;
    best = n;
    best_sum = dx + dz;
  }
  return best;
}

void MoveTool::_show_distance(engine::MeshNode* lead, const vec3& start) {
  if (!_handle_parent()) return;
  if (!distance_label) {
    engine::Label3D* label = gizmo::make_label(QStringLiteral("MoveDistance"), QStringLiteral("0"));
    _handle_parent()->add_child(label);
    distance_label = label;
  }
  const vec3 pos = lead->global_position();
  // Shows the signed distance along the drag axis, so a height change during a sideways drag is
  // not included.
  distance_label->set_text(Units::format_signed(glm::dot(pos - start, drag_axis)));
  distance_label->set_global_position(pos + vec3(0, LABEL_HEIGHT, 0));
  distance_label->show();
}

void MoveTool::_release() {
  _finish_drag(true);
  drag_armed = false;
}

void MoveTool::_finish_drag(bool re_place) {
  // Both the release event and the polling in process can end a drag; this check makes a second
  // call do nothing.
  if (!is_dragging) return;
  QList<engine::MeshNode*> moved;
  for (const auto& b : drag_blocks) {
    if (is_live(b)) moved.append(b);
  }
  if (moved.isEmpty() && is_live(drag_block)) moved.append(drag_block);
  // The write-back needs the drag lists and belongs inside the undo step, so it comes before the
  // lists are cleared and the step is closed.
  _keep(moved);
  is_dragging = false;
  dragging_arrow = nullptr;
  drag_block = nullptr;
  drag_blocks.clear();
  drag_initial_positions.clear();
  if (distance_label) distance_label->hide();
  _close_undo_step();
  // Removal passes false: placing or refreshing handles then would work on arrows that are about
  // to go.
  if (!re_place) return;
  if (is_live(arrows_anchor_block)) _replace_arrows();
  else if (_host) _host->refresh_handles();
}
