/*
 * Lets the user resize a block or a group by dragging one of six handles around it. A press picks
 * a handle and records the starting state; process turns it into a drag once the mouse has moved
 * far enough, recomputes the result from that starting state on each frame, and ends the drag when
 * the button is up. The changes lie between an opened and a closed undo step. Handles are placed
 * by world direction but act on the block's own axes, and their radius follows the camera distance
 * so they keep their size on screen.
 */
#include "studio/viewport/resize_tool.h"
#include "studio/viewport/outline_box.h"

#include "editor_model/game_main.h"
#include "engine/core/console.h"
#include "engine/geometry/primitives.h"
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
#include "world/block_fields.h"
#include "world/light_placement.h"
#include "world/materials.h"

#include <QMouseEvent>
#include <QSet>
#include <algorithm>
#include <cmath>

using engine::print;
using engine::vec3;
using gizmo::is_live;

namespace {

// These keys and child names tie the handle builder to the code that later picks, colours and
// resizes handles, so both sides must use the same strings.
const QString kIsHandle = QStringLiteral("is_handle");
const QString kHandleAxis = QStringLiteral("handle_axis");
const QString kBaseColor = QStringLiteral("base_color");
const QString kIsXray = QStringLiteral("is_xray");
const QString kSolid = QStringLiteral("Solid");
const QString kXray = QStringLiteral("XRay");
const QString kPick = QStringLiteral("Pick");

QString vec_text(const vec3& v) { return LightPlacement::vec_text(v); }

bool is_wedge(const engine::MeshNode* block) {
  return block && BlockFields::type(*block) == QLatin1String("Wedge");
}

// The first axis whose component is not zero: X, then Y, else Z.
int label_index(const vec3& axis) {
  if (axis.x != 0.0f) return 0;
  return axis.y != 0.0f ? 1 : 2;
}

// Null for a null handle, a missing child or a child of another type, so callers test the result.
engine::MeshNode* part(engine::StaticBody* handle, const QString& name) {
  return handle ? qobject_cast<engine::MeshNode*>(handle->find_child(name)) : nullptr;
}

engine::CollisionShape* pick_shape(engine::StaticBody* handle) {
  return handle ? qobject_cast<engine::CollisionShape*>(handle->find_child(kPick)) : nullptr;
}

// Does nothing unless the override is a StandardMaterial.
void set_colour(engine::MeshNode* node, const engine::Color& colour) {
  if (!node) return;
  if (auto* m = dynamic_cast<engine::StandardMaterial*>(node->material_override().get())) m->set_albedo_color(colour);
}

}  // namespace

// --- rules

vec3 ResizeTool::handle_offset(const vec3& l, const vec3& h, bool wedge) {
  // The component product keeps only the handle's own axis: l (-1, 0, 0) with h (1, 2, 3) gives x
  // = -(1 + HANDLE_OFFSET) and zero for y and z.
  if (!wedge) return (h + vec3(HANDLE_OFFSET)) * l;
  const float o = HANDLE_OFFSET;
  // The side of a wedge is a triangle, so the handle sits at its centroid instead of the middle of
  // the box side: half sizes of 3 in Y and Z give y = -1 and z = 1.
  if (l.x != 0.0f) return vec3(l.x * (h.x + o), -h.y / 3.0f, h.z / 3.0f);
  // The top of a wedge is an edge at +Z, not a face over the centre.
  if (l.y > 0.0f) return vec3(0.0f, h.y + o, h.z);
  if (l.y < 0.0f) return vec3(0.0f, -h.y - o, 0.0f);
  if (l.z > 0.0f) return vec3(0.0f, 0.0f, h.z + o);
  // Towards -Z the slope runs down to the bottom edge, so the handle sits low in front of that
  // edge.
  return vec3(0.0f, -h.y, -h.z - o);
}

