/*
 * Moves a character by sweeping a convex shape through the Bullet world and sliding along what it
 * meets. move_and_slide first pushes the body out of overlaps, then repeats sweep, advance and
 * classify, each pass spending the motion the last one left. The kind of surface decides how the
 * remaining motion and the velocity are bent. If no floor was met, a downward probe may still put
 * the body on one. The surface flags, normals and collision list describe the latest call only.
 */
#include "engine/physics/character_body.h"

#include "engine/physics/bullet_util.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/static_colliders.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

namespace engine {

using bullet::from_bt;
using bullet::to_bt;

namespace {

// Filters both sweeps and contact tests. The body itself must be left out, or a sweep would meet
// its own shape at the start.
bool touchable(const CollisionObject* self, const btCollisionObject* co) {
  if (co->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;  // areas
  if (const HeldFilter* f = held_filter(co)) {
    return CollisionObject::layers_touch(self->collision_layer(), self->collision_mask(), f->layer, f->mask);
  }
  const CollisionObject* o = CollisionObject::from_bullet(co);
  return o && o != self && self->collides_with(o);
}

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
  SweepCallback(const CollisionObject* s, const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to), self(s) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return touchable(self, static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
    // A held cell's child index: which block of the cell was met.
    part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestConvexResultCallback::addSingleResult(r, normal_in_world);
  }
  const CollisionObject* self;
  int part = -1;
};

struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
  PenetrationCallback(const CollisionObject* s, const btCollisionObject* b) : self(s), self_bt(b) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return touchable(self, static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    const btScalar d = cp.getDistance();
    // Distance is negative inside an overlap. Only the deepest contact is kept: -0.02 and -0.05
    // leave a depth of 0.05.
    if (d < -depth) {
      depth = -d;
      // The normal on B points from B to A; push ourselves out of the other.
      normal = w0->getCollisionObject() == self_bt ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    }
    return 0;
  }
  const CollisionObject* self;
  const btCollisionObject* self_bt;
  btScalar depth = 0;
  btVector3 normal{0, 0, 0};
};

vec3 slide(const vec3& v, const vec3& n) { return v - n * glm::dot(v, n); }

}  // namespace

CharacterBody::CharacterBody(const QString& name) : CollisionObject(Kind::Character, name) {}

CharacterBody::~CharacterBody() { _remove_from_world(); }

btCollisionObject* CharacterBody::_create_bullet_object(btCollisionShape* shape) {
  // Kinematic: rigid bodies meet it as an unmoving wall; it moves only by code.
  auto* o = new btCollisionObject();
  o->setCollisionShape(shape);
  o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
  o->setActivationState(DISABLE_DEACTIVATION);
  return o;
}

void CharacterBody::set_up_direction(const vec3& up) {
  // A vector near zero has no direction to normalise, so the previous up stays.
  if (glm::dot(up, up) > 1e-12f) _up = glm::normalize(up);
}

CharacterBody::Surface CharacterBody::_classify(const vec3& n) const {
  const float tolerance = 0.01f;
  // Rounding can take the dot product just past 1, where acos gives NaN, hence the clamp. At the
  // default limit of about 45 degrees the tolerance adds some 0.57, so a 45.5 degree slope is
  // floor and a 46 degree one is wall.
  const float from_up = std::acos(std::clamp(glm::dot(n, _up), -1.0f, 1.0f));
  if (from_up <= _floor_max_angle + tolerance) return Surface::Floor;
  if (PI - from_up <= _floor_max_angle + tolerance) return Surface::Ceiling;
  return Surface::Wall;
}

// Needs a non-zero motion, as its length is a divisor; both callers see to that.
bool CharacterBody::_sweep(const vec3& motion, Hit& hit) const {
  PhysicsWorld* w = physics_world();
  if (!w || !_bt_object()) return false;
  btTransform local;
  // Only this one shape is swept, while _recover tests the whole Bullet object.
  btConvexShape* shape = _first_convex_shape(&local);
  if (!shape) return false;
  // Reach safe_margin further, so that stopping short of a surface counts as meeting it.
  const float len = glm::length(motion);
  const vec3 reach = motion * ((len + _safe_margin) / len);
  const btTransform from = _bullet_pose() * local;
  btTransform to = from;
  to.setOrigin(from.getOrigin() + to_bt(reach));
  SweepCallback cb(this, from.getOrigin(), to.getOrigin());
  w->bullet_world()->convexSweepTest(shape, from, to, cb, 0);
  if (!cb.hasHit()) return false;
  // Converts a fraction of the longer reach into one of the motion itself. With len 0.1 and margin
  // 0.001, Bullet's 0.5 becomes 0.505; a value above 1 means the surface lies just past the end of
  // the motion.
  hit.fraction = float(cb.m_closestHitFraction) * (len + _safe_margin) / len;
  const btVector3 n = cb.m_hitNormalWorld.length2() > 0 ? cb.m_hitNormalWorld.normalized() : btVector3(0, 0, 0);
  hit.normal = from_bt(n);
  hit.point = from_bt(cb.m_hitPointWorld);
  hit.collider = CollisionObject::from_bullet(cb.m_hitCollisionObject);
  hit.node = CollisionObject::hit_node(cb.m_hitCollisionObject, cb.part);
  return true;
}

void CharacterBody::_translate(const vec3& d) {
  if (glm::dot(d, d) > 0.0f) set_global_position(global_position() + d);
}

