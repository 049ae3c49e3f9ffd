#pragma once

class QWidget;
namespace engine {
class Camera3D;
class Node;
class Viewport3D;
class World3D;
}  // namespace engine

// The 3D view of a Studio window: a GL view filling `panel` that lets the
// mouse through to the window's input handling, and a world of its own
// ("SubViewport", added under `owner`) seen through a current camera.
struct StudioSubview {
  engine::Viewport3D* container = nullptr;
  engine::World3D* world = nullptr;
  engine::Camera3D* camera = nullptr;

  static StudioSubview make(QWidget* panel, engine::Node* owner);
  // Draws the world through the camera.
  void show() const;
};
