#pragma once

#include "engine/physics/collision_object.h"

#include <vector>

namespace engine {

struct SlideCollision {
  // The body met; null for a collider the world holds for a node (a solid mesh node).
  QPointer<CollisionObject> collider;
  // What was met: the body, or the node a held collider stands for.
  QPointer<Node> node;
  vec3 normal{0.0f};    // away from the collider
  vec3 position{0.0f};  // contact point
};

// A body moved by code: move_and_slide sweeps its first convex shape (usually
// a capsule) along velocity × delta, stopping safe_margin short of what it
// meets and sliding along it, up to max_slides times.
//
// A surface whose normal lies within floor_max_angle of up_direction is floor,
// within it of the opposite a ceiling, else a wall. On a floor the body keeps
// its sideways course and follows the floor's slope (it does not slide down a
// floor); while on a floor, walls block sideways only (no climbing steep
// slopes). After the slide, a body that stood on a floor before and is not
// moving up is pulled down onto a floor up to floor_snap_length below.
// Platform velocity and stepping up are left to the caller.
class CharacterBody : public CollisionObject {
  Q_OBJECT
public:
  explicit CharacterBody(const QString& name = QStringLiteral("CharacterBody"));
  ~CharacterBody() override;

  vec3 velocity() const { return _velocity; }
  void set_velocity(const vec3& v) { _velocity = v; }

  vec3 up_direction() const { return _up; }
  void set_up_direction(const vec3& up);
  float floor_max_angle() const { return _floor_max_angle; }
  void set_floor_max_angle(float radians) { _floor_max_angle = radians; }
  float floor_snap_length() const { return _snap_length; }
  void set_floor_snap_length(float l) { _snap_length = std::max(0.0f, l); }
  float safe_margin() const { return _safe_margin; }
  void set_safe_margin(float m) { _safe_margin = std::max(0.0f, m); }
  int max_slides() const { return _max_slides; }
  void set_max_slides(int n) { _max_slides = std::max(1, n); }

  // Moves the body; velocity loses what the surfaces met took from it. True
  // when it touched anything on the way. Outside a world it moves freely.
  bool move_and_slide(double delta = 1.0 / 60.0);

  bool is_on_floor() const { return _on_floor; }
  bool is_on_wall() const { return _on_wall; }
  bool is_on_ceiling() const { return _on_ceiling; }
  vec3 floor_normal() const { return _floor_normal; }
  vec3 wall_normal() const { return _wall_normal; }
  const std::vector<SlideCollision>& slide_collisions() const { return _collisions; }
  int slide_collision_count() const { return int(_collisions.size()); }

protected:
  btCollisionObject* _create_bullet_object(btCollisionShape* shape) override;

private:
  struct Hit {
    float fraction = 1.0f;
    vec3 normal{0.0f};
    vec3 point{0.0f};
    CollisionObject* collider = nullptr;
    Node* node = nullptr;
  };
  enum class Surface { Floor, Wall, Ceiling };
  bool _sweep(const vec3& motion, Hit& hit) const;
  // Moves along motion up to the hit, keeping safe_margin from the surface; returns the distance left.
  vec3 _advance(const vec3& motion, const Hit& hit);
  void _translate(const vec3& d);
  void _recover();
  void _snap_to_floor(bool was_on_floor);
  Surface _classify(const vec3& n) const;

  vec3 _velocity{0.0f};
  vec3 _up{0.0f, 1.0f, 0.0f};
  float _floor_max_angle = 0.785398f;
  float _snap_length = 0.1f;
  float _safe_margin = 0.001f;
  int _max_slides = 6;
  bool _on_floor = false;
  bool _on_wall = false;
  bool _on_ceiling = false;
  vec3 _floor_normal{0.0f};
  vec3 _wall_normal{0.0f};
  std::vector<SlideCollision> _collisions;
};

}  // namespace engine
