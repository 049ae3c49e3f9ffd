/*
 * Runs edit commands against the world model and tells listeners what changed. A command that
 * takes an undo step first checks the model and the permission, then does its work inside _in_step
 * and merges ids and parts into _pending. Steps nest through _depth, and when the outermost one
 * closes, _close emits a single changed signal. The model's three revision counters are compared
 * with earlier readings to catch moves that no command named, which go out as untold parts.
 * Changes made outside a step pass through announce or _on_model_changed, and _told_at keeps the
 * two from reporting the same move twice.
 */
#include "studio/edit/edits.h"

#include "editor_model/editor_undo_manager.h"
#include "editor_model/game_main.h"
#include "editor_model/undo_journal.h"
#include "engine/scene/mesh_node.h"
#include "world/block_keys.h"

#include <QSet>
#include <algorithm>

// The lambdas share a QPointer, so once the manager is destroyed both calls do nothing instead of
// reaching a dangling object.
Edits::Undo Edits::Undo::of(EditorUndoManager* manager) {
  const QPointer<EditorUndoManager> m(manager);
  Undo u;
  u.open = [m](const QString& label) {
    if (m) m->push_undo(label);
  };
  u.close = [m] {
    if (m) m->finish_undo();
  };
  return u;
}

Edits::Edits(std::function<GameMain*()> model, Undo undo, QObject* parent)
    : QObject(parent), _model(std::move(model)), _undo(std::move(undo)) {
  qRegisterMetaType<EditChange>();
}

// Works in two passes: the first resolves and checks the ids without writing, so a bad third id
// out of three still leaves the first two blocks as they were. The Below scope ends before
// announce, which therefore tells exactly this change unless an outer holder is active.
bool Edits::set_field(const QStringList& ids, BlockRecord::Field field, const QVariant& value) {
  GameMain* gm = model();
  if (!gm || ids.isEmpty()) return false;
  QList<engine::MeshNode*> blocks;
  blocks.reserve(ids.size());
  for (const QString& id : ids) {
    // A half-applied change would be worse than none.
    if (id.isEmpty() || id.startsWith(QLatin1String("E:")) || gm->_is_entity_id(id)) return false;
    engine::MeshNode* block = gm->get_block_by_id(id);
    if (!block || block->is_queued_for_deletion()) return false;
    blocks.append(block);
  }
  {
    const Below told_here(*this);
    // Relies on the enumerators from X to RotZ being contiguous and all geometry; a field inserted
    // between them would be sent to _set_geometry too.
    if (field >= BlockRecord::X && field <= BlockRecord::RotZ) _set_geometry(blocks, field, value);
    else for (engine::MeshNode* block : blocks) gm->set_block_field(block, field, value);
  }
  EditChange change;
  change.changed = ids;
  change.add_field(field);
  change.parts = EditChange::Blocks;
  announce(change);
  return true;
}

void Edits::copy_blocks(const QStringList& ids) {
  if (const GameMain* gm = model()) _clipboard.copy(*gm, ids);
}

bool Edits::cut_blocks(const QStringList& ids) {
  GameMain* gm = model();
  if (!gm || ids.isEmpty() || !_allowed()) return false;
  // Looked up before the step opens, so a cut that finds no block takes no undo step, though the
  // clipboard copy is still made.
  const bool any = std::any_of(ids.begin(), ids.end(), [gm](const QString& id) { return gm->get_block_by_id(id); });
  if (!any) {
    _clipboard.copy(*gm, ids);
    return false;
  }
  // The selection goes first, as it went with each removed block before.
  if (gm->get_block_by_id(_selection.primary) && ids.contains(_selection.primary)) select({});
  EditChange change;
  const QStringList hung = _hung_on(ids);
  _in_step(QStringLiteral("cut"), [&] {
    // The clipboard gets only the model and the ids, so the copy has to come before the loop
    // removes the blocks.
    _clipboard.copy(*gm, ids);
    for (const QString& id : ids) {
      engine::MeshNode* block = gm->get_block_by_id(id);
      if (!block) continue;
      gm->remove_block(block);
      change.removed << id;
    }
    change.parts = EditChange::Blocks;
    _tell_hung(change, hung);
    _pending.merge(change);
  });
  return !change.removed.isEmpty();
}

