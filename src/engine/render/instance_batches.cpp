/*
 * Groups mesh surfaces that can share an instanced draw into batches, and keeps in each batch a
 * list of the instances the camera sees plus lists for the shadow cascades. update() runs once per
 * frame: it finds changed records, moves or patches their instances, culls them into a bit mask
 * and rebuilds the lists marked dirty. A record's index is its slot in _items, whose refs point at
 * places in the batches, while each batch's members point back at slots; both directions must
 * change together. The lists' patches and compacted flags then tell GpuResources::upload() what to
 * send. collect_sorted() reads the same state, so it comes after update().
 */
#include "engine/render/instance_batches.h"

#include "engine/render/frame_lighting.h"
#include "engine/scene/standard_material.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

constexpr size_t INSTANCE_BYTES = INSTANCE_FLOATS * sizeof(float);

// Null stands both for no material and for one of another kind.
const StandardMaterial* standard(const Material* m) {
  return m && m->kind() == Material::Kind::Standard ? static_cast<const StandardMaterial*>(m) : nullptr;
}

// Shader and sky materials are not drawn on meshes.
bool drawn_on_meshes(const Material* m) { return !m || m->kind() == Material::Kind::Standard; }

// Mixes the three values byte by byte into one number, where their order counts. The material must
// be null or a standard one, since the result of standard() is used unchecked; assign() filters
// the others out first. Surfaces without a material get the key of a default standard material and
// share its batches.
quint64 key_of(const MeshPtr& mesh, int surface, const Material* m) {
  static const quint64 default_key = StandardMaterial::create()->batch_key();
  quint64 h = 1469598103934665603ull;
  auto mix = [&](quint64 v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (i * 8)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  mix(mesh->id());
  mix(quint64(surface));
  mix(m ? standard(m)->batch_key() : default_key);
  return h;
}

// Without a material the instance is opaque white with a uv scale of 1.
void instance_values(const Material* m, Color& color, vec3& uv_scale) {
  const StandardMaterial* sm = standard(m);
  color = sm ? sm->albedo_color() : Color(1, 1, 1, 1);
  uv_scale = sm ? sm->uv1_scale() : vec3(1.0f);
}

}  // namespace

// Writes five vec4s, matching the attributes in bind_instances(): three matrix rows, the colour,
// then the uv scale with a filler. The basis is indexed by column first, so b[1][0] lands in
// dst[1]. The origin ends up in dst[3], dst[7] and dst[11], where compact() reads it for the
// depth.
void write_instance(float* dst, const Transform3D& t, const Color& c, const vec3& uvs) {
  const mat3& b = t.basis;
  for (int r = 0; r < 3; ++r) {
    dst[r * 4 + 0] = b[0][r];
    dst[r * 4 + 1] = b[1][r];
    dst[r * 4 + 2] = b[2][r];
    dst[r * 4 + 3] = t.origin[r];
  }
  // Linear here, once per instance, rather than per vertex in the shader.
  const vec3 lin = srgb_to_linear(c);
  dst[12] = lin.r;
  dst[13] = lin.g;
  dst[14] = lin.b;
  dst[15] = c.a;
  dst[16] = uvs.x;
  dst[17] = uvs.y;
  dst[18] = uvs.z;
  dst[19] = 0.0f;
}

// Returns an index and not a pointer, because _batches may move when it grows. Dead batches stay
// in the array for reuse, so the indices of live ones remain valid. A new batch starts without
// members and the caller must add one, since a batch is retired only when remove_ref() takes its
// last.
int InstanceBatches::batch_for(quint64 key, const MeshPtr& mesh, int surface, const MaterialPtr& mat) {
  auto it = _batch_of_key.find(key);
  if (it != _batch_of_key.end()) return it->second;
  int idx;
  if (!_free_batches.empty()) {
    idx = _free_batches.back();
    _free_batches.pop_back();
  } else {
    idx = int(_batches.size());
    _batches.emplace_back();
  }
  Batch& b = _batches[size_t(idx)];
  b.alive = true;
  b.key = key;
  b.mesh = mesh;
  b.surface = surface;
  b.look = SurfaceLook::of(standard(mat.get()));
  b.members.clear();
  b.member_data.clear();
  for (InstanceList& l : b.lists) {
    l.count = 0;
    l.dirty = true;
  }
  _batch_of_key.emplace(key, idx);
  _order_dirty = true;
  return idx;
}

