// The curve for the source's blocks and the copies a press of a build button
// makes: one undo step per press, turned about the chain's pivot.

#include "editor_model/game_main.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh.h"
#include "studio/viewport/block_lookup.h"
#include "studio/viewport/connector.h"
#include "studio/viewport/curve_maker.h"
#include "studio/viewport/explorer_view.h"

#include <QLabel>
#include <QLineEdit>
#include <cmath>

std::optional<curve::CurveSolution> CurveMaker::_compute_curve(const QList<engine::MeshNode*>& blocks) {
  QList<curve::BlockBox> boxes;
  boxes.reserve(blocks.size());
  for (engine::MeshNode* b : blocks) {
    if (b->mesh()) boxes << curve::BlockBox{b->global_transform(), b->mesh()->aabb()};
  }
  std::optional<engine::mat3> rep, cam;
  if (engine::MeshNode* r = _representative_block(blocks)) rep = r->global_transform().basis;
  if (engine::Camera3D* c = _builder ? _builder->camera() : nullptr) cam = c->global_transform().basis;
  return curve::compute_curve(boxes, curve::forward_from(rep, cam), _settings());
}

void CurveMaker::_on_build() {
  const int n = _amount();
  if (n <= 1) _build_one();
  else _build_many(n);
}

void CurveMaker::_on_build_all() {
  const int n = _build_all_steps();
  if (n <= 1) _build_one();
  else _build_many(n);
}

bool CurveMaker::_copy_source(const CurveSource& source, QString& new_entity, QStringList& new_blocks) {
  GameMain* gm = _builder->game_main();
  Connector* hub = _builder->hub();
  new_entity.clear();
  new_blocks.clear();
  if (source.kind == CurveSource::ENTITY) {
    new_entity = gm->duplicate_entity(source.id, true);
    if (!new_entity.isEmpty()) new_blocks = gm->get_entity_member_ids(new_entity);
  } else {
    // The copies are selected and the explorer refreshed once, after the press.
    for (const QString& id : source.ids) {
      if (engine::MeshNode* copy = hub->duplicate_block(id, true, engine::vec3(0.0f), false, false)) {
        new_blocks << block_lookup::block_id(copy);
      }
    }
  }
  return !new_blocks.isEmpty();
}

void CurveMaker::_turn_and_raise(const QStringList& ids, const engine::vec3& pivot, double angle, double rise) {
  GameMain* gm = _builder->game_main();
  const engine::vec3 axis = _axis();
  const bool raise = std::abs(rise) > curve::MIN_RISE;
  for (const QString& id : ids) {
    gm->rotate_block_around_pivot(id, pivot, angle, axis);
    engine::MeshNode* b = gm->get_block_by_id(id);
    if (!b) continue;
    if (raise) b->set_global_position(b->global_position() + engine::vec3(0.0f, float(rise), 0.0f));
    gm->save_block_to_json(b);
  }
}

void CurveMaker::_select_copies(const QString& new_entity, const QStringList& new_blocks) {
  _builder->refresh_explorer();
  ExplorerView* ex = _builder->explorer();
  if (!new_entity.isEmpty()) {
    _builder->on_entity_selected(new_entity);
    if (ex) ex->focus_object(new_entity);
    return;
  }
  if (Connector* hub = _builder->hub()) hub->select_block_ids(new_blocks, false);
  if (!ex) return;
  ex->focus_object(new_blocks.first());
  // All copies stay selected as rows, so the next press finds them again and
  // the chain goes on around the circle.
  if (new_blocks.size() > 1) ex->select_ids(new_blocks);
}

void CurveMaker::_build_one() { _build_many(1); }

void CurveMaker::_build_many(int count) {
  count = std::clamp(count, 1, curve::MAX_COPIES);
  _drop_field_focus();
  if (!_builder || !_builder->may_edit()) return;
  const CurveSource source = _selection_info();
  if (source.empty()) {
    status_label->setText(QStringLiteral("Nothing selected."));
    return;
  }
  const QList<engine::MeshNode*> blocks = _source_blocks(source);
  if (blocks.isEmpty()) {
    status_label->setText(QStringLiteral("Selection has no blocks."));
    return;
  }
  const QString key = _selection_key(source);
  if (!_chain_applies(key)) {
    const std::optional<curve::CurveSolution> c = _compute_curve(blocks);
    if (!c) {
      status_label->setText(QStringLiteral("Cannot compute curve."));
      return;
    }
    _chain_active = true;
    _chain_pivot = c->pivot;
    _chain_angle = c->angle;
    _chain_focus_id = key;
  }
  GameMain* gm = _builder->game_main();
  Connector* hub = _builder->hub();
  if (!gm || !hub) return;

  const double rise = _rise();
  _builder->push_undo(QString::fromLatin1(UNDO_LABEL));
  const bool series = count > 1;
  if (series) gm->begin_bulk_sync();
  QString last_entity;
  QStringList last_blocks;
  for (int k = 1; k <= count; ++k) {
    QString new_entity;
    QStringList new_blocks;
    if (!_copy_source(source, new_entity, new_blocks)) continue;
    _turn_and_raise(new_blocks, _chain_pivot, _chain_angle * k, rise * k);
    last_entity = new_entity;
    last_blocks = new_blocks;
  }
  if (series) gm->end_bulk_sync();
  _builder->finish_undo();
  if (last_blocks.isEmpty()) {
    status_label->setText(QStringLiteral("Nothing to duplicate."));
    return;
  }
  _chain_focus_id = curve::selection_key(last_entity, last_blocks);
  _select_copies(last_entity, last_blocks);
  status_label->setText(series ? QStringLiteral("Built %1 copies (%2 blocks each).").arg(count).arg(last_blocks.size())
                               : QStringLiteral("Built copy %1 block(s).").arg(last_blocks.size()));
  _last_sig.clear();
  _update_preview(true);
}
