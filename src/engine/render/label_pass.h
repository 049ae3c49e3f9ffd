#pragma once

#include "engine/render/draw_order.h"
#include "engine/render/frame_view.h"
#include "engine/scene/render_records.h"

#include <vector>

namespace engine {

// One label to draw this frame: its image (as the texture to make from it)
// and how it is drawn.
struct LabelDraw {
  quint64 owner;
  const Image* image;  // in the scene's record, valid until the next sync
  quint64 image_revision;
  bool shaded;
  bool double_sided;
  unsigned texture = 0;  // filled by the GL side
};

// Turns the scene's label records into quads facing the camera as their
// billboard mode says, leaves out the ones outside the view, and queues the
// rest with the blended draws.
class LabelPass {
public:
  void prepare(const std::vector<LabelRecord>& labels, const FrameView& view, std::vector<SortedDraw>& sorted);
  std::vector<LabelDraw>& draws() { return _draws; }
  const std::vector<LabelDraw>& draws() const { return _draws; }
  // INSTANCE_FLOATS per draw: the quad's transform and the alpha.
  const std::vector<float>& instances() const { return _instances; }

private:
  std::vector<LabelDraw> _draws;
  std::vector<float> _instances;
};

}  // namespace engine
