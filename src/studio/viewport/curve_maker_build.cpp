// The curve for the source's blocks and the copies a press of a build button
// makes: one edits door step per press, turned about the chain's pivot.

#include "editor_model/game_main.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh.h"
#include "studio/edit/edit_step.h"
#include "studio/edit/edits.h"
#include "studio/viewport/block_lookup.h"
#include "studio/viewport/connector.h"
#include "studio/viewport/curve_maker.h"
#include "studio/viewport/explorer_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <cmath>
#include <optional>

namespace {

// Components, inner models and scripts come along with the copies; naming
// them too lets every view follow the press by id.
void name_what_came_along(GameMain* gm, QStringList& made) {
  // Seeded with the ids already named, so that none of them is listed twice.
  QSet<QString> under(made.begin(), made.end());
  const QVariantList entities = gm->get_entities();
  // Passes repeat until one adds nothing, because a child may stand before its parent in the list.
  // With A made and the list C (under B), B (under A), the first pass adds B, the second adds C
  // and the third ends the loop.
  for (bool grew = true; grew;) {
    grew = false;
    for (const QVariant& v : entities) {
      const QVariantMap e = v.toMap();
      const QString id = e.value(QStringLiteral("Id")).toString();
      if (under.contains(id) || !under.contains(e.value(QStringLiteral("ParentId")).toString())) continue;
      under.insert(id);
      made << id;
      grew = true;
    }
  }
  // Runs after the loop, when the set holds the inner entities too, so a script under one of them
  // is also found.
  for (const QVariantMap& script : std::as_const(gm->get_scripts())) {
    if (!under.contains(script.value(QStringLiteral("ParentId")).toString())) continue;
    made << script.value(QStringLiteral("Id")).toString();
  }
}

}  // namespace

std::optional<curve::CurveSolution> CurveMaker::_compute_curve(const QList<engine::MeshNode*>& blocks) {
  QList<curve::BlockBox> boxes;
  boxes.reserve(blocks.size());
  for (engine::MeshNode* b : blocks) {
    // A block without a mesh has no bounds and adds no box.
    if (b->mesh()) boxes << curve::BlockBox{b->global_transform(), b->mesh()->aabb()};
  }
  // Either may stay empty: rep without a representative block, cam without a host or camera.
  // curve::forward_from is called all the same and has to accept that.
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

// Needs a host with a game main and a hub, which _build_many checks first. An entity is copied
// whole and its blocks are looked up afterwards; listed blocks are copied one by one, and one that
// fails is skipped. The result is true when there is at least one new block.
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
  // The axis comes from the list, not from the chain; the two agree because a change in the list
  // resets the chain.
  const engine::vec3 axis = _axis();
  const bool raise = std::abs(rise) > curve::MIN_RISE;
  for (const QString& id : ids) {
    gm->rotate_block_around_pivot(id, pivot, angle, axis);
    engine::MeshNode* b = gm->get_block_by_id(id);
    if (!b) continue;
    if (raise) b->set_global_position(b->global_position() + engine::vec3(0.0f, float(rise), 0.0f));
    // Saved last, so that the stored block holds both the turn and the rise.
    gm->save_block_to_json(b);
  }
}

// new_blocks must not be empty, since first() is called on it; _build_many returns earlier when
// nothing was copied.
void CurveMaker::_select_copies(const QString& new_entity, const QStringList& new_blocks) {
  // With a door the explorer has followed its announcement already.
  if (!_builder->edits()) _builder->refresh_explorer();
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

// Both build buttons end here. The tests for host, permission, source and blocks come before the
// first copy, so an early return leaves the scene as it was.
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
  // A selection that is still the last copy keeps the old pivot and angle; another one gets a new
  // curve. Nothing is stored when the computation fails.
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
  const bool series = count > 1;
  QString last_entity;
  QStringList last_blocks;
  {
    // The copies are turned inside the step, so what it tells is where they end.
    std::optional<EditStep> step;
    // The step stays empty without a door. The enclosing braces end its life before the selection
    // changes below.
    if (Edits* door = _builder->edits()) step.emplace(*door, QString::fromLatin1(UNDO_LABEL));
    EditChange made;
    // Has to be matched by end_bulk_sync, so the loop may skip a copy but must not return.
    if (series) gm->begin_bulk_sync();
    for (int k = 1; k <= count; ++k) {
      QString new_entity;
      QStringList new_blocks;
      if (!_copy_source(source, new_entity, new_blocks)) continue;
      // Each copy is made from the source, not from the copy before it, so turn and rise grow with
      // k: at 15 degrees and a rise of 0.5, copies 1, 2 and 3 get 15, 30 and 45 degrees and go up
      // 0.5, 1.0 and 1.5.
      _turn_and_raise(new_blocks, _chain_pivot, _chain_angle * k, rise * k);
      if (!new_entity.isEmpty()) made.added << new_entity;
      made.added << new_blocks;
      last_entity = new_entity;
      last_blocks = new_blocks;
    }
    if (series) gm->end_bulk_sync();
    if (step && made.added.isEmpty()) {
      // Nothing was copied: a press that changed nothing is not announced.
      step->tells_all();
    } else if (step) {
      name_what_came_along(gm, made.added);
      made.parts = EditChange::Blocks | EditChange::Entities | EditChange::Scripts;
      step->told(made);
    }
  }
  if (last_blocks.isEmpty()) {
    status_label->setText(QStringLiteral("Nothing to duplicate."));
    return;
  }
  // The chain now answers to the last copy, which is selected next. After copies at 15, 30 and 45
  // degrees, a further press goes on about the same pivot and its first copy lands at 60.
  _chain_focus_id = curve::selection_key(last_entity, last_blocks);
  _select_copies(last_entity, last_blocks);
  status_label->setText(series ? QStringLiteral("Built %1 copies (%2 blocks each).").arg(count).arg(last_blocks.size())
                               : QStringLiteral("Built copy %1 block(s).").arg(last_blocks.size()));
  _last_sig.clear();
  _update_preview(true);
}
