/*
 * Finds the click detector under the mouse and reports which blocks players and moving bodies
 * touch. Button presses and hover go through detector_at, which casts a ray from the camera. For
 * touches, update_touches_all first brings the block table up to date, then both passes ask the
 * grid for nearby blocks and test sample points in each block's local space. One index names a
 * block across _resolved, _touch, _is_changed and _grid, so they are rebuilt together. The inside
 * sets remember contacts between calls, which is how entering is told from staying.
 */
#include "world/click_dispatcher.h"

#include "engine/core/clock.h"
#include "engine/core/variant_util.h"
#include "engine/physics/area.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "world/click_detector_node.h"

#include <QCursor>
#include <QMouseEvent>
#include <utility>

using engine::vec2;
using engine::vec3;

ClickDispatcher::ClickDispatcher() : engine::Node(QString::fromLatin1(NODE_NAME)) {
  clock = [] { return engine::Clock::msec(); };
  mouse_position = [this]() -> std::optional<vec2> {
    if (!view) return std::nullopt;
    const QPoint p = view->mapFromGlobal(QCursor::pos());
    return vec2(float(p.x()), float(p.y()));
  };
  set_cursor = [this](bool hand) {
    // While the pointer is captured for looking around it stays hidden.
    if (!view || view->cursor().shape() == Qt::BlankCursor) return;
    view->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
  };
  set_process_unhandled_input(true);
}

// The nodes can outlive this object and must not keep it as their watcher.
ClickDispatcher::~ClickDispatcher() { _release_watches(); }

// The length in front keeps apart pairs that join to the same text: ("ab", "c") gives 2:abc and
// ("a", "bc") gives 1:abc.
QString ClickDispatcher::pair_key(const QString& a, const QString& b) {
  return QString::number(a.size()) + QLatin1Char(':') + a + b;
}

void ClickDispatcher::register_detector(const QString& block_id, ClickDetectorNode* detector) {
  // An id registered again gets the new detector but keeps its place in the order. The block table
  // follows that order, so it is marked stale.
  if (!_detectors.contains(block_id)) _detector_order.append(block_id);
  _detectors.insert(block_id, detector);
  _resolved_valid = false;
}

void ClickDispatcher::unregister(const QString& block_id) {
  if (_detectors.remove(block_id)) _detector_order.removeAll(block_id);
  _resolved_valid = false;
}

// --- the mouse ray

ClickDetectorNode* ClickDispatcher::detector_at(const vec2& screen) const {
  if (!camera || _detectors.isEmpty()) return nullptr;
  engine::PhysicsWorld* world = engine::PhysicsWorld::find(camera);
  if (!world) return nullptr;
  engine::RayQuery q;
  q.from = camera->project_ray_origin(screen);
  q.to = q.from + camera->project_ray_normal(screen) * RAY_LENGTH;
  q.collision_mask = LAYER_CLICK;
  q.collide_with_bodies = false;
  q.collide_with_areas = true;
  q.pickable_only = true;
  ++_rays_cast;
  const std::optional<engine::RayHit> hit = world->intersect_ray(q);
  if (!hit) return nullptr;
  ClickDetectorNode* detector = nullptr;
  for (engine::Node* n = hit->node; n && !detector; n = n->parent_node()) detector = qobject_cast<ClickDetectorNode*>(n);
  if (!detector) return nullptr;
  // The nearest area decides: a detector out of reach hides those behind it.
  if (glm::distance(camera->global_position(), hit->position) > float(detector->max_distance)) return nullptr;
  return detector;
}

std::optional<vec2> ClickDispatcher::_event_position(QEvent* e) const {
  // The cast relies on unhandled_input having let only mouse presses through. Going by the global
  // position gives view coordinates whichever widget the event was sent to.
  auto* m = static_cast<QMouseEvent*>(e);
  if (view) {
    const QPointF p = view->mapFromGlobal(m->globalPosition());
    return vec2(float(p.x()), float(p.y()));
  }
  return vec2(float(m->position().x()), float(m->position().y()));
}