// Fills the gap with the last member to avoid shifting the rest: removing position 0 from members
// 7, 3, 9 leaves 9, 3, and slot 9's ref changes from position 2 to 0. The removed item's own ref
// is left for the caller to clear. No refs vector changes size here, so callers can loop over one
// while removing.
void InstanceBatches::remove_ref(const Ref& r) {
  Batch& b = _batches[size_t(r.batch)];
  const int last = int(b.members.size()) - 1;
  if (r.pos != last) {
    // The last member takes the freed place.
    const int moved_slot = b.members[size_t(last)];
    b.members[size_t(r.pos)] = moved_slot;
    std::memcpy(&b.member_data[size_t(r.pos) * INSTANCE_FLOATS], &b.member_data[size_t(last) * INSTANCE_FLOATS], INSTANCE_BYTES);
    for (Ref& mr : _items[size_t(moved_slot)].refs) {
      if (mr.batch == r.batch && mr.pos == last) {
        mr.pos = r.pos;
        break;
      }
    }
  }
  b.members.pop_back();
  b.member_data.resize(b.members.size() * INSTANCE_FLOATS);
  // The lists' pos tables are indexed by member position, which has just changed.
  for (InstanceList& l : b.lists) l.dirty = true;
  if (b.members.empty()) {
    b.alive = false;
    _batch_of_key.erase(b.key);
    // Lets go of the mesh while the batch waits for reuse; otherwise it would count as held and
    // its GL objects would stay.
    b.mesh.reset();
    b.look = SurfaceLook();
    _free_batches.push_back(r.batch);
    _order_dirty = true;
  }
}

// Takes the item out of its batches and puts it in again from scratch. The revision is stored even
// for a hidden or empty record, so that it is not assigned again each frame. Clearing the bits
// makes update() treat every list the item is found in as flipped.
void InstanceBatches::assign(int slot, const MeshRecord& rec) {
  ItemCache& c = _items[size_t(slot)];
  for (const Ref& r : c.refs) remove_ref(r);
  c.refs.clear();
  c.rev = rec.revision;
  c.bits = 0;
  if (!rec.owner || !rec.visible || !rec.mesh) return;
  const int sc = rec.mesh->surface_count();
  for (int s = 0; s < sc; ++s) {
    const MaterialPtr& mp = s < int(rec.materials.size()) ? rec.materials[size_t(s)] : nullptr;
    const Material* m = mp.get();
    // A skipped surface gets no ref, so refs may be fewer than surfaces. same_batches() has to
    // skip by the same test.
    if (!drawn_on_meshes(m)) continue;
    const int bi = batch_for(key_of(rec.mesh, s, m), rec.mesh, s, mp);
    // Fetched after batch_for(), which may have moved the array.
    Batch& b = _batches[size_t(bi)];
    Ref r;
    r.batch = bi;
    r.pos = int(b.members.size());
    r.mat = m;
    r.mat_id = m ? m->id() : 0;
    r.mat_rev = m ? m->revision() : 0;
    b.members.push_back(slot);
    b.member_data.resize(b.members.size() * INSTANCE_FLOATS);
    Color col;
    vec3 uvs;
    instance_values(m, col, uvs);
    write_instance(&b.member_data[size_t(r.pos) * INSTANCE_FLOATS], rec.transform, col, uvs);
    for (InstanceList& l : b.lists) l.dirty = true;
    c.refs.push_back(r);
  }
}

