/*
 * Turns changes of a block's look and collision into items to send, and writes received items back
 * onto blocks. step() keeps one slot per index position with the last properties read and the
 * metadata revision they came from; the first pass with a live block only fills the slots, and
 * later passes give out what differs, repeated for a while. apply() is the receiving end: it fills
 * gaps from the block's current values, stores the metadata and then refreshes material and
 * collision. Both directions share the short keys below and read blocks through BlockProps::of.
 */
#include "game/block_props_stream.h"

#include "engine/core/json.h"
#include "engine/core/variant_util.h"
#include "engine/scene/mesh_node.h"
#include "world/block_fields.h"
#include "world/block_keys.h"
#include "world/block_physics.h"
#include "world/world_builder.h"

#include <algorithm>

namespace {
const QString K_TR = QStringLiteral("tr");
const QString K_CC = QStringLiteral("cc");
const QString K_COL = QStringLiteral("col");
const QString K_MAT = QStringLiteral("mat");

// A node queued for deletion still has a valid pointer but counts as gone.
bool live(const engine::Node* n) { return n && !n->is_queued_for_deletion(); }

// The fallback covers only a missing or null entry; a stored empty text is returned as it is.
QString meta_text(const engine::MeshNode* b, const QString& key, const QString& fallback) {
  const QVariant v = b->get_meta(key);
  return v.isValid() && !v.isNull() ? v.toString() : fallback;
}
}  // namespace

// Because of the clamp, a transparency going from 1.4 to 2.0 reads as 1.0 both times and is no
// change.
BlockProps BlockProps::of(engine::MeshNode* b) {
  return {std::clamp(BlockFields::transparency(*b), 0.0, 1.0), BlockFields::can_collide(*b),
          meta_text(b, BlockKeys::COLOR, QStringLiteral("#FFFFFF")), meta_text(b, BlockKeys::MATERIAL, QStringLiteral("Plastic"))};
}

QVariantMap BlockProps::to_map() const { return {{K_TR, tr}, {K_CC, cc}, {K_COL, col}, {K_MAT, mat}}; }

bool BlockProps::same_as(const BlockProps& o) const {
  // Reals compare as written: -0 is not 0, and every NaN is written alike.
  return cc == o.cc && col == o.col && mat == o.mat && engine::Json::number_text(tr) == engine::Json::number_text(o.tr);
}

QVariantList BlockPropsStream::step(const BlockIndexList& index, qint64 now) {
  QVariantList items;
  if (index.isEmpty()) return items;
  // Resizing keeps the slots that remain, and added ones start unknown, so a block added after
  // priming is sent in full.
  if (_slots.size() != index.size()) _slots.resize(index.size());
  // Fixed before the loop because _primed is set inside it; read live, it would prime the first
  // block and send all the others. A pass without a live block primes nothing and leaves that to
  // the next.
  const bool priming = !_primed;
  for (int i = 0; i < int(index.size()); ++i) {
    engine::MeshNode* b = index[i].node.data();
    if (!live(b)) continue;
    Slot& s = _slots[i];
    if (s.node_id != b->instance_id()) s = Slot{b->instance_id()};
    const bool same_meta = s.known && s.meta_revision == b->meta_revision();
    // Untouched metadata is skipped unless a change is still being repeated. A change seen at
    // 10000 goes out in each pass up to and including 11500. A changed time of 0 means no change
    // so far, so now must be above 0.
    if (same_meta && (priming || s.changed <= 0 || now - s.changed > RESEND_MS)) continue;
    if (!same_meta) {
      BlockProps p = BlockProps::of(b);
      // The revision also moves for metadata that is not sent, so the properties themselves
      // decide. Only a real difference restarts the repeat time; otherwise the block goes out only
      // if an earlier change is still being repeated.
      const bool fresh = !s.known || !s.props.same_as(p);
      s.meta_revision = b->meta_revision();
      s.props = std::move(p);
      s.known = true;
      if (priming) {
        _primed = true;
        continue;
      }
      if (fresh) {
        s.changed = now;
      } else if (s.changed <= 0 || now - s.changed > RESEND_MS) {
        continue;
      }
    }
    items << QVariantMap{{QStringLiteral("id"), index[i].id}, {QStringLiteral("p"), s.props.to_map()}};
  }
  return items;
}

void BlockPropsStream::apply(engine::MeshNode* b, const QVariantMap& p) {
  if (!live(b)) return;
  // The current values serve as defaults, so an item holding only tr = 0.5 leaves collision,
  // colour and material as they are.
  const BlockProps now = BlockProps::of(b);
  const double tr = std::clamp(engine::to_double(p.value(K_TR, now.tr), now.tr), 0.0, 1.0);
  const bool cc = engine::to_bool(p.value(K_CC, now.cc), now.cc);
  const QString col = engine::vget_string(p, K_COL, now.col);
  const QString mat = engine::vget_string(p, K_MAT, now.mat);
  // The metadata has to be written before the calls below: apply_can_collide is handed only the
  // block, not the new value.
  b->set_meta(BlockKeys::TRANSPARENCY, tr);
  b->set_meta(BlockKeys::CAN_COLLIDE, cc);
  b->set_meta(BlockKeys::COLOR, col);
  b->set_meta(BlockKeys::MATERIAL, mat);
  // A sculpture's look is its baked mesh; only its fields change.
  const QString type = meta_text(b, BlockKeys::TYPE, QStringLiteral("Cube"));
  if (type != QLatin1String("Sculpture")) WorldBuilder::apply_material(b, col, tr, type, mat);
  BlockPhysics::apply_can_collide(b);
}
