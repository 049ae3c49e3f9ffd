#pragma once

#include "engine/core/node.h"
#include "engine/math/math.h"

#include <QPointF>
#include <QPointer>
#include <optional>

namespace engine {
class Camera3D;
class HeldInput;
class Node3D;
}  // namespace engine

// The simplest fly camera a 3D sub-view can be given: held W/A/S/D/Q/E fly
// it, a right-button drag turns it. It makes its own camera.
class EditorCamera : public engine::Node {
  Q_OBJECT
public:
  static constexpr double FLY_SPEED = 5.0;         // m/s
  static constexpr double TURN_PER_PIXEL = 0.002;  // radians
  static constexpr engine::vec3 START_POSITION{0.0f, 5.0f, 0.0f};
  static constexpr engine::vec3 START_ROTATION{-0.4f, 0.0f, 0.0f};

  EditorCamera();

  // None until init.
  QPointer<engine::Camera3D> camera;
  QPointer<engine::Node3D> viewport;
  // Where the held keys are read; without it the keys fly nothing.
  const engine::HeldInput* held = nullptr;

  // Makes the camera, current, inside the sub-view when there is one (else
  // kept under this node).
  void init(engine::Node3D* sub_view);

  void process(double delta) override;
  void input(engine::InputEvent& event) override;

private:
  std::optional<QPointF> _last_mouse;
};
