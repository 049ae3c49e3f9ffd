#pragma once

#include "engine/math/math.h"
#include "engine/scene/node3d.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <cstdint>

namespace engine {
class Area;
class CollisionShape;
}  // namespace engine

// The node of a ClickDetector entity: an invisible, ray-pickable box around
// its parent block (or model) that the click dispatcher's mouse ray finds.
// Its creator puts it at the block's origin, so the unit box scaled by the
// block covers the block exactly.
class ClickDetectorNode : public engine::Node3D {
  Q_OBJECT
public:
  static constexpr uint32_t LAYER_CLICK = 256;
  static constexpr const char* AREA_NAME = "ClickArea";

  ClickDetectorNode();

  bool left_enabled = true;
  bool right_enabled = true;
  bool wheel_enabled = false;
  double max_distance = 50.0;
  // Set by whoever creates the node.
  QString parent_block_id;

  // Works before the node is in the tree (the area is built on the spot).
  void apply(const QVariantMap& entity);
  void set_click_shape_size(const engine::vec3& size);
  // In the Studio the area takes no part in picking and senses nothing.
  void set_editor_mode(bool on);
  // "left", "right" or "wheel"; anything else is ignored.
  void handle_click(const QString& kind);

  engine::Area* click_area() const;
  engine::vec3 click_shape_size() const;

Q_SIGNALS:
  void clicked();
  void right_clicked();
  void wheel_clicked();

protected:
  void ready() override;

private:
  void _ensure_area();
  void _set_box(const engine::vec3& size);

  QPointer<engine::Area> _area;
  QPointer<engine::CollisionShape> _shape;
};