vec3 CharacterBody::_advance(const vec3& motion, const Hit& hit) {
  const float len = glm::length(motion);
  const vec3 dir = motion / len;
  // Back off along the course so that the gap to the surface becomes safe_margin
  // (from a surface already touched, by at most safe_margin behind the start).
  const float approach = -glm::dot(dir, hit.normal);
  // Dividing by the cosine turns a gap along the normal into a distance along the course: at 60
  // degrees from the normal, a margin of 0.001 needs 0.002. On a grazing course the quotient would
  // explode, so the full length stands in and the clamp bounds the result.
  const float back = approach > 1e-4f ? _safe_margin / approach : len;
  const float travel = std::clamp(len * hit.fraction - back, -_safe_margin, len);
  _translate(dir * travel);
  // When travel is negative, the rest comes out longer than the motion was.
  return motion - dir * travel;
}

void CharacterBody::_recover() {
  PhysicsWorld* w = physics_world();
  btCollisionObject* self = _bt_object();
  if (!w || !self || !_has_shapes()) return;
  // Each pass resolves just the deepest overlap, so a corner between two walls may take several.
  // Overlap remaining after four passes is left in place.
  for (int i = 0; i < 4; ++i) {
    self->setWorldTransform(_bullet_pose());
    PenetrationCallback cb(this, self);
    w->bullet_world()->contactTest(self, cb);
    if (cb.depth < 1e-4) return;
    _translate(from_bt(cb.normal) * float(cb.depth + _safe_margin));
  }
}

bool CharacterBody::move_and_slide(double delta) {
  // Read before the flags are cleared; wall handling and the floor snap both depend on the earlier
  // state.
  const bool was_on_floor = _on_floor;
  _on_floor = _on_wall = _on_ceiling = false;
  _floor_normal = _wall_normal = vec3(0.0f);
  _collisions.clear();

  PhysicsWorld* w = physics_world();
  if (w) w->flush();
  vec3 motion = _velocity * float(delta);
  if (!w || !_bt_object()) {
    _translate(motion);
    return false;
  }
  _recover();

  // Motion still left when the slides run out is dropped.
  for (int i = 0; i < _max_slides; ++i) {
    if (glm::dot(motion, motion) < 1e-12f) break;
    Hit hit;
    if (!_sweep(motion, hit)) {
      _translate(motion);
      break;
    }
    const vec3 rest = _advance(motion, hit);
    const vec3 n = hit.normal;
    _collisions.push_back({QPointer<CollisionObject>(hit.collider), QPointer<Node>(hit.node), n, hit.point});
    switch (_classify(n)) {
      case Surface::Floor: {
        _on_floor = true;
        _floor_normal = n;
        // Keep the sideways course and follow the slope; what pressed down is used up.
        const vec3 side = rest - _up * glm::dot(rest, _up);
        const float up_n = glm::dot(_up, n);
        // Lifts or lowers the sideways course until it is perpendicular to n. On a 45 degree rise,
        // a side of 0.1 gives 0.1 across and 0.1 up, so horizontal speed is not lost to the slope.
        motion = side - _up * (glm::dot(side, n) / up_n);
        const float vdown = glm::dot(_velocity, _up);
        // Upward velocity is kept, so a jump begun on the floor survives the contact.
        if (vdown < 0.0f) _velocity -= _up * vdown;
        break;
      }
      case Surface::Wall: {
        _on_wall = true;
        _wall_normal = n;
        vec3 wn = n;
        // The earlier state counts too, because a wall may be met before the floor in this call.
        // With up = +Y, a normal of (-0.8, 0.6, 0) becomes (-1, 0, 0), and a push of 0.1 along +X
        // stops instead of climbing 0.048.
        if (_on_floor || was_on_floor) {
          // Standing: a steep slope blocks like an upright wall.
          const vec3 flat = n - _up * glm::dot(n, _up);
          if (glm::dot(flat, flat) > 1e-8f) wn = glm::normalize(flat);
        }
        motion = slide(rest, wn);
        // Velocity already leading away from the wall is left alone.
        if (glm::dot(_velocity, wn) < 0.0f) _velocity = slide(_velocity, wn);
        break;
      }
      case Surface::Ceiling: {
        _on_ceiling = true;
        motion = slide(rest, n);
        if (glm::dot(_velocity, n) < 0.0f) _velocity = slide(_velocity, n);
        break;
      }
    }
  }

  if (!_on_floor) _snap_to_floor(was_on_floor);
  // Neither _recover nor the snap adds to _collisions, so the result can be false while _on_floor
  // is true.
  return !_collisions.empty();
}

void CharacterBody::_snap_to_floor(bool was_on_floor) {
  if (!was_on_floor || _snap_length <= 0.0f || glm::dot(_velocity, _up) > 1e-4f) return;
  // Kept because _advance moves the body while probing; a probe that finds no floor must put it
  // back.
  const vec3 start = global_position();
  vec3 motion = -_up * _snap_length;
  for (int i = 0; i < 4; ++i) {
    Hit hit;
    if (!_sweep(motion, hit)) break;
    const vec3 rest = _advance(motion, hit);
    if (_classify(hit.normal) == Surface::Floor) {
      _on_floor = true;
      _floor_normal = hit.normal;
      return;
    }
    // Off an edge: slide down its rounded side, keeping the downward reach.
    const float down = -glm::dot(rest, _up);
    vec3 next = slide(rest, hit.normal);
    const float next_down = -glm::dot(next, _up);
    // Gives up when the surface turns most of the descent aside. With 0.06 of drop left, a slide
    // dropping 0.03 is doubled to regain 0.06, while one dropping 0.01 is under the 0.018 limit
    // and ends the probe.
    if (down < 1e-5f || next_down < 0.3f * down) break;
    motion = next * (down / next_down);
  }
  set_global_position(start);
}

}  // namespace engine