// The visible height at this distance is 2 * distance * tan(fov / 2), and dividing by 360 instead
// of 180 both halves the angle and converts it to radians. With 90 degrees, 1000 pixels and
// distance 10 that is 20 units, or 0.02 per pixel, which is then multiplied by HANDLE_PIXELS.
float ResizeTool::screen_radius(double fov_deg, double view_height_px, double distance) {
  const double h = std::max(view_height_px, 1.0);
  const double r = distance * 2.0 * std::tan(fov_deg * M_PI / 360.0) / h * HANDLE_PIXELS;
  // Tested before the clamp, which would let NaN through.
  if (!std::isfinite(r)) return HANDLE_BASE_RADIUS;
  return float(std::clamp(r, double(MIN_HANDLE_RADIUS), double(MAX_HANDLE_RADIUS)));
}

double ResizeTool::step_for(double grid, bool enabled, bool shift, bool ctrl) {
  if (!enabled) return 0.0;
  if (shift) return std::max(grid * 0.1, MIN_FINE_STEP);
  if (ctrl) return grid * 4.0;
  return grid;
}

// Ctrl has no effect on the step here because in a group drag it selects stretching along one
// axis.
double ResizeTool::group_step_for(double grid, bool enabled, bool shift) {
  if (!enabled) return 0.0;
  return shift ? std::max(grid * 0.1, MIN_FINE_STEP) : grid;
}

double ResizeTool::snapped(double v, double step) {
  // Written as a negation so that a NaN step also returns the value unsnapped.
  if (!(step > 0.0)) return v;
  // Halves round upwards, also below zero: with a step of 0.5, 0.75 becomes 1.0 and -0.75 becomes
  // -0.5.
  return std::floor(v / step + 0.5) * step;
}

// --- life

ResizeTool::ResizeTool(const QString& name) : GizmoTool(name) {
  grid_snap = DEFAULT_GRID;
  grid_snap_enabled = true;
}

ResizeTool::~ResizeTool() = default;

void ResizeTool::init(std::unique_ptr<GizmoToolHost> host, engine::Camera3D* view_camera) {
  GizmoTool::init(std::move(host), view_camera);
  set_process(true);
  set_process_input(true);
  print(QStringLiteral("✅ ResizeTool initialized"));
}

void ResizeTool::set_resize_active(bool value) {
  resize_active = value;
  // Without a host the log shows "?" and -1, and the host check further down ends the call.
  const QString selected = _host ? _host->selected_id() : QStringLiteral("?");
  const int count = _host ? int(_host->blocks().size()) : -1;
  print(QStringLiteral("📐 set_resize_active(%1), selected='%2', blocks=%3")
            .arg(value ? QStringLiteral("true") : QStringLiteral("false"), selected)
            .arg(count));
  // Switching off in the middle of a drag also saves and closes it, through the removal of the
  // handles.
  if (!value) {
    _remove_resize_handles();
    return;
  }
  if (!_host || selected.isEmpty()) return;
  for (const auto& b : _host->blocks()) {
    if (is_live(b) && block_lookup::block_id(b) == selected) {
      print(QStringLiteral("📐 creating handles for ") + selected);
      _create_resize_handles(b);
      return;
    }
  }
  print(QStringLiteral("📐 set_resize_active: selected '%1' not found among %2 block(s)").arg(selected).arg(count));
}

// --- handles

void ResizeTool::_create_resize_handles(engine::MeshNode* block) {
  // Removed before the checks, so a dead block or a missing camera leaves no handles from the
  // previous selection.
  _remove_resize_handles();
  if (!is_live(block) || !camera) return;
  Frame f;
  f.center = block->global_position();
  // Scale times mesh size gives metres, and abs keeps the half size positive for mirrored blocks:
  // scale -2 on a mesh of size 1 gives 1.
  f.half = glm::abs(block->scale()) * gizmo::mesh_size(block) * 0.5f;
  f.basis = gizmo::orientation(block);
  f.wedge = is_wedge(block);
  _build_handles(f);
}