// Walks the surfaces as assign() does and pairs the drawn ones with the refs in turn. If the
// middle one of three surfaces is skipped, the refs stand for surfaces 0 and 2. A changed material
// revision counts as a difference, because it may mean another batch.
bool InstanceBatches::same_batches(const MeshRecord& rec, const ItemCache& c) const {
  if (!rec.owner || !rec.visible || !rec.mesh) return false;
  size_t k = 0;
  const int sc = rec.mesh->surface_count();
  for (int s = 0; s < sc; ++s) {
    const Material* m = s < int(rec.materials.size()) ? rec.materials[size_t(s)].get() : nullptr;
    if (!drawn_on_meshes(m)) continue;
    if (k >= c.refs.size()) return false;
    const Ref& r = c.refs[k++];
    // Ids, not addresses: a freed material's address may come back for another one.
    if (r.mat_id != (m ? m->id() : 0) || r.mat_rev != (m ? m->revision() : 0)) return false;
    const Batch& b = _batches[size_t(r.batch)];
    if (b.mesh != rec.mesh || b.surface != s) return false;
  }
  // Refs left over mean that fewer surfaces are drawn than before.
  return k == c.refs.size();
}

// Call only after same_batches() has said yes: the stored material pointers are used here, and
// that check has matched them to the record's materials.
void InstanceBatches::update_in_place(const MeshRecord& rec, ItemCache& c) {
  c.rev = rec.revision;
  for (const Ref& r : c.refs) {
    Batch& b = _batches[size_t(r.batch)];
    Color col;
    vec3 uvs;
    instance_values(r.mat, col, uvs);
    float* src = &b.member_data[size_t(r.pos) * INSTANCE_FLOATS];
    write_instance(src, rec.transform, col, uvs);
    // A move changes no membership: patch the compacted lists in place.
    for (int li = 0; li < Batch::LISTS; ++li) {
      // A list without this item needs no patch; it will copy the new values from member_data if
      // the item enters it.
      if (!(c.bits & (1u << li))) continue;
      InstanceList& l = b.lists[li];
      // No usable place in the list, so the coming compact() rebuilds it from member_data.
      if (l.dirty || size_t(r.pos) >= l.pos.size() || l.pos[size_t(r.pos)] < 0) {
        l.dirty = true;
        continue;
      }
      const int q = l.pos[size_t(r.pos)];
      std::memcpy(&l.data[size_t(q) * INSTANCE_FLOATS], src, INSTANCE_BYTES);
      // A patch is a place in the compacted list, not a member position.
      l.patches.push_back(q);
    }
  }
}

// Copies the visible members of each dirty list into a dense block and notes in l.pos where each
// one went, with -1 for those left out. With three members, 0 and 2 visible at depths 9 and 4, the
// camera list holds member 2, then 0; pos is 1, -1, 0 and count is 2.
void InstanceBatches::compact(Batch& b, const FrameView& view) {
  const int lists = lists_in_use(b);
  for (int li = 0; li < lists; ++li) {
    InstanceList& l = b.lists[li];
    if (!l.dirty) continue;
    l.dirty = false;
    l.compacted = true;
    l.patches.clear();
    const unsigned mask = 1u << li;
    // Sized for all members, though only the first count instances are filled.
    l.data.resize(b.member_data.size());
    const int m = int(b.members.size());
    l.pos.assign(size_t(m), -1);
    // What the camera sees goes nearest first: hidden pixels then fail the
    // depth test before they are shaded.
    _by_depth.clear();
    for (int p = 0; p < m; ++p) {
      if (!(_items[size_t(b.members[size_t(p)])].bits & mask)) continue;
      const float* d = &b.member_data[size_t(p) * INSTANCE_FLOATS];
      _by_depth.emplace_back(li == 0 && !b.sorted() ? view.depth_of(vec3(d[3], d[7], d[11])) : 0.0f, p);
    }
    // Shadow lists and batches drawn through collect_sorted() stay in member order.
    if (li == 0 && !b.sorted()) std::stable_sort(_by_depth.begin(), _by_depth.end(), [](const auto& a, const auto& c) { return a.first < c.first; });
    int count = 0;
    for (const auto& [depth, p] : _by_depth) {
      std::memcpy(&l.data[size_t(count) * INSTANCE_FLOATS], &b.member_data[size_t(p) * INSTANCE_FLOATS], INSTANCE_BYTES);
      l.pos[size_t(p)] = count++;
    }
    l.count = count;
  }
}