QString Edits::duplicate_block(const QString& id, bool at_original) {
  GameMain* gm = model();
  engine::MeshNode* block = gm && !id.isEmpty() ? gm->get_block_by_id(id) : nullptr;
  if (!block || !_allowed()) return {};
  QString made;
  _in_step(QStringLiteral("duplicate"), [&] {
    engine::MeshNode* copy = gm->duplicate_block(block, at_original, engine::vec3(1.0f, 0.0f, 1.0f));
    // Returning here merges nothing. If this is the outermost step, _close then finds parts at 0
    // and, unless _tells_all is set, reports all three parts as untold.
    if (!copy) return;
    made = copy->get_meta(BlockKeys::ID).toString();
    EditChange change;
    // The block's components and scripts came with its copy.
    change.added = QStringList{made} + _hung_on({made});
    change.parts = EditChange::Blocks | EditChange::Entities | EditChange::Scripts;
    _pending.merge(change);
  });
  // Runs after the step, so unless an outer step is still open, listeners have heard of the copy
  // before they are asked to show it selected.
  if (!made.isEmpty()) {
    _selection.set(made);
    Q_EMIT select_requested({made}, false);
  }
  return made;
}

QStringList Edits::duplicate_blocks(const QStringList& ids) { return duplicate_objects({}, ids).blocks; }

// Copies come back in the order asked, but failures leave no gap: asking for blocks a, x and b,
// where x is unknown, returns two ids, and index 1 belongs to b. Don't pair results with requests
// by position.
Edits::Copies Edits::duplicate_objects(const QStringList& models, const QStringList& blocks) {
  GameMain* gm = model();
  if (!gm || !_allowed()) return {};
  QList<engine::MeshNode*> nodes;
  for (const QString& id : blocks) {
    engine::MeshNode* block = id.isEmpty() ? nullptr : gm->get_block_by_id(id);
    if (block && !nodes.contains(block)) nodes.append(block);
  }
  const bool any_model = std::any_of(models.begin(), models.end(), [](const QString& id) { return !id.isEmpty(); });
  if (nodes.isEmpty() && !any_model) return {};
  Copies made;
  _in_step(QStringLiteral("duplicate"), [&] {
    // One project sync for the whole set, not one per copy.
    gm->begin_bulk_sync();
    QStringList below;
    for (const QString& id : models) {
      if (id.isEmpty()) continue;
      const QString copy = gm->duplicate_entity(id, true);
      if (copy.isEmpty()) continue;
      made.models.append(copy);
      below << ids_below(copy);
    }
    for (engine::MeshNode* block : nodes) {
      if (engine::MeshNode* copy = gm->duplicate_block(block, true, engine::vec3(1.0f, 0.0f, 1.0f))) {
        made.blocks.append(copy->get_meta(BlockKeys::ID).toString());
      }
    }
    gm->end_bulk_sync();
    EditChange change;
    // The bulk sync's end moves every revision; what came is named.
    change.added = made.models + made.blocks + below + _hung_on(made.blocks);
    // With all three bits set, _close computes moved & ~parts as 0 and adds nothing untold.
    change.parts = EditChange::Blocks | EditChange::Entities | EditChange::Scripts;
    _pending.merge(change);
  });
  return made;
}

bool Edits::remove_block(const QString& id) { return remove_blocks({id}); }