void ResizeTool::_create_resize_handles_for_center(const vec3& center, const vec3& half, engine::MeshNode* anchor_block,
                                                   bool single_block) {
  _remove_resize_handles();
  if (!camera) return;
  // Kept beyond this call: a press copies the centre and half size as the start of a group drag,
  // and the group frame takes its rotation from the anchor block.
  anchored_block = anchor_block;
  anchored_center = center;
  anchored_half = half;
  Frame f;
  f.center = center;
  f.half = half;
  f.basis = is_live(anchor_block) ? gizmo::orientation(anchor_block) : engine::mat3(1.0f);
  // A group is framed by a plain box even when its anchor block is a wedge.
  f.wedge = single_block && is_wedge(anchor_block);
  _build_handles(f);
}

void ResizeTool::_remove_resize_handles() {
  // Handles taken away from outside in the middle of a drag: the resized
  // blocks are written back and the step closed now, or a later property
  // edit would put the blocks back to their records.
  if (is_dragging) _finish_drag(false);
  drag_armed = false;
  for (const auto& h : resize_handles) {
    // The nodes are freed later while the list is emptied now, so the tool stops using them at
    // once.
    if (h) h->queue_free();
  }
  resize_handles.clear();
  if (size_label) size_label->queue_free();
  size_label = nullptr;
  hovered_handle = nullptr;
  is_dragging = false;
  dragging_handle = nullptr;
  drag_block = nullptr;
  drag_local_axis = vec3(0.0f);
}

engine::StaticBody* ResizeTool::_make_handle(const vec3& d, const engine::StandardMaterialPtr& solid) {
  const engine::Color colour = gizmo::axis_color(d);
  auto* body = new engine::StaticBody(QStringLiteral("ResizeHandle"));
  // This is the layer _handle_at asks for when it picks.
  body->set_collision_layer(LAYER_HANDLES);
  body->set_collision_mask(0);
  body->set_meta(kIsHandle, true);
  // Stores the world direction, which a press reads back as the drag axis.
  body->set_meta(kHandleAxis, QVariant::fromValue(d));
  body->set_meta(kBaseColor, QVariant::fromValue(colour.with_alpha(HANDLE_ALPHA).to_qcolor()));

  auto* sphere = new engine::MeshNode(kSolid);
  sphere->set_mesh(_sphere);
  sphere->set_material_override(solid);
  sphere->set_cast_shadow(false);
  body->add_child(sphere);

  auto* xray = new engine::MeshNode(kXray);
  xray->set_mesh(_sphere);
  xray->set_material_override(gizmo::xray_material(colour));
  xray->set_cast_shadow(false);
  xray->set_scale(vec3(gizmo::XRAY_SIZE));
  xray->set_meta(kIsXray, true);
  body->add_child(xray);

  // The pick shape starts at the radius of the mesh. Later sizing scales the two spheres and
  // replaces this shape, while the body itself stays unscaled.
  body->add_child(new engine::CollisionShape(engine::Shape::sphere(HANDLE_BASE_RADIUS), kPick));
  return body;
}

void ResizeTool::_build_handles(const Frame& frame) {
  if (!_handle_parent()) return;
  // Built once and kept for later handles, which change size by scale alone.
  if (!_sphere) _sphere = engine::Primitives::sphere(HANDLE_BASE_RADIUS, HANDLE_BASE_RADIUS * 2.0f, 24, 12);
  for (int a = 0; a < 3; ++a) {
    vec3 d(0.0f);
    d[a] = 1.0f;
    _axis_materials[size_t(a)] = gizmo::flat_material(gizmo::axis_color(d).with_alpha(HANDLE_ALPHA));
  }
  // The list must keep the order of DIRECTIONS, because placing matches handles to directions by
  // index.
  for (const vec3& d : gizmo::DIRECTIONS) {
    engine::StaticBody* h = _make_handle(d, _axis_materials[size_t(gizmo::axis_index(d))]);
    _handle_parent()->add_child(h);
    resize_handles.push_back(h);
  }
  // Placed before being sized, since each radius depends on the handle's distance from the camera.
  _place_handles(frame);
  _size_handles_to_screen();
}

