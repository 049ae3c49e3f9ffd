#pragma once

#include "engine/math/color.h"
#include "engine/math/math.h"
#include "engine/scene/standard_material.h"

#include <QPointF>
#include <QString>
#include <optional>
#include <vector>

namespace engine {
class Camera3D;
class CollisionObject;
class Label3D;
class MeshNode;
class Node;
class PhysicsWorld;
}  // namespace engine

// What the three gizmo tools build their handles from and pick them with:
// materials and colours, the floating label, axes, and the mouse ray.
namespace gizmo {

inline constexpr float RAY_LENGTH = 100000.0f;
inline constexpr float XRAY_SIZE = 1.02f;
inline constexpr float XRAY_BRIGHTEN = 1.5f;
inline constexpr float XRAY_ALPHA = 0.3f;
inline constexpr int XRAY_PRIORITY = 15;
inline constexpr float LABEL_PIXEL_SIZE = 0.0012f;
inline constexpr int LABEL_PRIORITY = 30;
inline constexpr int LABEL_OUTLINE = 12;
// Above the block the label floats, in metres.
inline constexpr float LABEL_HEIGHT = 1.2f;

// The six handle directions in build order: +X, -X, +Y, -Y, -Z, +Z.
extern const engine::vec3 DIRECTIONS[6];

bool is_live(const engine::Node* node);

// Unshaded and alpha-blended.
engine::StandardMaterialPtr flat_material(const engine::Color& colour);
// The see-through look of an axis colour: brighter (values above 1 kept),
// faint, drawn over everything.
engine::Color xray_color(const engine::Color& axis_colour);
engine::StandardMaterialPtr xray_material(const engine::Color& axis_colour);
// The hovered look of a handle of that base colour.
engine::Color highlight_color(const engine::Color& base);
// Red X, green Y, blue Z.
engine::Color axis_color(const engine::vec3& direction);

// The axis a direction lies most nearly along: X beats Y beats Z on ties.
int axis_index(const engine::vec3& v);
// That axis as a signed unit vector (+ when its component is not above 0.0001 in size).
engine::vec3 principal_axis(const engine::vec3& v);

// The yellow constant-size label that follows a drag, not yet in the tree.
engine::Label3D* make_label(const QString& name, const QString& first_text);

// A block's mesh box size in its own axes, each component that is not
// finite or not above 0.0001 counted as 1; (1, 1, 1) without a mesh.
engine::vec3 mesh_size(const engine::MeshNode* block);
// The block's rotation alone, orthonormalised.
engine::mat3 orientation(const engine::MeshNode* block);

struct Ray {
  engine::vec3 from{0.0f};
  engine::vec3 dir{0.0f};  // unit
};
// From the camera through a point of the view (view pixels).
std::optional<Ray> mouse_ray(const engine::Camera3D& camera, const QPointF& view_point);
// The direction the camera looks along.
engine::vec3 view_direction(const engine::Camera3D& camera);
// Where the ray meets the plane, ahead of its start and within the ray's length.
std::optional<engine::vec3> plane_hit(const Ray& ray, const engine::vec3& point, const engine::vec3& normal);

// A pick sphere of a handle body, for rays that start inside it.
struct PickSphere {
  engine::CollisionObject* body = nullptr;
  engine::vec3 center{0.0f};
  float radius = 0.0f;
};
// The body the ray picks on the layers: a sphere the ray starts inside
// first (the physics ray passes out of a shape it starts in without a hit),
// else the physics ray's first hit. Null for none.
engine::CollisionObject* pick(engine::PhysicsWorld& world, const Ray& ray, uint32_t mask,
                              const std::vector<PickSphere>& spheres,
                              const std::vector<const engine::CollisionObject*>& exclude = {},
                              engine::vec3* hit_point = nullptr);

}  // namespace gizmo