bool Edits::remove_blocks(const QStringList& ids) {
  GameMain* gm = model();
  if (!gm || !_allowed()) return false;
  QList<engine::MeshNode*> blocks;
  QStringList found;
  for (const QString& id : ids) {
    engine::MeshNode* block = id.isEmpty() ? nullptr : gm->get_block_by_id(id);
    // Skipping unknown and repeated blocks here keeps blocks and found in step, and lets the
    // method return before a step opens when nothing is left.
    if (!block || blocks.contains(block)) continue;
    blocks.append(block);
    found.append(id);
  }
  if (blocks.isEmpty()) return false;
  if (found.contains(_selection.primary)) select({});
  const QStringList hung = _hung_on(found);
  _in_step(QStringLiteral("delete"), [&] {
    for (engine::MeshNode* block : blocks) gm->remove_block(block);
    EditChange change;
    change.removed = found;
    change.parts = EditChange::Blocks;
    _tell_hung(change, hung);
    _pending.merge(change);
  });
  return true;
}

bool Edits::remove_objects(const QList<EditTarget>& targets) {
  GameMain* gm = model();
  const bool any = std::any_of(targets.begin(), targets.end(), [](const EditTarget& t) { return !t.id.isEmpty(); });
  if (!gm || !any || !_allowed()) return false;
  for (const EditTarget& t : targets) {
    if (t.kind == EditTarget::Block && t.id == _selection.primary && gm->get_block_by_id(t.id)) {
      select({});
      break;
    }
  }
  bool removed = false;
  QStringList blocks;
  for (const EditTarget& t : targets) {
    if (t.kind == EditTarget::Block && !t.id.isEmpty()) blocks.append(t.id);
  }
  const QStringList hung = _hung_on(blocks);
  _in_step(QStringLiteral("delete"), [&] {
    EditChange change;
    QSet<QString> told;
    for (const EditTarget& t : targets) {
      if (t.id.isEmpty()) continue;
      QStringList below;
      if (t.kind == EditTarget::Script) {
        if (!gm->remove_script(t.id)) continue;
        change.parts |= EditChange::Scripts;
      } else if (t.kind == EditTarget::Entity) {
        // Collected before delete_entity, because afterwards the objects below can no longer be
        // found through their parents.
        below = ids_below(t.id);
        if (!gm->delete_entity(t.id)) continue;
        // What stood below went with it.
        change.parts |= EditChange::Blocks | EditChange::Entities | EditChange::Scripts;
      } else if (engine::MeshNode* block = gm->get_block_by_id(t.id)) {
        gm->remove_block(block);
        change.parts |= EditChange::Blocks;
      }
      // The told set keeps each id listed once. With model M holding block B, and targets M then
      // B, M's turn lists M and B; on B's turn the id is already told, yet removed is still set.
      for (const QString& id : QStringList{t.id} + below) {
        if (!told.contains(id)) change.removed << id;
        told.insert(id);
      }
      removed = true;
    }
    _tell_hung(change, hung);
    _pending.merge(change);
  });
  return removed;
}

QStringList Edits::paste_blocks(const std::optional<engine::vec3>& target) {
  GameMain* gm = model();
  if (!gm || _clipboard.empty() || !_allowed()) return {};
  QStringList made;
  _in_step(QStringLiteral("paste"), [&] {
    made = _clipboard.paste(*gm, target);
    EditChange change;
    change.added = made;
    // The bulk sync's end moves every revision; only blocks came.
    change.parts = EditChange::Blocks | EditChange::Entities | EditChange::Scripts;
    _pending.merge(change);
  });
  if (!made.isEmpty()) select(made);
  return made;
}

void Edits::copy_model(const QString& id) {
  if (GameMain* gm = model()) gm->copy_entity_to_clipboard(id);
}

QString Edits::paste_model(const QString& target_block) {
  GameMain* gm = model();
  if (!gm || !gm->has_entity_clipboard() || !_allowed()) return {};
  QString made;
  _in_step(QStringLiteral("paste"), [&] {
    made = gm->paste_entity_from_clipboard(target_block);
    if (made.isEmpty()) return;
    EditChange change;
    change.added = QStringList{made} + ids_below(made);
    change.parts = EditChange::Blocks | EditChange::Entities | EditChange::Scripts;
    _pending.merge(change);
  });
  return made;
}

