#pragma once

#include "engine/math/math.h"
#include "studio/viewport/outline_drawer.h"

#include <QList>
#include <array>
#include <optional>

namespace engine {
class Camera3D;
class MeshNode;
}  // namespace engine

// The geometry of a selection outline: the unit box's corners and edges, the
// box around a group of blocks and how thick the bars are drawn.
namespace outline_box {

// Each coordinate ±0.5; corner i is (−,−,−), (+,−,−), (+,+,−), (−,+,−), then
// the same four at +z.
extern const std::array<engine::vec3, 8> CORNERS;
// Pairs of corner indices: the bottom ring, the top ring, then the uprights.
extern const std::array<std::array<int, 2>, 12> EDGES;

// Bars keep about this many screen pixels of thickness.
constexpr float OUTLINE_PIXELS = 1.4f;
// Thickness cap (m) when there is no camera to measure pixels with.
constexpr float EDGE_THICKNESS = 0.03f;
// The visible height assumed while the camera is not shown in a view.
constexpr float FALLBACK_VIEW_HEIGHT = 900.0f;

// The axis along which corner a to corner b runs.
int edge_axis(const engine::vec3& a, const engine::vec3& b);

// The bar thickness for a box whose smallest side is min_side: about
// OUTLINE_PIXELS on screen, never thicker than a quarter of that side.
float thickness_without_camera(float min_side);
float thickness_for_camera(float min_side, float camera_distance, float fov_degrees, float view_height);
// Both above: the camera's distance to point, its field of view and view height.
float bar_thickness(float min_side, const engine::Camera3D* camera, const engine::vec3& point);

// One bar of a box of full size `size`: its extents and its centre in the
// box's frame, overrunning each corner by half the thickness.
struct Bar {
  engine::vec3 size{0.0f};
  engine::vec3 position{0.0f};
};
Bar bar_for_edge(int edge, const engine::vec3& size, float thickness);

// The box around every mesh corner of the blocks, in the reference block's
// orientation (world axes without a usable one); none when nothing measures.
std::optional<OutlineFrame> frame_from_blocks(const QList<engine::MeshNode*>& blocks, engine::MeshNode* reference);

bool is_finite(const engine::vec3& v);
bool is_finite(const engine::mat3& m);

}  // namespace outline_box
