#pragma once

#include "engine/render/frame_lighting.h"
#include "engine/render/frame_view.h"
#include "engine/render/light_list.h"
#include "engine/render/shadow_cascades.h"

namespace engine {

// Everything a frame's passes share, gathered by GLRenderer::prepare().
struct FrameState {
  bool have_camera = false;
  FrameView view;
  FrameLighting lighting;
  ShadowCascades shadows;
  TileLightList lights;
};

}  // namespace engine