bool Edits::cut_model(const QString& id) {
  // Asked before the copy, so a refused cut leaves the model clipboard as it was; _remove_model
  // asks again for its own step.
  if (!_allowed()) return false;
  copy_model(id);
  return _remove_model(id, QStringLiteral("cut"));
}

bool Edits::delete_model(const QString& id) { return _remove_model(id, QStringLiteral("delete")); }

bool Edits::_remove_model(const QString& id, const QString& label) {
  GameMain* gm = model();
  if (!gm || !_allowed()) return false;
  bool removed = false;
  _in_step(label, [&] {
    const QStringList below = ids_below(id);
    removed = gm->delete_entity(id);
    // An id that deletes nothing has already opened a step, and the caller learns of the failure
    // only from the false result.
    if (!removed) return;
    EditChange change;
    change.removed = QStringList{id} + below;
    change.parts = EditChange::Blocks | EditChange::Entities | EditChange::Scripts;
    _pending.merge(change);
  });
  return removed;
}

QString Edits::group_blocks(const QStringList& ids) {
  GameMain* gm = model();
  if (!gm || ids.isEmpty() || !_allowed()) return {};
  QString made;
  _in_step(QStringLiteral("group"), [&] {
    made = gm->group_blocks(ids);
    if (made.isEmpty()) return;
    EditChange change;
    change.added = {made};
    change.changed = ids;
    change.add_field(BlockRecord::ParentId);
    change.parts = EditChange::Blocks | EditChange::Entities;
    _pending.merge(change);
  });
  return made;
}

QString Edits::group_to_folder(const QString& id) {
  GameMain* gm = model();
  if (!gm || !_allowed()) return {};
  QString made;
  _in_step(QStringLiteral("group to folder"), [&] {
    made = gm->group_to_folder(id);
    if (made.isEmpty()) return;
    EditChange change;
    change.added = {made};
    if (!id.isEmpty()) change.changed = {id};
    change.add_field(BlockRecord::ParentId);
    // The object may be a block or a model.
    change.parts = EditChange::Blocks | EditChange::Entities;
    _pending.merge(change);
  });
  return made;
}

bool Edits::ungroup(const QString& id) {
  GameMain* gm = model();
  if (!gm || id.isEmpty() || !gm->_is_entity_id(id) || !_allowed()) return false;
  bool done = false;
  _in_step(QStringLiteral("ungroup"), [&] {
    // Read before ungrouping, which moves the children to another parent and so breaks the link
    // they are found by.
    const QStringList children = _children_of(id);
    done = gm->ungroup_entity(id);
    if (!done) return;
    EditChange change;
    change.removed = {id};
    change.changed = children;
    change.add_field(BlockRecord::ParentId);
    change.parts = EditChange::Blocks | EditChange::Entities | EditChange::Scripts;
    _pending.merge(change);
  });
  // What was picked may have been the model or one of its blocks.
  if (done) select({});
  return done;
}

void Edits::select(const QStringList& ids) {
  // On an empty list value(0) gives an empty string, so select({}) clears both the primary and the
  // group. The request below is emitted even when the stored selection did not change.
  _selection.set(ids.value(0), ids);
  Q_EMIT select_requested(ids, true);
}

void Edits::announce(const EditChange& change) {
  if (_depth > 0) {
    _pending.merge(change);
    return;
  }
  if (!_watched) {
    Q_EMIT changed(change);
    return;
  }
  // Recording the reading as told keeps a later world_changed notice from reporting the same move
  // again.
  const Revisions now = _revisions_of(_watched);
  _told_at = now;
  if (_below == 0) {
    Q_EMIT changed(change);
    return;
  }
  // Keeps only the parts the change did not name. If blocks and scripts both moved and the change
  // names Blocks, Scripts remains and is told as untold.
  const quint8 moved = _moved(_below_at, now) & ~change.parts;
  // Moves the baseline on, so a second announcement under the same holder reports only what moved
  // after this one.
  _below_at = now;
  EditChange told = change;
  told.parts |= moved;
  told.untold |= moved;
  // A holder whose change came to nothing tells nothing.
  if (told.empty()) return;
  Q_EMIT changed(told);
}