// Goes through remove_ref() so that emptied batches reach the free list and can be used again.
void InstanceBatches::drop_all() {
  for (ItemCache& c : _items) {
    for (const Ref& r : c.refs) remove_ref(r);
    c.refs.clear();
  }
  _items.clear();
}

void InstanceBatches::update(quint64 scene_id, const std::vector<MeshRecord>& records, const FrameView& view,
                             const ShadowCascades& shadows) {
  _stats = Stats();
  // Patches and compacted flags describe one update only. They must be reset before any item is
  // patched, and upload() must read them before the next call.
  for (Batch& b : _batches) {
    for (InstanceList& l : b.lists) {
      l.patches.clear();
      l.compacted = false;
    }
  }
  if (scene_id != _scene) {
    // Another scene: start the batches afresh.
    drop_all();
    _scene = scene_id;
    _have_view = false;
  }
  _cascades = shadows.on ? shadows.count : 0;
  if (_items.size() < records.size()) _items.resize(records.size());
  const quint64 mrev = Material::global_revision();
  const bool check_materials = mrev != _seen_material_rev;
  _seen_material_rev = mrev;
  // While the camera and the sun stand still, only changed instances are culled again.
  ViewKey key;
  // memcmp looks at every byte, so padding and the matrices of unused cascades must have a fixed
  // value.
  std::memset(static_cast<void*>(&key), 0, sizeof(ViewKey));
  key.view_proj = view.view_proj;
  key.position = view.position;
  key.cascades = _cascades;
  for (int c = 0; c < _cascades; ++c) key.shadow[c] = shadows.matrix[c];
  const bool view_same = _have_view && std::memcmp(&key, &_last_view, sizeof(ViewKey)) == 0;
  _last_view = key;
  _have_view = true;

  const int n = int(records.size());
  for (int slot = 0; slot < n; ++slot) {
    const MeshRecord& rec = records[size_t(slot)];
    ItemCache& c = _items[size_t(slot)];
    bool changed = false;
    if (rec.revision != c.rev) {
      // An item without refs goes to assign(), which also handles records that have just become
      // visible.
      if (!c.refs.empty() && same_batches(rec, c)) update_in_place(rec, c);
      else assign(slot, rec);
      changed = true;
    } else if (check_materials && !c.refs.empty()) {
      // An edited material: its colour goes per instance, other settings move the batch.
      bool stale = false;
      for (const Ref& r : c.refs) {
        if (r.mat && r.mat->revision() != r.mat_rev) stale = true;
      }
      if (stale) {
        assign(slot, rec);
        changed = true;
      }
    }
    if (c.refs.empty()) continue;
    // The stored bits still hold, but the item is counted again because the statistics start from
    // zero each frame.
    if (view_same && !changed) {
      if (!(c.bits & 1u)) ++_stats.culled;
      continue;
    }
    const vec3 mn = rec.world_aabb.position, mx = mn + rec.world_aabb.size;
    unsigned bits = 0;
    if (view.frustum.contains_box(mn, mx)) {
      bits = 1;
      // A range of 0 means no limit. The distance is taken from the object's origin, not its box,
      // and only the camera bit is dropped: the object can still cast a shadow.
      if (rec.visibility_range_end > 0.0f && glm::length(rec.transform.origin - view.position) > rec.visibility_range_end) bits = 0;
    }
    if (bits == 0) ++_stats.culled;
    // Bit 0 is the camera and the cascades follow. If reach() gives binary 101 for a visible
    // object, bits becomes 1011, which selects lists 0, 1 and 3.
    if (rec.cast_shadow) bits |= shadows.reach(mn, mx) << 1;
    if (bits != c.bits) {
      // Going from binary 0011 to 0001 flips bit 1 alone, so only list 1 is rebuilt.
      const unsigned flipped = bits ^ c.bits;
      for (const Ref& r : c.refs) {
        Batch& b = _batches[size_t(r.batch)];
        for (int li = 0; li < Batch::LISTS; ++li) {
          if (flipped & (1u << li)) b.lists[li].dirty = true;
        }
      }
      c.bits = bits;
    }
  }
  // When there are fewer records than before, the slots past the end must leave their batches or
  // they would still be drawn.
  for (size_t slot = records.size(); slot < _items.size(); ++slot) {
    ItemCache& c = _items[slot];
    for (const Ref& r : c.refs) remove_ref(r);
    c.refs.clear();
  }

  // Opaque lists are put front to back again once the camera has gone a
  // few metres or turned a little since they last were.
  if (!_have_sorted || glm::distance(view.position, _sorted_position) > 4.0f || glm::dot(view.forward, _sorted_forward) < 0.985f) {
    // The limits are 4 units of distance and, for unit vectors, about 10 degrees of turn. Position
    // and direction are stored only when sorting, so small moves add up until they pass a limit.
    _have_sorted = true;
    _sorted_position = view.position;
    _sorted_forward = view.forward;
    for (Batch& b : _batches) {
      if (b.alive && !b.sorted()) b.lists[0].dirty = true;
    }
  }
  for (Batch& b : _batches) {
    if (!b.alive) continue;
    ++_stats.batches;
    compact(b, view);
    if (!b.sorted()) _stats.objects += b.lists[0].count;
  }
  if (_order_dirty) {
    // Rebuilt only after a batch was started or retired, since a live batch keeps its look. Lower
    // priorities come first and equal ones stay in index order.
    _opaque_order.clear();
    for (int bi = 0; bi < int(_batches.size()); ++bi) {
      const Batch& b = _batches[size_t(bi)];
      if (b.alive && !b.sorted()) _opaque_order.push_back(bi);
    }
    std::stable_sort(_opaque_order.begin(), _opaque_order.end(), [&](int a, int c) {
      return _batches[size_t(a)].look.render_priority < _batches[size_t(c)].look.render_priority;
    });
    _order_dirty = false;
  }
}

