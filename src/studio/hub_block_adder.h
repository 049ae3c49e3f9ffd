#pragma once

#include "engine/math/math.h"

#include <QString>

class Connector;
class QWidget;

namespace engine {
class MeshNode;
}

// Inserting a block into the world scene: under the mouse in the 3D view, on
// whatever the pointer's ray meets first (the ground included), else on the
// floor a few metres ahead of the camera. The hub's own insert commands are
// not there yet; this is the part of them the Studio's Add controls need.
class HubBlockAdder {
public:
  static constexpr float MAX_RAY = 100000.0f;
  static constexpr float AHEAD = 4.0f;
  static constexpr float GRID = 0.5f;

  // The new block (placed, under parent_id when one is given), or null with
  // a console line when the hub has no world model or the model made none.
  static engine::MeshNode* add_block(Connector* hub, QWidget* view_container, const QString& shape,
                                     const QString& parent_id);

  // Where a block of that shape stands on what lies under the mouse.
  static engine::vec3 spawn_position(Connector* hub, QWidget* view_container, const QString& shape);

  // The pointer in view pixels: the container's pixels scaled to the view's
  // size, kept within one view size around the view.
  static engine::vec2 view_point(const engine::vec2& container_point, const engine::vec2& container_size,
                                 const engine::vec2& view_size);
  // To the nearest multiple of the grid; a value halfway goes up.
  static float round_to_grid(float v);
};
