#include "engine/scene/directional_light.h"

namespace engine {

DirectionalLight::DirectionalLight(const QString& name) : Light3D(name) {}

}  // namespace engine