void ResizeTool::_place_handles(const Frame& frame) {
  // The basis is a pure rotation, so its transpose is its inverse.
  const engine::mat3 inv = glm::transpose(frame.basis);
  for (int i = 0; i < int(resize_handles.size()) && i < 6; ++i) {
    engine::StaticBody* h = resize_handles[i];
    if (!is_live(h)) continue;
    // Finds the local axis that faces this world direction. For a block turned 90 degrees about Y,
    // the world X handle therefore lands on a local Z face.
    const vec3 local = gizmo::principal_axis(inv * gizmo::DIRECTIONS[i]);
    const vec3 at = frame.center + frame.basis * handle_offset(local, frame.half, frame.wedge);
    // Handles are not rotated with the block, and one with a position that is not finite stays
    // where it was.
    if (outline_box::is_finite(at)) h->set_global_transform(engine::Transform3D(engine::mat3(1.0f), at));
  }
}

// Falls back to the base radius without a camera, and to an assumed view height when the camera
// has no viewport.
float ResizeTool::_radius_at(const vec3& point) const {
  if (!camera) return HANDLE_BASE_RADIUS;
  const double height = camera->has_viewport() ? double(camera->viewport_size().y) : FALLBACK_VIEW_HEIGHT;
  return screen_radius(camera->fov(), height, glm::distance(camera->global_position(), point));
}

void ResizeTool::_size_handle(engine::StaticBody* handle, float radius) {
  engine::CollisionShape* pick = pick_shape(handle);
  // The radius of the pick shape doubles as the record of the current size, so handles that
  // already fit cost nothing more.
  if (!pick || std::abs(pick->shape().radius() - radius) < 1e-7f) return;
  const float k = radius / HANDLE_BASE_RADIUS;
  if (engine::MeshNode* s = part(handle, kSolid)) s->set_scale(vec3(k));
  // The see-through sphere keeps its fixed ratio to the solid one: at twice the base radius the
  // scales are 2 and 2 * XRAY_SIZE.
  if (engine::MeshNode* x = part(handle, kXray)) x->set_scale(vec3(k * gizmo::XRAY_SIZE));
  pick->set_shape(engine::Shape::sphere(radius));
}

void ResizeTool::_size_handles_to_screen() {
  for (const auto& h : resize_handles) {
    if (is_live(h)) _size_handle(h, _radius_at(h->global_position()));
  }
}

// Gathers the live handles with their present positions and radii and lets the picker test them
// together with the physics world.
engine::StaticBody* ResizeTool::_handle_at(const QPointF& mouse) const {
  const std::optional<PickSetup> at = _pick_setup(mouse);
  if (!at) return nullptr;
  std::vector<gizmo::PickSphere> spheres;
  for (const auto& h : resize_handles) {
    engine::CollisionShape* pick = pick_shape(h);
    if (is_live(h) && pick) spheres.push_back({h.data(), h->global_position(), pick->shape().radius()});
  }
  engine::CollisionObject* hit = gizmo::pick(*at->world, at->ray, LAYER_HANDLES, spheres);
  // Whatever the ray hits must carry the handle mark, so another object on the same layer does not
  // start a drag.
  if (!hit || !hit->get_meta(kIsHandle).toBool()) return nullptr;
  return qobject_cast<engine::StaticBody*>(hit);
}

void ResizeTool::_set_highlight(engine::StaticBody* handle, bool on) {
  // Allows callers to pass a hovered handle that is null or already being freed.
  if (!is_live(handle)) return;
  const engine::Color base = engine::Color::from_qcolor(handle->get_meta(kBaseColor).value<QColor>());
  const vec3 axis = handle->get_meta(kHandleAxis).value<vec3>();
  const engine::Color colour = gizmo::axis_color(axis);
  if (on) {
    set_colour(part(handle, kSolid), gizmo::highlight_color(base));
    set_colour(part(handle, kXray), gizmo::highlight_color(base));
  } else {
    set_colour(part(handle, kSolid), colour.with_alpha(RESTORED_ALPHA));
    set_colour(part(handle, kXray), gizmo::xray_color(colour));
  }
}

