/*
 * Sorts the frame's blended and overlay draws and copies their instance data into one list, so
 * slot i of the list belongs to draw i.
 */
#include "engine/render/draw_order.h"

#include "engine/render/instance_batches.h"

#include <algorithm>
#include <cstring>

namespace engine {

void DrawOrder::sort_and_pack(const std::vector<Batch>& batches, const std::vector<float>& label_instances) {
  // Stable, so draws equal in all three keys keep their gathering order; larger depth goes first,
  // so depth 9 comes before depth 4.
  std::stable_sort(_draws.begin(), _draws.end(), [](const SortedDraw& a, const SortedDraw& b) {
    if (a.overlay != b.overlay) return !a.overlay;
    if (a.priority != b.priority) return a.priority < b.priority;
    return a.depth > b.depth;
  });
  _list.data.resize(_draws.size() * INSTANCE_FLOATS);
  for (size_t i = 0; i < _draws.size(); ++i) {
    const SortedDraw& s = _draws[i];
    const float* src = s.batch >= 0 ? &batches[size_t(s.batch)].member_data[size_t(s.index) * INSTANCE_FLOATS]
                                    : &label_instances[size_t(s.index) * INSTANCE_FLOATS];
    std::memcpy(&_list.data[i * INSTANCE_FLOATS], src, INSTANCE_FLOATS * sizeof(float));
  }
  _list.count = int(_draws.size());
  _list.compacted = true;
}

}  // namespace engine
