#pragma once

#include "engine/scene/mesh.h"

#include <QOpenGLExtraFunctions>

namespace engine {

class DrawOrder;
class GpuResources;
class InstanceBatches;
class LabelPass;
class MeshPass;

// Draws the sorted blended surfaces and labels after the opaque pass and the
// sky, then the overlays (gizmos, outlines, labels without depth test) on top.
// Consecutive members of one batch go in one instanced call.
class OverlayPass {
public:
  void init(QOpenGLExtraFunctions* gl);
  void draw(DrawOrder& order, InstanceBatches& batches, const LabelPass& labels, MeshPass& mesh, GpuResources& res,
            int& draw_calls);

private:
  QOpenGLExtraFunctions* _gl = nullptr;
  MeshPtr _label_quad;  // unit quad in the x-y plane
};

}  // namespace engine
