/*
 * Walks the depth-sorted list once and turns it into draw calls, keeping its order. A run of
 * neighbours from one batch becomes one instanced call, while a label is drawn alone on a shared
 * quad. The position in the list is also the first instance in the order's buffer, so the two must
 * stay in step.
 */
#include "engine/render/overlay_pass.h"

#include "engine/geometry/primitives.h"
#include "engine/render/draw_order.h"
#include "engine/render/gpu_resources.h"
#include "engine/render/instance_batches.h"
#include "engine/render/label_pass.h"
#include "engine/render/mesh_pass.h"

namespace engine {

void OverlayPass::init(QOpenGLExtraFunctions* gl) {
  _gl = gl;
  if (!_label_quad) _label_quad = Primitives::quad(vec2(1.0f));
}

void OverlayPass::draw(DrawOrder& order, InstanceBatches& batches, const LabelPass& labels, MeshPass& mesh, GpuResources& res,
                       int& draw_calls) {
  const std::vector<SortedDraw>& sorted = order.draws();
  if (sorted.empty()) return;
  const GpuResources::Surface* quad = res.surface(_label_quad, 0);
  const GLuint buffer = order.list().buffer;
  size_t i = 0;
  while (i < sorted.size()) {
    const SortedDraw& s = sorted[i];
    // Batches 3, 3, 5 give calls with (first, count) of (0, 2) and (2, 1). A negative batch marks
    // a label.
    size_t j = i + 1;
    if (s.batch >= 0) {
      while (j < sorted.size() && sorted[j].batch == s.batch) ++j;
      Batch& b = batches.batches()[size_t(s.batch)];
      const GpuResources::Surface* gs = res.surface(b.mesh, b.surface);
      if (gs && mesh.apply(b.look, res)) {
        _gl->glBindVertexArray(gs->vao);
        res.bind_instances(buffer, int(i));
        res.draw(*gs, int(j - i));
        ++draw_calls;
      }
    } else if (mesh.apply_label(labels.draws()[size_t(s.index)], s.overlay)) {
      _gl->glBindVertexArray(quad->vao);
      res.bind_instances(buffer, int(i));
      res.draw(*quad, 1);
      ++draw_calls;
    }
    // Moves on even when nothing was drawn, so later offsets still match.
    i = j;
  }
}

}  // namespace engine