// Needs the records of the last update(), as slots index into them. It appends one entry per
// visible member and leaves clearing and sorting to the caller. The last field is the member
// position, not a place in a compacted list, and depth is measured at the centre of the box.
void InstanceBatches::collect_sorted(const std::vector<MeshRecord>& records, const FrameView& view,
                                     std::vector<SortedDraw>& out) const {
  for (int bi = 0; bi < int(_batches.size()); ++bi) {
    const Batch& b = _batches[size_t(bi)];
    if (!b.alive || !b.sorted()) continue;
    const int m = int(b.members.size());
    for (int p = 0; p < m; ++p) {
      const int slot = b.members[size_t(p)];
      if (!(_items[size_t(slot)].bits & 1u)) continue;
      const float depth = view.depth_of(records[size_t(slot)].world_aabb.center());
      out.push_back({b.look.no_depth_test, b.look.render_priority, depth, bi, p});
    }
  }
}

// One entry per drawn surface; empty for a hidden record or an unknown slot.
std::vector<int> InstanceBatches::batches_of(int slot) const {
  std::vector<int> out;
  if (slot < 0 || slot >= int(_items.size())) return out;
  for (const Ref& r : _items[size_t(slot)].refs) out.push_back(r.batch);
  return out;
}

// Discards the batches themselves, unlike drop_all(), so batch indices obtained earlier no longer
// hold. The next update() treats the view as new and sorts again.
void InstanceBatches::clear() {
  _batches.clear();
  _batch_of_key.clear();
  _free_batches.clear();
  _opaque_order.clear();
  _items.clear();
  _order_dirty = true;
  _scene = 0;
  _have_view = false;
  _have_sorted = false;
}

}  // namespace engine
