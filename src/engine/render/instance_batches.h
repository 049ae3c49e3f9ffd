#pragma once

#include "engine/render/draw_order.h"
#include "engine/render/frame_view.h"
#include "engine/render/instance_list.h"
#include "engine/render/shadow_cascades.h"
#include "engine/render/surface_look.h"
#include "engine/scene/render_records.h"

#include <QtGlobal>
#include <unordered_map>
#include <vector>

namespace engine {

// Instances of one mesh surface that share a look, drawn by one instanced
// call per list: list 0 holds those the camera sees, list 1 + c those that
// shadow cascade c sees.
struct Batch {
  static constexpr int LISTS = 1 + ShadowCascades::MAX;
  bool alive = false;
  quint64 key = 0;
  MeshPtr mesh;
  int surface = 0;
  SurfaceLook look;
  std::vector<int> members;        // mesh record slots
  std::vector<float> member_data;  // INSTANCE_FLOATS per member
  InstanceList lists[LISTS];
  // Blended and overlay batches are drawn member by member in sorted order.
  bool sorted() const { return look.transparent || look.no_depth_test; }
};

// Groups a scene's mesh records into batches and keeps them current from
// frame to frame: a moved instance is patched in place, a changed one moves
// batch, and while the view stands still only changed instances are culled.
class InstanceBatches {
public:
  struct Stats {
    int objects = 0;  // opaque instances the camera sees
    int culled = 0;   // instances left out by the frustum or visibility range
    int batches = 0;  // live batches
  };

  void update(quint64 scene_id, const std::vector<MeshRecord>& records, const FrameView& view, const ShadowCascades& shadows);
  // Blended and overlay instances the camera sees.
  void collect_sorted(const std::vector<MeshRecord>& records, const FrameView& view, std::vector<SortedDraw>& out) const;

  std::vector<Batch>& batches() { return _batches; }
  const std::vector<Batch>& batches() const { return _batches; }
  // Opaque batches in drawing order: by priority, then as they were made.
  const std::vector<int>& opaque_order() const { return _opaque_order; }
  // The lists of a batch that this frame draws (camera, then cascades).
  int lists_in_use(const Batch& b) const { return b.sorted() ? 0 : 1 + _cascades; }
  const Stats& stats() const { return _stats; }
  // Batches holding a record's surfaces, in surface order.
  std::vector<int> batches_of(int slot) const;
  // Forgets everything (the GL side frees the buffers first).
  void clear();

private:
  struct Ref {
    int batch = -1;
    int pos = -1;
    const Material* mat = nullptr;  // held by the record while the ref lives
    quint64 mat_id = 0;
    quint64 mat_rev = 0;
  };
  struct ItemCache {
    quint64 rev = 0;
    std::vector<Ref> refs;
    unsigned bits = 0;  // 1: seen by the camera; 2 << c: by cascade c
  };
  struct ViewKey {
    mat4 view_proj;
    vec3 position;
    int cascades;
    mat4 shadow[ShadowCascades::MAX];
  };

  int batch_for(quint64 key, const MeshPtr& mesh, int surface, const MaterialPtr& mat);
  void remove_ref(const Ref& r);
  void assign(int slot, const MeshRecord& rec);
  bool same_batches(const MeshRecord& rec, const ItemCache& c) const;
  void update_in_place(const MeshRecord& rec, ItemCache& c);
  void compact(Batch& b, const FrameView& view);
  void drop_all();

  std::vector<Batch> _batches;
  std::unordered_map<quint64, int> _batch_of_key;
  std::vector<int> _free_batches;
  std::vector<int> _opaque_order;
  bool _order_dirty = true;
  std::vector<ItemCache> _items;  // by record slot
  quint64 _seen_material_rev = 0;
  quint64 _scene = 0;
  ViewKey _last_view;
  bool _have_view = false;
  // Where the camera stood when opaque lists were last put front to back.
  vec3 _sorted_position{0.0f};
  vec3 _sorted_forward{0.0f};
  bool _have_sorted = false;
  std::vector<std::pair<float, int>> _by_depth;
  int _cascades = 0;
  Stats _stats;
};

}  // namespace engine