void ResizeTool::_update_hover() {
  const std::optional<QPointF> mouse = _mouse();
  // A missing mouse position counts as no hit, which takes the highlight off.
  engine::StaticBody* hit = mouse ? _handle_at(*mouse) : nullptr;
  // Colours are touched only when the hovered handle changes, not on every frame.
  if (hit == hovered_handle.data()) return;
  _set_highlight(hovered_handle, false);
  hovered_handle = hit;
  _set_highlight(hit, true);
}

// --- frames and input

void ResizeTool::process(double) {
  if (drag_armed) {
    const std::optional<QPointF> mouse = _mouse();
    // Until the threshold is passed nothing is changed, so a plain click on a handle opens no undo
    // step.
    if (!mouse || QLineF(*mouse, drag_press_mouse).length() < DRAG_THRESHOLD_PX) return;
    _start_drag();
  } else if (!is_dragging) {
    if (resize_handles.isEmpty()) return;
    _size_handles_to_screen();
    if (resize_active) _update_hover();
    return;
  } else {
    _drag_frame();
  }
  // Checked after the frame has been applied, so the last mouse position still counts, and also
  // right after a start in case the button is already up.
  if (is_dragging && !_left_button_held()) _finish_drag(true);
}

void ResizeTool::input(engine::InputEvent& event) { handle_input(event); }

void ResizeTool::handle_input(engine::InputEvent& event) {
  const std::optional<QEvent::Type> type = _left_button_event(event);
  if (!type) return;
  if (*type == QEvent::MouseButtonRelease) {
    // The drag itself ends on the next frame that finds the button up.
    drag_armed = false;
    return;
  }
  // The release above is handled first, so an armed press is cancelled even when the tool has been
  // switched off meanwhile.
  if (!resize_active || is_dragging) return;
  if (const std::optional<QPointF> mouse = _mouse()) _press(*mouse);
}

// Decides what is being resized and records the state every later drag frame starts from. The
// returns on the way leave the tool unarmed.
void ResizeTool::_press(const QPointF& mouse) {
  engine::StaticBody* handle = _handle_at(mouse);
  if (!handle) return;
  dragging_handle = handle;
  drag_axis = handle->get_meta(kHandleAxis).value<vec3>();
  _set_highlight(hovered_handle, false);
  hovered_handle = nullptr;

  if (!_host) return;
  GameMain* model = _host->game_main();
  const QString selected = _host->selected_id();
  // Leftovers from the last press would turn a single-block drag into a group drag, because
  // entity_id chooses between them.
  entity_id.clear();
  entity_members.clear();
  entity_from_scale.clear();
  entity_from_pos.clear();
  if (model && _host->is_whole_model_selection(selected)) {
    QString root = model->get_root_entity_id(selected);
    if (root.isEmpty() && model->_is_entity_id(selected)) root = selected;
    const QStringList members = root.isEmpty() ? QStringList() : model->get_entity_member_ids(root);
    // A model with a single member is not treated as a group and falls through to the checks
    // below.
    if (members.size() > 1) {
      entity_id = root;
      entity_members = members;
    }
  }
  if (entity_id.isEmpty()) {
    QStringList candidates;
    QSet<QString> seen;
    for (const QString& id : _host->multi_selection()) {
      // Empty ids, ids starting with "E:" and repeats do not count as group members, so a
      // selection of "a", "a" and "E:x" stays a single-block drag.
      if (id.isEmpty() || id.startsWith(QLatin1String("E:")) || seen.contains(id)) continue;
      seen.insert(id);
      candidates << id;
    }
    if (candidates.size() > 1) {
      entity_id = MULTI_GROUP;
      entity_members = candidates;
    }
  }

  // The selected block leads; else a group's first member in the list.
  engine::MeshNode* reference = nullptr;
  engine::MeshNode* first_member = nullptr;
  // Empty for a single block, so the loop then only looks for the reference.
  const QSet<QString> wanted(entity_members.begin(), entity_members.end());
  for (const auto& b : _host->blocks()) {
    if (!is_live(b)) continue;
    const QString id = block_lookup::block_id(b);
    if (!reference && !selected.isEmpty() && id == selected) reference = b;
    // When two nodes share an id, the first one supplies the starting values.
    if (!wanted.contains(id) || entity_from_pos.contains(id)) continue;
    entity_from_scale.insert(id, b->scale());
    entity_from_pos.insert(id, b->global_position());
    if (!first_member) first_member = b;
  }
  if (!reference) reference = first_member;
  if (!reference) return;

  drag_block = reference;
  drag_start_scale = reference->scale();
  drag_start_pos = reference->global_position();
  // Copied because the group frame overwrites the anchored values on each frame, while the factor
  // must be worked out from the box as it was at the press.
  group_center = anchored_center;
  group_half = anchored_half;
  drag_plane_point = entity_id.isEmpty() ? drag_start_pos : group_center;
  // The mouse is followed on a plane through the block or group centre that faces the camera.
  drag_plane_normal = gizmo::view_direction(*camera);
  const std::optional<gizmo::Ray> ray = gizmo::mouse_ray(*camera, mouse);
  const std::optional<vec3> hit = ray ? gizmo::plane_hit(*ray, drag_plane_point, drag_plane_normal) : std::nullopt;
  // If the ray misses the plane, travel is counted from the plane point instead.
  drag_press_point = hit.value_or(drag_plane_point);
  drag_press_mouse = mouse;
  drag_armed = true;
}