void ClickDispatcher::unhandled_input(engine::InputEvent& event) {
  if (!event.event) return;
  const QEvent::Type type = event.event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) return;
  const Qt::MouseButton button = static_cast<QMouseEvent*>(event.event)->button();
  // The right button also turns the camera: its click is a press under a
  // detector and a release that still reaches us (a drag's release is taken).
  if (button == Qt::RightButton && type == QEvent::MouseButtonRelease) {
    // Taking the stored press clears it, so one press gives at most one click. The click goes to
    // the detector that was under the press, with no second ray, and to none if that detector has
    // been deleted since.
    const QPointer<ClickDetectorNode> d = std::exchange(_right_pressed, nullptr);
    if (d) d->handle_click(QStringLiteral("right"));
    return;
  }
  if (type != QEvent::MouseButtonPress) return;
  QString kind;
  switch (button) {
    case Qt::LeftButton: kind = QStringLiteral("left"); break;
    case Qt::RightButton: kind = QStringLiteral("right"); break;
    case Qt::MiddleButton: kind = QStringLiteral("wheel"); break;
    default: return;
  }
  // Forgets an earlier press whose release never came here, before any return below can leave it
  // in place.
  if (button == Qt::RightButton) _right_pressed = nullptr;
  if (!camera || _detectors.isEmpty()) return;
  const std::optional<vec2> p = _event_position(event.event);
  if (!p) return;
  ClickDetectorNode* d = detector_at(*p);
  if (!d) return;
  if (button == Qt::RightButton) _right_pressed = d;
  else d->handle_click(kind);
}

void ClickDispatcher::update_hover() {
  if (!camera || _detectors.isEmpty()) return;
  const std::optional<vec2> mouse = mouse_position ? mouse_position() : std::nullopt;
  if (!mouse) return;
  const engine::Transform3D cam = camera->global_transform();
  // A still pointer and camera need no new ray. The z of 0 only lets the vec3 comparison serve for
  // two screen points.
  if (_hover_tested && _hover_mouse && engine::is_equal_approx(vec3(*_hover_mouse, 0.0f), vec3(*mouse, 0.0f)) &&
      cam.is_equal_approx(_hover_camera))
    return;
  _hover_tested = true;
  _hover_mouse = mouse;
  _hover_camera = cam;
  ClickDetectorNode* d = detector_at(*mouse);
  const bool hand = d && (d->left_enabled || d->right_enabled || d->wheel_enabled);
  if (hand == _hand_shown) return;
  _hand_shown = hand;
  if (set_cursor) set_cursor(hand);
}

// --- touches

namespace {

// The node may be stored as a NodeRef or as a plain QObject pointer. Anything but a MeshNode gives
// null, which keeps the block out of the table.
engine::MeshNode* entry_node(const QVariant& entry) {
  const QVariant v = entry.toMap().value(QStringLiteral("node"));
  if (v.canConvert<engine::NodeRef>()) {
    if (auto* n = qobject_cast<engine::MeshNode*>(v.value<engine::NodeRef>().data())) return n;
  }
  return qobject_cast<engine::MeshNode*>(v.value<QObject*>());
}

bool inside_box(const vec3& local, const vec3& half, const vec3& margin) {
  return std::abs(local.x) <= half.x + margin.x && std::abs(local.y) <= half.y + margin.y &&
         std::abs(local.z) <= half.z + margin.z;
}

}  // namespace

void ClickDispatcher::_release_watches() {
  for (const auto& [id, node] : _resolved) {
    if (node && node->watcher() == this) node->set_watcher(nullptr);
  }
}

// Only notes the index; the transform is read at the next refresh, so a node that moves ten times
// in between is recomputed once. The flag keeps an index from being queued twice.
void ClickDispatcher::node3d_changed(engine::Node3D* node) {
  const int i = _index_of_node.value(node, -1);
  if (i < 0 || _is_changed[size_t(i)]) return;
  _is_changed[size_t(i)] = 1;
  _changed.push_back(i);
}

