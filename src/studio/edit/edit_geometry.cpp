// Position, size and rotation through the door: typed values from the
// properties panel, and where a drag of the gizmo tools or the viewport left
// the blocks.

#include "editor_model/game_main.h"
#include "engine/core/variant_util.h"
#include "engine/scene/mesh_node.h"
#include "studio/edit/edits.h"
#include "world/materials.h"

namespace {

// Every field other than X and Y reads z, so callers pass coordinate fields alone.
double coordinate(const BlockRecord& r, BlockRecord::Field axis) {
  return axis == BlockRecord::X ? r.x : axis == BlockRecord::Y ? r.y : r.z;
}

struct Placement {
  double x, y, z, size[3], rot[3];
};

// A size that cannot be read as a number counts as 1 and a rotation as 0.
Placement placement_of(const BlockRecord& r) {
  return {r.x,
          r.y,
          r.z,
          {engine::to_double(r.size_x, 1.0), engine::to_double(r.size_y, 1.0), engine::to_double(r.size_z, 1.0)},
          {engine::to_double(r.rot_x, 0.0), engine::to_double(r.rot_y, 0.0), engine::to_double(r.rot_z, 0.0)}};
}

// The fields that differ, as bits of BlockRecord::Field.
quint32 moved_fields(const Placement& a, const Placement& b) {
  quint32 bits = 0;
  const auto note = [&bits](bool differs, BlockRecord::Field f) {
    // The comparison is exact, without tolerance, so the smallest difference sets the bit.
    if (differs) bits |= 1u << f;
  };
  note(a.x != b.x, BlockRecord::X);
  note(a.y != b.y, BlockRecord::Y);
  note(a.z != b.z, BlockRecord::Z);
  for (int i = 0; i < 3; ++i) {
    // Relies on the three size fields, and likewise the three rotation fields, following one
    // another in the enum.
    note(a.size[i] != b.size[i], BlockRecord::Field(BlockRecord::SizeX + i));
    note(a.rot[i] != b.rot[i], BlockRecord::Field(BlockRecord::RotX + i));
  }
  return bits;
}

// Where a node stands, as its record would keep it.
Placement placement_of(const engine::MeshNode& node) {
  const engine::vec3 p = node.position(), s = node.scale(), r = node.rotation();
  return {p.x, p.y, p.z, {s.x, s.y, s.z}, {r.x, r.y, r.z}};
}

// A record read from a file holds doubles its node keeps as floats.
Placement as_floats(Placement a) {
  // A double 0.1 differs from the float 0.1, so without this rounding a block nobody touched would
  // seem to have moved.
  a.x = float(a.x);
  a.y = float(a.y);
  a.z = float(a.z);
  for (int i = 0; i < 3; ++i) {
    a.size[i] = float(a.size[i]);
    a.rot[i] = float(a.rot[i]);
  }
  return a;
}

}  // namespace

// Needs a live model and, for a coordinate set on several blocks, a record for each of them;
// neither is checked here.
void Edits::_set_geometry(const QList<engine::MeshNode*>& blocks, BlockRecord::Field field, const QVariant& value) {
  GameMain* gm = model();
  const bool coordinate_field = field == BlockRecord::X || field == BlockRecord::Y || field == BlockRecord::Z;
  if (coordinate_field && blocks.size() > 1) {
    // The arrangement of the blocks stays: one offset moves them all.
    engine::MeshNode* primary = _selection.primary.isEmpty() ? nullptr : gm->get_block_by_id(_selection.primary);
    const BlockRecord* anchor = primary ? gm->block_record(primary) : nullptr;
    // With the primary at x 2, another block at 5 and a typed 10, the offset is 8 and they land at
    // 10 and 13. Without a primary record the typed value is itself the offset.
    const double offset = engine::to_double(value, 0.0) - (anchor ? coordinate(*anchor, field) : 0.0);
    for (engine::MeshNode* block : blocks) {
      gm->set_block_field(block, field, coordinate(*gm->block_record(block), field) + offset);
    }
    return;
  }
  for (engine::MeshNode* block : blocks) gm->set_block_field(block, field, value);
  // Just the size fields go on to the textures; the test relies on their order in the enum.
  if (field < BlockRecord::SizeX || field > BlockRecord::SizeZ) return;
  // A texture keeps its size on the surface as the block grows.
  for (engine::MeshNode* block : blocks) {
    engine::MaterialPtr material = block->surface_override_material(0);
    if (!material) material = block->active_material(0);
    if (material) Materials::refresh_uv_scale(material, block->scale());
  }
}

// False means that no step was opened. Each true calls for one close_step.
bool Edits::open_step(const QString& label) {
  if (!model()) return false;
  _open(label);
  return true;
}

void Edits::close_step() {
  // A close without an open step is ignored, so the depth cannot drop below zero here.
  if (_depth > 0) _close();
}

// Saves where each node stands into its record and finds the moved fields by comparing the record
// before and after. Dead blocks, blocks without a record or id, and blocks that did not move are
// not named in the change.
void Edits::keep_transforms(const QList<engine::MeshNode*>& blocks) {
  GameMain* gm = model();
  if (!gm) return;
  EditChange change;
  change.parts = EditChange::Blocks;
  for (engine::MeshNode* block : blocks) {
    const BlockRecord* record = gm->is_alive(block) ? gm->block_record(block) : nullptr;
    if (!record || record->id.isEmpty()) continue;
    const QString id = record->id;
    // Taken as a copy before saving, since the record is read again afterwards for the comparison.
    const Placement before = placement_of(*record);
    {
      const Below told_here(*this);
      gm->save_block_to_json(block);
    }
    const quint32 moved = moved_fields(before, placement_of(*gm->block_record(block)));
    if (!moved) continue;
    if (!change.changed.contains(id)) change.changed.append(id);
    change.fields |= moved;
  }
  announce(change);
}

// Compares live nodes with their records and writes neither, so it can run repeatedly during a
// drag. Within a step the ids and fields pile up: if A moves in the first call and B in the
// second, the second signal names both, even if A is back at its start.
void Edits::tell_moving(const QList<engine::MeshNode*>& blocks) {
  GameMain* gm = model();
  if (!gm) return;
  // Outside a step each call stands alone.
  if (_depth == 0) {
    _moving = {};
  }
  for (engine::MeshNode* block : blocks) {
    const BlockRecord* record = gm->is_alive(block) ? gm->block_record(block) : nullptr;
    if (!record || record->id.isEmpty()) continue;
    const quint32 moved = moved_fields(as_floats(placement_of(*record)), placement_of(*block));
    if (!moved) continue;
    if (!_moving.seen.contains(record->id)) {
      // The set answers whether an id is known, while the list keeps the order in which blocks
      // first moved.
      _moving.seen.insert(record->id);
      _moving.ids.append(record->id);
    }
    _moving.fields |= moved;
  }
  if (_moving.ids.isEmpty()) return;
  EditChange change;
  change.label = _depth > 0 ? _pending.label : QString();
  change.changed = _moving.ids;
  change.fields = _moving.fields;
  change.parts = EditChange::Blocks;
  Q_EMIT moving(change);
}
