/*
 * Creates a render scene that this node alone owns and that is destroyed with it.
 */
#include "engine/scene/world3d.h"

namespace engine {

World3D::World3D(const QString& name) : Node3D(name), _scene(std::make_unique<RenderScene>()) {}

World3D::~World3D() = default;

}  // namespace engine