void ClickDispatcher::_resolve_blocks() {
  // Must run before _resolved is cleared, since it finds the watched nodes there.
  _release_watches();
  _resolved.clear();
  _touch.clear();
  _index_of_id.clear();
  _index_of_node.clear();
  _grid.clear();
  _changed.clear();
  _is_changed.clear();
  _unwatched.clear();
  // This copy shares its data with _block_nodes until either is written to, which is what
  // _refresh_touch_blocks checks.
  _resolved_from = _block_nodes;
  _resolved_valid = true;
  if (_block_nodes.isEmpty()) return;
  _resolved.reserve(size_t(_detector_order.size() + _block_nodes.size()));
  QSet<QString> seen;
  auto add = [this](const QString& id) {
    auto it = _block_nodes.constFind(id);
    if (it == _block_nodes.constEnd()) return;
    if (engine::MeshNode* node = entry_node(*it)) _resolved.emplace_back(id, node);
  };
  // Blocks with detectors come first, in order of registration, then the rest in the map's key
  // order: detectors z and b with blocks a, b and z give z, b, a.
  for (const QString& id : _detector_order) {
    seen.insert(id);
    add(id);
  }
  for (auto it = _block_nodes.constBegin(); it != _block_nodes.constEnd(); ++it) {
    if (!seen.contains(it.key())) add(it.key());
  }
  _touch.assign(_resolved.size(), TouchBlock());
  _is_changed.assign(_resolved.size(), 0);
  _index_of_id.reserve(qsizetype(_resolved.size()));
  _index_of_node.reserve(qsizetype(_resolved.size()));
  for (size_t i = 0; i < _resolved.size(); ++i) {
    engine::MeshNode* node = _resolved[i].second;
    _index_of_id.insert(_resolved[i].first, int(i));
    // A node can be watched here only if it has no watcher yet and no other id in this table has
    // it, because _index_of_node holds one index per node. The others are compared again on every
    // refresh.
    const bool mine = !node->watcher() && !_index_of_node.contains(node);
    if (mine) {
      node->set_watcher(this);
      _index_of_node.insert(node, int(i));
    } else {
      _unwatched.push_back(int(i));
    }
    _update_touch_block(int(i));
  }
}

void ClickDispatcher::_update_touch_block(int index) {
  engine::MeshNode* node = _resolved[size_t(index)].second;
  TouchBlock& b = _touch[size_t(index)];
  if (!node) {
    // Gone: queries skip it; nothing brings it back but a new block map.
    _grid.remove(index);
    b.valid = false;
    return;
  }
  const engine::Transform3D& t = node->global_transform();
  const vec3 half = node->mesh() ? node->get_aabb().size * 0.5f : vec3(0.0f);
  // An unchanged block skips the matrix inverse and its placing in the grid, which matters for the
  // unwatched ones that come here on every refresh.
  if (b.valid && b.transform == t && b.half == half) return;
  b.valid = true;
  b.transform = t;
  b.half = half;
  b.to_local = t.affine_inverse();
  const vec3 ext = half + vec3(BODY_TOUCH_MARGIN, BODY_TOUCH_MARGIN + BODY_VERTICAL_MARGIN, BODY_TOUCH_MARGIN);
  // Each local axis, scaled by the transform, adds its full length, so the sphere encloses the
  // grown box at any rotation. Were ext 0.5 on each axis, a scale of (4, 1, 2) would give 2 + 0.5
  // + 1 = 3.5, while the farthest corner is about 2.29 away.
  const float reach = glm::length(t.basis[0]) * ext.x + glm::length(t.basis[1]) * ext.y + glm::length(t.basis[2]) * ext.z;
  b.sphere = glm::vec4(t.origin, reach);
  _grid.place(index, b.sphere);
}

void ClickDispatcher::_refresh_touch_blocks() {
  // Any write to _block_nodes detaches it from the copy in _resolved_from, so a cheap pointer
  // comparison shows that the map was edited or replaced.
  if (!_resolved_valid || !_block_nodes.isSharedWith(_resolved_from)) {
    _resolve_blocks();
    return;
  }
  for (int i : _changed) {
    _is_changed[size_t(i)] = 0;
    _update_touch_block(i);
  }
  _changed.clear();
  for (int i : _unwatched) _update_touch_block(i);
}

