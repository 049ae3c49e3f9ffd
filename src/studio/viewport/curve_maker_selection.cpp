// What the curve maker works on: the selection resolved into a model taken
// whole or a list of blocks, and the block whose front gives the direction.

#include "editor_model/game_main.h"
#include "engine/scene/mesh.h"
#include "studio/viewport/block_lookup.h"
#include "studio/viewport/connector.h"
#include "studio/viewport/curve_maker.h"
#include "world/component_kinds.h"

// An entity qualifies when its Type is not one of the registered component kinds. An empty or
// unknown id does not qualify.
bool CurveMaker::_is_curvable(const QString& entity_id) {
  GameMain* gm = _builder ? _builder->game_main() : nullptr;
  if (!gm || entity_id.isEmpty()) return false;
  const QVariantMap* e = gm->get_entity_by_id(entity_id);
  return e && !component_kinds::find(e->value(QStringLiteral("Type")).toString());
}

// Tries three answers in order: a single explorer row that agrees with the viewport, then a
// multi-selection, then the one selected id. With whole-model selection on, a block is replaced by
// its nearest entity if that entity is curvable. The result stays empty when nothing fits, which
// callers test with empty().
CurveSource CurveMaker::_selection_info() {
  CurveSource out;
  GameMain* gm = _builder ? _builder->game_main() : nullptr;
  Connector* hub = _builder ? _builder->hub() : nullptr;
  if (!gm || !hub) return out;

  auto entity_source = [&](const QString& id) {
    CurveSource s;
    s.kind = CurveSource::ENTITY;
    s.id = id;
    const QVariantMap* e = gm->get_entity_by_id(id);
    s.name = e ? e->value(QStringLiteral("Name"), QStringLiteral("Model")).toString() : QStringLiteral("Model");
    return s;
  };
  auto blocks_source = [&](const QStringList& ids) {
    CurveSource s;
    s.kind = CurveSource::BLOCKS;
    s.ids = ids;
    if (ids.size() == 1) {
      const BlockRecord* r = gm->block_record(gm->get_block_by_id(ids.first()));
      s.name = (r && !r->name.isEmpty()) ? r->name : QStringLiteral("Block");
    } else {
      s.name = QStringLiteral("%1 blocks").arg(ids.size());
    }
    return s;
  };

  const QString sel = hub->get_selected_id();
  const bool whole = hub->edits().selection().whole_model;

  const QList<CurveExplorerRow> rows = _builder->explorer_rows();
  if (rows.size() == 1) {
    const CurveExplorerRow& row = rows.first();
    if (row.type == QLatin1String("entity") && _is_curvable(row.id)) {
      // The row counts only if nothing is selected in the viewport, or if the selected id is a
      // member of this entity or has it as its root. Otherwise the two disagree, and the
      // viewport's selection decides further down.
      if (sel.isEmpty() || gm->get_entity_member_ids(row.id).contains(sel) || gm->get_root_entity_id(sel) == row.id) {
        return entity_source(row.id);
      }
    } else if (row.type == QLatin1String("block") && (sel.isEmpty() || sel == row.id)) {
      const QString nearest = gm->get_nearest_entity_id(row.id);
      if (whole && _is_curvable(nearest)) return entity_source(nearest);
      return blocks_source({row.id});
    }
  }

  const QStringList& multi = hub->get_multi_selection();
  if (multi.size() > 1) {
    QStringList ids;
    for (const QString& id : multi) {
      // Ids that no longer resolve to a block are dropped before the count is used: three ids with
      // one gone are named "2 blocks", and a single survivor goes by its own name.
      if (gm->get_block_by_id(id)) ids << id;
    }
    if (!ids.isEmpty()) {
      if (whole) {
        const QString first = gm->get_nearest_entity_id(ids.first());
        bool same = !first.isEmpty();
        // The blocks become one model only if they all share the same nearest entity. One block
        // from elsewhere, or a first block without an entity, keeps them as a plain list.
        for (int i = 1; same && i < ids.size(); ++i) same = gm->get_nearest_entity_id(ids[i]) == first;
        if (same && _is_curvable(first)) return entity_source(first);
      }
      return blocks_source(ids);
    }
  }

  if (sel.isEmpty()) return out;
  if (whole) {
    const QString nearest = gm->get_nearest_entity_id(sel);
    if (_is_curvable(nearest)) return entity_source(nearest);
  }
  // The selected id may itself be an entity, so this is tried even when whole-model selection is
  // off, and before the id is looked up as a block.
  if (_is_curvable(sel)) return entity_source(sel);
  if (gm->get_block_by_id(sel)) return blocks_source({sel});
  return out;
}

// Members that have no block are skipped, so the list can be empty although the source is not;
// _update_preview checks for that separately.
QList<engine::MeshNode*> CurveMaker::_source_blocks(const CurveSource& source) {
  QList<engine::MeshNode*> out;
  GameMain* gm = _builder ? _builder->game_main() : nullptr;
  if (!gm || source.empty()) return out;
  const QStringList ids = source.kind == CurveSource::ENTITY ? gm->get_entity_member_ids(source.id) : source.ids;
  for (const QString& id : ids) {
    if (engine::MeshNode* b = gm->get_block_by_id(id)) out << b;
  }
  return out;
}

// Picks the primary part when exactly one entity row is selected and that part resolves to a
// block. Otherwise it takes the largest block by world volume, and the first block if none has a
// mesh.
engine::MeshNode* CurveMaker::_representative_block(const QList<engine::MeshNode*>& blocks) {
  if (blocks.isEmpty()) return nullptr;
  GameMain* gm = _builder ? _builder->game_main() : nullptr;
  const QList<CurveExplorerRow> rows = _builder ? _builder->explorer_rows() : QList<CurveExplorerRow>();
  if (gm && rows.size() == 1 && rows.first().type == QLatin1String("entity")) {
    const QString primary = gm->get_primary_part(rows.first().id);
    if (engine::MeshNode* p = primary.isEmpty() ? nullptr : gm->get_block_by_id(primary)) return p;
  }
  engine::MeshNode* best = nullptr;
  // Starting below zero lets a flat block of volume 0 still be chosen. The strict comparison keeps
  // the earlier block on a tie: volumes 2, 8, 8 give the second.
  double best_volume = -1.0;
  for (engine::MeshNode* b : blocks) {
    if (!b->mesh()) continue;
    const double v = curve::world_volume({b->global_transform(), b->mesh()->aabb()});
    if (v > best_volume) {
      best_volume = v;
      best = b;
    }
  }
  return best ? best : blocks.first();
}

// Entities fill only the first argument and block lists only the second, so each kind gives its
// own form of key. An empty source gives an empty key.
QString CurveMaker::_selection_key(const CurveSource& source) const {
  if (source.kind == CurveSource::ENTITY) return curve::selection_key(source.id, {});
  if (source.kind == CurveSource::BLOCKS) return curve::selection_key(QString(), source.ids);
  return {};
}
