#pragma once

#include "engine/scene/material.h"

#include <QtGlobal>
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
  // Side of each face of the cube map the sky's light for surfaces is made from.
  int radiance_size = 256;
  // The renderer makes that light once for a new sky and again whenever this
  // changes; the owner bumps it when the sky has changed enough to show.
  quint64 radiance_revision = 1;
  // Free for the owner: what the sky looked like at the last bump, in its own terms.
  double radiance_note = -1.0;
};

using SkyPtr = std::shared_ptr<Sky>;

}  // namespace engine
