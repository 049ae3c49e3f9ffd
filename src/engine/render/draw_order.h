#pragma once

#include "engine/render/instance_list.h"

#include <vector>

namespace engine {

struct Batch;

// One blended surface instance or label, drawn after the opaque pass.
struct SortedDraw {
  bool overlay;  // drawn without depth test, after everything else
  int priority;
  float depth;   // along the view axis
  int batch;     // -1 for a label
  int index;     // member of the batch, or label draw
};

// The blended and overlay draws of a frame in their order: depth-tested ones
// before overlays, each by priority and then back to front; their instance
// data is packed into one list in that order.
class DrawOrder {
public:
  std::vector<SortedDraw>& draws() { return _draws; }
  const std::vector<SortedDraw>& draws() const { return _draws; }
  void clear() { _draws.clear(); }
  void sort_and_pack(const std::vector<Batch>& batches, const std::vector<float>& label_instances);
  InstanceList& list() { return _list; }

private:
  std::vector<SortedDraw> _draws;
  InstanceList _list;
};

}  // namespace engine
