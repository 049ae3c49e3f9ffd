#pragma once

#include "engine/scene/node3d.h"

#include <QPointer>
#include <QString>

class Connector;
class FileInteractions;

namespace engine {
class Camera3D;
}  // namespace engine

// What the world-scene hub asks of the outline drawer that frames the
// selected blocks.
class OutlineDrawer : public engine::Node3D {
  Q_OBJECT
public:
  using engine::Node3D::Node3D;

  QPointer<engine::Camera3D> camera;

  virtual void init(Connector* hub, engine::Camera3D* view_camera, const QString& highlight_path,
                    FileInteractions* file_io) {
    camera = view_camera;
  }
  // Reads the block list again from the hub.
  virtual void _update_blocks() {}
};