void ResizeTool::_start_drag() {
  drag_armed = false;
  is_dragging = true;
  if (is_wedge(drag_block)) {
    print(QStringLiteral("📐 Wedge resize start: axis=%1 scale=%2 pos=%3")
              .arg(vec_text(drag_axis), vec_text(drag_start_scale), vec_text(drag_start_pos)));
  }
  // Opened before the first change so that the whole drag falls into one step; _finish_drag closes
  // it.
  _open_undo_step(QStringLiteral("resize"));
  // Travel counts from the press point, so the distance covered while waiting for the threshold is
  // applied right away.
  _drag_frame();
}

void ResizeTool::_drag_frame() {
  engine::MeshNode* block = drag_block;
  const std::optional<QPointF> mouse = _mouse();
  // A frame without block, mouse or camera changes nothing, and the drag goes on with the next
  // one.
  if (!is_live(block) || !mouse || !camera) return;
  const std::optional<gizmo::Ray> ray = gizmo::mouse_ray(*camera, *mouse);
  const std::optional<vec3> hit = ray ? gizmo::plane_hit(*ray, drag_plane_point, drag_plane_normal) : std::nullopt;
  if (!hit) return;

  const engine::mat3 r = gizmo::orientation(block);
  const engine::mat3 inv = glm::transpose(r);
  const vec3 a = gizmo::principal_axis(inv * drag_axis);
  drag_local_axis = a;
  const int i = gizmo::axis_index(a);
  // Positive travel means outwards for either sign of the axis: on the -X handle, a move of (-2,
  // 0, 0) against a = (-1, 0, 0) gives 2.
  const double travel = glm::dot(inv * (*hit - drag_press_point), a);
  const vec3 m = gizmo::mesh_size(block);

  vec3 scale = drag_start_scale;
  // Travel is in metres and is divided by the mesh size to become scale: on a mesh of size 2, a
  // travel of 1 takes scale 1 to 1.5. The lower limit is converted in the same way.
  scale[i] = float(std::max(double(drag_start_scale[i]) + travel / m[i], MIN_SIZE_METERS / m[i]));
  const double step = step_for(grid_snap, grid_snap_enabled, _key(Qt::Key_Shift), _key(Qt::Key_Control));
  if (step > 0.0) {
    for (int k = 0; k < 3; ++k) {
      // The change is snapped, not the resulting size, so a block off the grid keeps its
      // remainder: from 1.3 m with a step of 0.5, a pull of 0.96 gives 2.3 m. The other two axes
      // have no change to snap.
      const double change = snapped((double(scale[k]) - drag_start_scale[k]) * m[k], step) / m[k];
      scale[k] = float(std::max(double(drag_start_scale[k]) + change, MIN_SIZE_METERS / m[k]));
    }
  }
  if (entity_id.isEmpty()) _single_block_frame(block, scale, r, i);
  else _group_frame(travel);
}

