#pragma once

#include "engine/scene/node3d.h"
#include "engine/scene/render_scene.h"

#include <memory>

namespace engine {

// A 3D world of its own: everything below it registers with this node's render
// scene instead of the tree's default one (previews, sub-viewports).
class World3D : public Node3D {
  Q_OBJECT
public:
  explicit World3D(const QString& name = QStringLiteral("World3D"));
  ~World3D() override;
  RenderScene* render_scene() const { return _scene.get(); }

private:
  std::unique_ptr<RenderScene> _scene;
};

}  // namespace engine
