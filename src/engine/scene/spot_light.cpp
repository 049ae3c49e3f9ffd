#include "engine/scene/spot_light.h"

namespace engine {

SpotLight::SpotLight(const QString& name) : Light3D(name) {}

}  // namespace engine