Edits::Below::Below(Edits& edits) : _edits(edits) {
  // Only the outermost holder takes the baseline; a nested one just raises the count.
  if (_edits._below++ == 0) _edits._below_at = _revisions_of(_edits._watched);
}

void Edits::announce_played(const WorldEditIds& played) {
  EditChange change;
  // Assigning through the base reference fills only the WorldEditIds portion; the members
  // EditChange adds keep their defaults until the label is set.
  static_cast<WorldEditIds&>(change) = played;
  change.label = PLAYED;
  if (!change.empty()) announce(change);
}

void Edits::watch(GameMain* gm) {
  if (_watched == gm) return;
  if (_watched) disconnect(_watched, nullptr, this, nullptr);
  _watched = gm;
  // Starts from the model's present counts, so what happened before watching began is not reported
  // as a change.
  _told_at = _revisions_of(gm);
  if (gm) connect(gm, &GameMain::world_changed, this, &Edits::_on_model_changed);
}

// The early return leaves _told_at alone, so if a Below holder ends without announcing, its moves
// surface at the next notice.
void Edits::_on_model_changed() {
  // A step tells its changes when it ends; a Below holder tells its own.
  if (_depth > 0 || _below > 0 || !_watched) return;
  const Revisions now = _revisions_of(_watched);
  const quint8 moved = _moved(_told_at, now);
  _told_at = now;
  if (moved == 0) return;
  EditChange change;
  change.parts = moved;
  change.untold = moved;
  Q_EMIT changed(change);
}

Edits::Revisions Edits::_revisions() const { return _revisions_of(model()); }

Edits::Revisions Edits::_revisions_of(const GameMain* gm) {
  if (!gm) return {};
  return {gm->blocks_revision(), gm->entities_revision(), gm->scripts_revision()};
}

// Tests for difference, not growth, so a replacement model with lower counts also registers. From
// {4, 7, 2} to {5, 7, 2} only Blocks is set.
quint8 Edits::_moved(const Revisions& from, const Revisions& to) {
  quint8 moved = 0;
  if (to.blocks != from.blocks) moved |= EditChange::Blocks;
  if (to.entities != from.entities) moved |= EditChange::Entities;
  if (to.scripts != from.scripts) moved |= EditChange::Scripts;
  return moved;
}

void Edits::_in_step(const QString& label, const std::function<void()>& edit) {
  _open(label);
  edit();
  _close();
}

void Edits::_open(const QString& label) {
  // An inner step only raises the depth: its label is dropped, and the outer step's pending change
  // and starting revisions stay in place.
  if (_depth++ > 0) return;
  _pending = EditChange();
  _pending.label = label;
  _moving = {};
  _tells_all = false;
  _opened_at = _revisions();
  if (_undo.open) _undo.open(label);
}

void Edits::_close() {
  if (--_depth > 0) return;
  // The undo bracket closes, and _pending is emptied, before the signal goes out; a listener that
  // edits in response then starts a fresh step of its own.
  if (_undo.close) _undo.close();
  EditChange change = std::move(_pending);
  _pending = EditChange();
  _moving = {};
  const Revisions now = _revisions();
  quint8 moved = _moved(_opened_at, now);
  if (_watched) _told_at = _revisions_of(_watched);
  // Not every change raises a revision (a new block does not): an edit that
  // told nothing may have changed any part.
  if (change.parts == 0 && !_tells_all) moved = EditChange::Blocks | EditChange::Entities | EditChange::Scripts;
  // If the step named Blocks but the entities count moved as well, Entities is added to both parts
  // and untold.
  const quint8 untold = moved & ~change.parts;
  change.parts |= untold;
  change.untold |= untold;
  if (change.empty()) return;
  Q_EMIT changed(change);
}