// False for a block that has left the map or whose node is gone. Leaving counts only for blocks
// that were really tested, so contact with a missing block stays marked and is no new entry if the
// block returns around the same player or body.
bool ClickDispatcher::_is_tested(const QString& id) const {
  const int i = _index_of_id.value(id, -1);
  return i >= 0 && _resolved[size_t(i)].second;
}

void ClickDispatcher::update_touches_all(const QVariantList& players, const QVariantList& movers) {
  if (players.isEmpty() && movers.isEmpty()) return;
  _refresh_touch_blocks();
  if (_resolved.empty()) return;
  const qint64 now = clock ? clock() : engine::Clock::msec();
  _player_touches(players, now);
  _vehicle_touches(movers, now);
}

void ClickDispatcher::update_touches(const vec3& player_pos, const QVariantMap& block_nodes) {
  set_block_nodes(block_nodes);
  update_touches_all({QVariantMap{{QStringLiteral("pos"), QVariant::fromValue(player_pos)},
                                  {QStringLiteral("who"), QStringLiteral("client")}}});
}

void ClickDispatcher::_player_touches(const QVariantList& players, qint64 now) {
  static const QString ANY = QStringLiteral("any");
  const vec3 margin(PLAYER_RADIUS, PLAYER_HALF_HEIGHT, PLAYER_RADIUS);
  for (const QVariant& pv : players) {
    const QVariantMap pm = pv.toMap();
    const vec3 p = engine::variant_to_vec3(pm.value(QStringLiteral("pos")));
    QString who = pm.value(QStringLiteral("who")).toString();
    if (who.isEmpty()) who = QStringLiteral("client");
    // Nine points along the upright axis and out to the four sides stand for the player's body;
    // one of them inside the grown box is enough.
    const vec3 samples[9] = {p,
                             p + vec3(0, 0.45f, 0),
                             p - vec3(0, 0.45f, 0),
                             p + vec3(0, PLAYER_HALF_HEIGHT, 0),
                             p - vec3(0, PLAYER_HALF_HEIGHT, 0),
                             p + vec3(PLAYER_RADIUS, 0, 0),
                             p - vec3(PLAYER_RADIUS, 0, 0),
                             p + vec3(0, 0, PLAYER_RADIUS),
                             p - vec3(0, 0, PLAYER_RADIUS)};
    QSet<QString>& inside_ids = _player_inside[who];
    QSet<QString> still_inside;
    // Every sample lies within the player's half height of p.
    _candidates.clear();
    _grid.query(p, PLAYER_HALF_HEIGHT, _candidates);
    for (int i : _candidates) {
      if (!_resolved[size_t(i)].second) continue;
      const TouchBlock& b = _touch[size_t(i)];
      const glm::vec4& sphere = b.sphere;
      const vec3 off = p - vec3(sphere);
      const float r = sphere.w + PLAYER_HALF_HEIGHT;
      if (glm::dot(off, off) > r * r) continue;
      const QString& bid = _resolved[size_t(i)].first;
      const vec3 centre(sphere);
      const float reach2 = (sphere.w + PLAYER_HALF_HEIGHT) * (sphere.w + PLAYER_HALF_HEIGHT);
      bool inside = false;
      for (const vec3& s : samples) {
        const vec3 d = s - centre;
        if (glm::dot(d, d) > reach2) continue;
        if (inside_box(b.to_local.xform(s), b.half, margin)) {
          inside = true;
          break;
        }
      }
      if (!inside) continue;
      if (!inside_ids.contains(bid)) {
        inside_ids.insert(bid);
        _player_next_repeat.insert(pair_key(who, bid), now + TOUCH_REPEAT_MS);
        Q_EMIT touched(bid);
        Q_EMIT player_touched(bid, who);
        Q_EMIT player_touched(bid, ANY);
      } else {
        const QString key = pair_key(who, bid);
        auto it = _player_next_repeat.find(key);
        // While the player stays, only player_touched repeats, and the next time counts from now,
        // not from the due time. Were TOUCH_REPEAT_MS 500, an entry at 1000 would repeat at the
        // first update from 1500 on; if that comes at 1510, the next is due at 2010.
        if (it == _player_next_repeat.end() || now >= *it) {
          _player_next_repeat.insert(key, now + TOUCH_REPEAT_MS);
          Q_EMIT player_touched(bid, who);
          Q_EMIT player_touched(bid, ANY);
        }
      }
      still_inside.insert(bid);
    }
    // Leaving: inside before, tested now and not inside.
    for (auto it = inside_ids.begin(); it != inside_ids.end();) {
      if (!still_inside.contains(*it) && _is_tested(*it)) {
        _player_next_repeat.remove(pair_key(who, *it));
        it = inside_ids.erase(it);
      } else {
        ++it;
      }
    }
  }
}

