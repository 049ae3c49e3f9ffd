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

bool live(const engine::Node* n) { return n && !n->is_queued_for_deletion(); }

QString meta_text(const engine::MeshNode* b, const QString& key, const QString& fallback) {
  const QVariant v = b->get_meta(key);
  return v.isValid() && !v.isNull() ? v.toString() : fallback;
}

QString props_text(const QVariantMap& p) { return QString::fromUtf8(engine::Json::write(p)); }
}  // namespace

QVariantMap BlockPropsStream::props_of(engine::MeshNode* b) {
  return {{K_TR, std::clamp(BlockFields::transparency(*b), 0.0, 1.0)},
          {K_CC, BlockFields::can_collide(*b)},
          {K_COL, meta_text(b, BlockKeys::COLOR, QStringLiteral("#FFFFFF"))},
          {K_MAT, meta_text(b, BlockKeys::MATERIAL, QStringLiteral("Plastic"))}};
}

QVariantList BlockPropsStream::step(const BlockIndexList& index, qint64 now) {
  QVariantList items;
  if (index.isEmpty()) return items;
  if (_slots.size() != index.size()) _slots.resize(index.size());
  const bool priming = !_primed;
  for (int i = 0; i < int(index.size()); ++i) {
    engine::MeshNode* b = index[i].node.data();
    if (!live(b)) continue;
    Slot& s = _slots[i];
    if (s.node_id != b->instance_id()) s = Slot{b->instance_id()};
    const bool same_meta = s.known && s.meta_revision == b->meta_revision();
    if (same_meta && (priming || s.changed <= 0 || now - s.changed > RESEND_MS)) continue;
    const QVariantMap p = props_of(b);
    if (!same_meta) {
      QString text = props_text(p);
      const bool fresh = !s.known || s.text != text;
      s.meta_revision = b->meta_revision();
      s.text = std::move(text);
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
    items << QVariantMap{{QStringLiteral("id"), index[i].id}, {QStringLiteral("p"), p}};
  }
  return items;
}

void BlockPropsStream::apply(engine::MeshNode* b, const QVariantMap& p) {
  if (!live(b)) return;
  const QVariantMap now = props_of(b);
  const double tr = std::clamp(engine::to_double(p.value(K_TR, now.value(K_TR)), now.value(K_TR).toDouble()), 0.0, 1.0);
  const bool cc = engine::to_bool(p.value(K_CC, now.value(K_CC)), now.value(K_CC).toBool());
  const QString col = engine::vget_string(p, K_COL, now.value(K_COL).toString());
  const QString mat = engine::vget_string(p, K_MAT, now.value(K_MAT).toString());
  b->set_meta(BlockKeys::TRANSPARENCY, tr);
  b->set_meta(BlockKeys::CAN_COLLIDE, cc);
  b->set_meta(BlockKeys::COLOR, col);
  b->set_meta(BlockKeys::MATERIAL, mat);
  // A sculpture's look is its baked mesh; only its fields change.
  const QString type = meta_text(b, BlockKeys::TYPE, QStringLiteral("Cube"));
  if (type != QLatin1String("Sculpture")) WorldBuilder::apply_material(b, col, tr, type, mat);
  BlockPhysics::apply_can_collide(b);
}
