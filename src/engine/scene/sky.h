#pragma once

#include "engine/scene/material.h"

#include <memory>

namespace engine {

// The sky of an environment: a sky material (a ShaderMaterial with a sky()
// function, or a ProceduralSkyMaterial) and how its radiance is processed.
class Sky {
public:
  enum class ProcessMode { Automatic, HighQuality, HighQualityIncremental, RealTime };
  static std::shared_ptr<Sky> create(const MaterialPtr& material = nullptr) {
    auto s = std::make_shared<Sky>();
    s->material = material;
    return s;
  }
  MaterialPtr material;
  ProcessMode process_mode = ProcessMode::Automatic;
  int radiance_size = 256;
};

using SkyPtr = std::shared_ptr<Sky>;

}  // namespace engine