void ResizeTool::_single_block_frame(engine::MeshNode* block, vec3 scale, const engine::mat3& r, int i) {
  const vec3 a = drag_local_axis;
  const vec3 m = gizmo::mesh_size(block);
  vec3 pos = drag_start_pos;
  // With Ctrl held the centre stays, so both faces move.
  if (!_key(Qt::Key_Control)) {
    // The opposite face stays where it was.
    vec3 local = glm::transpose(r) * drag_start_pos;
    const float before = drag_start_scale[i] * m[i];
    const float after = scale[i] * m[i];
    // Along the block's own axis the centre steps back to the fixed face and out again by half the
    // new size. Going from 2 m to 3 m on +X around 0 gives 0 - 1 + 1.5 = 0.5, and the far face
    // stays at -1.
    local[i] = (local[i] - a[i] * before * 0.5f) + a[i] * after * 0.5f;
    pos = r * local;
  }

  // Must run before the snap settings are read.
  SnapModes::_ensure_loaded();
  if (SnapModes::length_enabled && _host) {
    SnapNeighbors others;
    others.reserve(size_t(_host->blocks().size()));
    for (const auto& b : _host->blocks()) {
      // The dragged block is left out, or it would be matched against its own length.
      if (is_live(b) && b.data() != block) others.push_back(SnapNeighbor::of(b));
    }
    const vec3 size = scale * m;
    const double result = SnapModes::snap_length(size, i, others, SnapModes::length_tolerance);
    const double diff = result - size[i];
    if (std::abs(diff) > LENGTH_SNAP_MIN_CHANGE) {
      // Only the dragged face moves, also while the centre is kept.
      scale[i] = float(result / m[i]);
      // Half the difference keeps the opposite face still: growing from 3.0 to 3.2 moves the
      // centre by 0.1.
      pos += (r * a) * float(diff * 0.5);
    }
  }

  block->set_scale(scale);
  if (outline_box::is_finite(pos)) block->set_global_position(pos);
  _after_resize(block);
  _tell_moving({block});
  _show_size(double(scale[i]) * m[i]);
  Frame f;
  f.center = block->global_position();
  f.half = scale * m * 0.5f;
  f.basis = r;
  f.wedge = is_wedge(block);
  // The handles follow the new size in the same frame.
  _place_handles(f);
}