void ClickDispatcher::_vehicle_touches(const QVariantList& movers, qint64 now) {
  const vec3 margin(BODY_TOUCH_MARGIN, BODY_TOUCH_MARGIN + BODY_VERTICAL_MARGIN, BODY_TOUCH_MARGIN);
  std::vector<vec3> samples;
  for (const QVariant& mv : movers) {
    if (!engine::is_map(mv)) continue;
    const QVariantMap m = mv.toMap();
    const QString id = m.value(QStringLiteral("id")).toString();
    const QVariantList list = m.value(QStringLiteral("samples")).toList();
    if (id.isEmpty() || list.isEmpty()) continue;
    samples.clear();
    vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const QVariant& s : list) {
      samples.push_back(engine::variant_to_vec3(s));
      lo = glm::min(lo, samples.back());
      hi = glm::max(hi, samples.back());
    }
    // A sphere round the samples' box: samples (0, 0, 0) and (4, 0, 3) give the middle (2, 0, 1.5)
    // and a radius of 2.5.
    const vec3 mid = (lo + hi) * 0.5f;
    const float spread = glm::length(hi - lo) * 0.5f;
    const QVariantMap skip_map = m.value(QStringLiteral("skip")).toMap();
    // Looked up for every block near the body: a hash set, not the sorted map.
    QSet<QString> skip;
    skip.reserve(skip_map.size());
    for (auto it = skip_map.keyBegin(); it != skip_map.keyEnd(); ++it) skip.insert(*it);
    QSet<QString>& inside_ids = _body_inside[id];
    QSet<QString> still_inside;
    _candidates.clear();
    _grid.query(mid, spread, _candidates);
    for (int i : _candidates) {
      if (!_resolved[size_t(i)].second) continue;
      const TouchBlock& b = _touch[size_t(i)];
      const glm::vec4& sphere = b.sphere;
      // Samples lie along the body: its box, grown by the block's reach, rejects most.
      const vec3 centre(sphere);
      if (glm::any(glm::lessThan(centre, lo - sphere.w)) || glm::any(glm::greaterThan(centre, hi + sphere.w))) continue;
      const QString& bid = _resolved[size_t(i)].first;
      if (skip.contains(bid)) continue;
      // A sample in the grown box lies within the block's reach of its centre.
      const float reach2 = sphere.w * sphere.w;
      bool inside = false;
      for (const vec3& s : samples) {
        const vec3 d = s - centre;
        if (glm::dot(d, d) > reach2) continue;
        if (inside_box(b.to_local.xform(s), b.half, margin)) {
          inside = true;
          break;
        }
      }
      if (!inside) continue;
      // Recorded before the early exit for known contacts, or the sweep below would drop the mark
      // of a body that stays and let it fire again.
      still_inside.insert(bid);
      if (inside_ids.contains(bid)) continue;
      inside_ids.insert(bid);
      const QString key = pair_key(id, bid);
      // Were BODY_REARM_MS 1000, a hit at 5000 would arm the pair again at 6000. A body that
      // leaves and is back at 5400 is marked inside without a signal, and stays silent until it
      // leaves and enters again at 6000 or later.
      if (now >= _body_next.value(key, 0)) {
        _body_next.insert(key, now + BODY_REARM_MS);
        Q_EMIT body_touched(bid, id);
      }
    }
    // Leaving forgets the mark; the earliest next time stays. Skipped blocks keep theirs.
    for (auto it = inside_ids.begin(); it != inside_ids.end();) {
      if (!still_inside.contains(*it) && !skip.contains(*it) && _is_tested(*it)) it = inside_ids.erase(it);
      else ++it;
    }
  }
}
