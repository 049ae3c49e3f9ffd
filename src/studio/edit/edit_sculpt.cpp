// Sculpting through the door: union, negate and separate name the blocks
// they consumed, rewrote and brought back, so the explorer changes those
// rows alone.

#include "studio/edit/edits.h"

#include "editor_model/game_main.h"
#include "studio/edit/edit_step.h"
#include "world/block_keys.h"

#include <QPointer>

namespace {

// What a union writes on the block that becomes the sculpture: its kind,
// maybe its name, its operations, and its origin moves to the shape's.
void mark_made(EditChange& change) {
  for (BlockRecord::Field f : {BlockRecord::Name, BlockRecord::Type, BlockRecord::X, BlockRecord::Y, BlockRecord::Z,
                               BlockRecord::RotX, BlockRecord::RotY, BlockRecord::RotZ, BlockRecord::SculptNegate,
                               BlockRecord::SculptRole, BlockRecord::SculptureOps,
                               BlockRecord::SculptureUseSingleColor}) {
    change.add_field(f);
  }
}

}  // namespace

// The ids are taken by value because the coroutine can outlive the caller's list while it waits.
engine::Task<QString> Edits::sculpt_union(QStringList ids) {
  GameMain* gm = model();
  if (!gm || !_allowed()) co_return QString();
  QStringList blocks;
  for (const QString& id : ids) {
    if (!id.isEmpty() && !blocks.contains(id) && gm->get_block_by_id(id)) blocks.append(id);
  }
  // Gathered before the union, while the blocks it may consume still exist.
  const QStringList hung = _hung_on(blocks);
  // This object or the model may be destroyed during the wait; the weak pointers make that visible
  // afterwards.
  QPointer<Edits> self(this);
  QPointer<GameMain> model_then(gm);
  _open(QStringLiteral("sculpt union"));
  const QVariantMap r = co_await gm->sculpt_union_selected(ids);
  // With this object gone there is no step left to close, and no member may be touched.
  if (!self) co_return QString();
  const QString made = r.value(BlockKeys::ID).toString();
  if (!made.isEmpty() && model_then) {
    EditChange change;
    change.parts = EditChange::Blocks;
    change.changed = {made};
    mark_made(change);
    for (const QString& id : blocks) {
      // If A, B and C become A, then A is told as changed, and B and C as removed once the model
      // no longer finds them.
      if (id != made && !model_then->get_block_by_id(id)) change.removed.append(id);
    }
    _tell_hung(change, hung);
    _pending.merge(change);
  }
  // Also reached when the union made nothing, so that the _open above is matched.
  _close();
  co_return made;
}

int Edits::sculpt_negate(const QStringList& ids) {
  GameMain* gm = model();
  if (!gm || !_allowed()) return 0;
  EditStep step(*this, QStringLiteral("sculpt negate"));
  QStringList before;
  for (const QString& id : ids) {
    const BlockRecord* r = id.isEmpty() ? nullptr : gm->block_record(gm->get_block_by_id(id));
    // Remembers just the blocks not yet negated, so that one which already was is not told as
    // changed.
    if (r && !r->sculpt_negate) before.append(id);
  }
  const int n = gm->sculpt_negate_selected(ids);
  EditChange change;
  change.parts = EditChange::Blocks;
  for (const QString& id : before) {
    const BlockRecord* r = gm->block_record(gm->get_block_by_id(id));
    // Names a block once, and only if its flag really turned on. The returned count is the model's
    // own and need not equal the number of ids told.
    if (r && r->sculpt_negate && !change.changed.contains(id)) change.changed.append(id);
  }
  change.add_field(BlockRecord::SculptNegate);
  change.add_field(BlockRecord::SculptRole);
  if (!change.changed.isEmpty()) step.told(change);
  step.tells_all();
  return n;
}

std::optional<QStringList> Edits::sculpt_separate(const QStringList& ids) {
  GameMain* gm = model();
  if (!gm || !_allowed()) return std::nullopt;
  std::optional<QStringList> restored;
  EditStep step(*this, QStringLiteral("sculpt separate"));
  // The sculpture's components and scripts stay or go with it.
  QStringList blocks;
  for (const QString& id : ids) {
    if (!id.isEmpty() && gm->get_block_by_id(id)) blocks.append(id);
  }
  // Listed before the separation, which may remove the sculpture these hang on.
  const QStringList hung = _hung_on(blocks);
  const QVariantMap r = gm->sculpt_separate_selected(ids);
  step.tells_all();
  // No value means that editing was refused or nothing was separated; an empty list means a
  // separation that named no restored blocks.
  if (r.isEmpty()) return std::nullopt;
  restored.emplace();
  for (const QVariant& v : r.value(QStringLiteral("restored")).toList()) restored->append(v.toString());
  EditChange change;
  change.parts = EditChange::Blocks;
  change.added = *restored;
  const QString removed = r.value(QStringLiteral("removed")).toString();
  // The model names at most one removed block, the restored ones being told as added in the same
  // change.
  if (!removed.isEmpty()) change.removed = {removed};
  _tell_hung(change, hung);
  step.told(change);
  return restored;
}