void ResizeTool::_group_frame(double travel) {
  const vec3 u = drag_axis;
  // The axis is a world direction with one non-zero component, so this sum picks the half extent
  // of the group along it.
  double h0 = std::abs(u.x) * group_half.x + std::abs(u.y) * group_half.y + std::abs(u.z) * group_half.z;
  // A flat or non-finite group would otherwise break the division by h0 below.
  if (!std::isfinite(h0) || !(h0 > 0.001)) h0 = FALLBACK_GROUP_HALF;
  const double delta = snapped(travel, group_step_for(grid_snap, grid_snap_enabled, _key(Qt::Key_Shift)));
  // With h0 = 2 and a snapped travel of 1 the factor is 3 / 2 = 1.5; the limits keep it from
  // reaching zero or running away.
  const float f = float(std::clamp((h0 + delta) / h0, MIN_GROUP_FACTOR, MAX_GROUP_FACTOR));
  // The centre of the face opposite the handle, which stays fixed while the group scales around
  // it.
  const vec3 p = group_center - u * float(h0);
  const bool stretch = _key(Qt::Key_Control);
  const int ui = gizmo::axis_index(u);
  GameMain* model = _host ? _host->game_main() : nullptr;

  // Started inside out, so the first member sets both corners.
  vec3 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
  bool measured = false;
  for (const QString& id : entity_members) {
    auto s0 = entity_from_scale.constFind(id);
    // A member without a recorded start was not found at the press and is left alone.
    if (s0 == entity_from_scale.constEnd()) continue;
    engine::MeshNode* b = model ? model->get_block_by_id(id) : nullptr;
    if (!is_live(b)) continue;
    const vec3 p0 = entity_from_pos.value(id);
    vec3 scale = *s0;
    vec3 pos;
    if (!stretch) {
      scale = glm::max(*s0 * f, vec3(float(MIN_SIZE_METERS)));
      // Spacing grows with the blocks: with p at 0 and a factor of 1.5, a block at 2 moves to 3.
      pos = p + (p0 - p) * f;
    } else {
      scale[ui] = s0->operator[](ui) * f;
      scale = glm::max(scale, vec3(float(MIN_SIZE_METERS)));
      const vec3 o = p0 - p;
      // Only the part of the offset along the axis is stretched: an offset of (2, 1, 0) on X with
      // factor 1.5 becomes (3, 1, 0).
      pos = p + o + u * (glm::dot(o, u) * (f - 1.0f));
    }
    b->set_scale(scale);
    if (outline_box::is_finite(pos)) b->set_global_position(pos);
    _after_resize(b);
    const vec3 half = (b->mesh() ? b->mesh()->aabb().size : vec3(1.0f)) * scale * 0.5f;
    const vec3 c = b->global_position();
    lo = glm::min(lo, c - half);
    hi = glm::max(hi, c + half);
    measured = true;
  }
  _tell_members_moving(entity_members);
  // Without a measured member the infinities must not reach the anchored box. The stored result is
  // also where the next press starts.
  if (measured) {
    anchored_center = (lo + hi) * 0.5f;
    anchored_half = (hi - lo) * 0.5f;
  }
  const vec3 label_axis = drag_local_axis != vec3(0.0f) ? drag_local_axis : drag_axis;
  _show_size(double(anchored_half[label_index(label_axis)]) * 2.0);
  Frame frame;
  frame.center = anchored_center;
  frame.half = anchored_half;
  frame.basis = is_live(anchored_block) ? gizmo::orientation(anchored_block) : engine::mat3(1.0f);
  _place_handles(frame);
}

void ResizeTool::_after_resize(engine::MeshNode* block) {
  // Reads the block's new scale, so callers set that first.
  Materials::refresh_uv_scale(block->active_material(0), block->scale());
  if (_host) _host->refresh_components_for_block(block);
}

void ResizeTool::_show_size(double metres) {
  if (!_handle_parent() || !is_live(drag_block)) return;
  // Made on first use and then only hidden between drags; it is freed together with the handles.
  if (!size_label) {
    engine::Label3D* label = gizmo::make_label(QStringLiteral("ResizeSize"), QStringLiteral("1.0"));
    _handle_parent()->add_child(label);
    size_label = label;
  }
  size_label->set_text(Units::format(metres));
  size_label->set_global_position(drag_block->global_position() + vec3(0.0f, gizmo::LABEL_HEIGHT, 0.0f));
  size_label->show();
}

void ResizeTool::_finish_drag(bool refresh) {
  // Makes a second call harmless, since several paths can end a drag.
  if (!is_dragging) return;
  if (_host) {
    if (!entity_id.isEmpty()) {
      // Saved before the drag state is cleared and while the undo step is still open, so the
      // result belongs to that step.
      _save_members(entity_members);
    } else if (engine::MeshNode* b = drag_block; is_live(b)) {
      _keep({b});
      print(QStringLiteral("📏 ResizeTool save: scale=%1 pos=%2").arg(vec_text(b->scale()), vec_text(b->global_position())));
    }
  }
  is_dragging = false;
  dragging_handle = nullptr;
  drag_block = nullptr;
  drag_local_axis = vec3(0.0f);
  if (size_label) size_label->hide();
  _close_undo_step();
  // Comes last, with is_dragging already false, so a rebuild of the handles started from here does
  // not try to finish the drag again.
  if (refresh && _host) _host->refresh_handles();
}
