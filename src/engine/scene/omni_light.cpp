#include "engine/scene/omni_light.h"

namespace engine {

OmniLight::OmniLight(const QString& name) : Light3D(name) {}

}  // namespace engine
