#pragma once

#include "engine/math/math.h"
#include "studio/viewport/snap_modes.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <optional>

namespace engine {
class MeshNode;
}  // namespace engine

// What a free drag in the 3D view remembers from its press to its release.
struct FreeDragState {
  // One block that moves, with where it stood at the press.
  struct Member {
    QPointer<engine::MeshNode> block;
    engine::vec3 start{0.0f};
  };

  // Set from the press on a block to the end, even once the lead is freed.
  bool armed = false;
  // The mouse has travelled past the threshold.
  bool active = false;
  // The drag opened an undo step that it still has to close.
  bool undo_open = false;
  // The pressed block; it alone is fitted to the surface under the mouse.
  QPointer<engine::MeshNode> drag_block;
  // Every block that moves, the lead among them.
  QList<Member> group;
  // The press point; the plane facing the camera over empty sky passes through it.
  engine::vec3 anchor{0.0f};
  // The lead's origin minus the pressed point, flat; keeps the block from
  // jumping under the mouse at the first motion.
  engine::vec3 grab_offset{0.0f};
  // 3D-view pixels.
  QPointF press_point;
};

// The geometry of one drag step, apart from the scene so it can be checked
// on its own.
namespace free_drag {

// The nearest multiple of step; exactly half-way goes to the larger one.
// A step of 0 or less leaves the value.
double to_grid(double value, double step);
// How far an edge pulls: the snap tolerance, or just over half a grid step
// when that is larger, so a gridded target can still reach a face.
double edge_tolerance(double step);
// Half the height of the block's mesh box as scaled (not turned).
float half_height(const engine::MeshNode* block);
// The target on the grid in x and z, then edge-snapped in x and then in z
// (z seeing the new x) when edge snapping is on. The height is kept.
engine::vec3 fit_target(engine::vec3 target, double step, const engine::vec3& half, const SnapNeighbors& others,
                        bool edge_snap);
// The ray's meeting with the plane through origin with the given normal;
// none when it runs parallel, or meets behind the start or past its length.
std::optional<engine::vec3> plane_meeting(const engine::vec3& from, const engine::vec3& dir, const engine::vec3& origin,
                                          const engine::vec3& normal, float length);

}  // namespace free_drag
