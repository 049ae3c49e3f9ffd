// Adding, renaming and re-parenting objects, and finding what stands below
// one: each announces the ids it touched, so views change those rows alone.

#include "studio/edit/edits.h"

#include "editor_model/game_main.h"
#include "engine/scene/mesh_node.h"

#include <QHash>
#include <QSet>

namespace {

const QString S_ID = QStringLiteral("Id");
const QString S_PARENT = QStringLiteral("ParentId");

// Calls fn(id, parent) for every block, model or component, and script.
template <typename Fn>
void each_object(GameMain& gm, Fn&& fn) {
  for (engine::MeshNode* b : gm.get_blocks()) {
    // A block without a record has no id to report, so it is passed over.
    const BlockRecord* r = gm.block_record(b);
    if (r) fn(r->id, r->parent());
  }
  for (const QVariant& v : gm.get_entities()) {
    const QVariantMap e = v.toMap();
    fn(e.value(S_ID).toString(), e.value(S_PARENT).toString());
  }
  for (const QVariantMap& s : gm.get_scripts()) fn(s.value(S_ID).toString(), s.value(S_PARENT).toString());
}

}  // namespace

// Gives one level only: objects of any kind whose direct parent is the id. An object that names
// itself as parent is left out, and so are those without an id.
QStringList Edits::_children_of(const QString& id) const {
  GameMain* gm = model();
  QStringList out;
  if (!gm || id.isEmpty()) return out;
  each_object(*gm, [&](const QString& child, const QString& parent) {
    if (parent == id && !child.isEmpty() && child != id) out.append(child);
  });
  return out;
}

// Sorts all objects under their parents in one pass, then walks down from the id, so deep trees do
// not need a new pass over the world for each level. The id itself is not in the result. With B
// and C under A, E under B and D under C, the result for A is B, C, D, E: the last child stacked
// is opened first.
QStringList Edits::ids_below(const QString& id) const {
  GameMain* gm = model();
  QStringList out;
  if (!gm || id.isEmpty()) return out;
  QHash<QString, QStringList> under;
  each_object(*gm, [&](const QString& child, const QString& parent) {
    if (!child.isEmpty() && !parent.isEmpty()) under[parent].append(child);
  });
  // Starting with the id already seen keeps it out of the result, and the set ends the walk when
  // parents form a loop.
  QSet<QString> seen{id};
  QStringList stack{id};
  while (!stack.isEmpty()) {
    for (const QString& child : under.value(stack.takeLast())) {
      if (seen.contains(child)) continue;
      seen.insert(child);
      out.append(child);
      stack.append(child);
    }
  }
  return out;
}

void Edits::tell_made(const QString& id) {
  if (id.isEmpty() || !model()) return;
  EditChange change;
  change.added = QStringList{id} + ids_below(id);
  // The kinds of the ids found below are not looked up, so all three parts are marked.
  change.parts = EditChange::Blocks | EditChange::Entities | EditChange::Scripts;
  announce(change);
}

// Collects the components and scripts that sit directly on the given blocks; what hangs deeper is
// not followed.
QStringList Edits::_hung_on(const QStringList& blocks) const {
  GameMain* gm = model();
  QStringList out;
  if (!gm || blocks.isEmpty()) return out;
  const QSet<QString> on(blocks.begin(), blocks.end());
  for (const QVariant& v : gm->get_entities()) {
    const QVariantMap e = v.toMap();
    if (on.contains(e.value(S_PARENT).toString())) out.append(e.value(S_ID).toString());
  }
  for (const QVariantMap& s : gm->get_scripts()) {
    if (on.contains(s.value(S_PARENT).toString())) out.append(s.value(S_ID).toString());
  }
  return out;
}

// Sorts the ids by what the model holds at the time of the call: those it still finds count as
// changed, the others as removed, and an id already listed as removed is not added twice.
void Edits::_tell_hung(EditChange& change, const QStringList& hung) const {
  GameMain* gm = model();
  if (!gm) return;
  for (const QString& id : hung) {
    if (id.isEmpty()) continue;
    if (gm->get_script_by_id(id)) {
      change.changed.append(id);
      change.parts |= EditChange::Scripts;
      continue;
    }
    if (gm->_is_entity_id(id)) change.changed.append(id);
    else if (!change.removed.contains(id)) change.removed.append(id);
    change.parts |= EditChange::Entities;
  }
}

// Only merges into the pending change and announces nothing itself, so it belongs inside a running
// step.
void Edits::_pend_added(const QString& id, quint8 parts) {
  EditChange change;
  change.added = {id};
  change.parts = parts;
  _pending.merge(change);
}

// Returns an empty id when there is no model, when editing is not allowed, or when the model made
// no block. Making the block and hanging it on its parent happen in the same step.
QString Edits::add_block(const QString& shape, const engine::vec3& at, const QString& parent) {
  GameMain* gm = model();
  if (!gm || !_allowed()) return {};
  QString made;
  _in_step(QStringLiteral("add ") + shape, [&] {
    engine::MeshNode* block = gm->add_block(shape, at);
    if (!block) return;
    made = gm->block_record(block)->id;
    if (!parent.isEmpty()) gm->set_parent(made, parent, QStringLiteral("block"));
    _pend_added(made, EditChange::Blocks);
  });
  // Selecting waits until _in_step has returned and is left out when no block was made, so a
  // failed add keeps the old selection.
  if (!made.isEmpty()) {
    _selection.set(made);
    Q_EMIT select_requested({made}, false);
  }
  return made;
}

QString Edits::add_entity(const QString& type, const QString& parent) {
  GameMain* gm = model();
  if (!gm || !_allowed()) return {};
  QString made;
  _in_step(QStringLiteral("add ") + type, [&] {
    made = gm->add_entity(type, QString(), parent).value(S_ID).toString();
    // An empty id means the model made nothing, so nothing is pended and the caller gets the empty
    // id.
    if (made.isEmpty()) return;
    _pend_added(made, EditChange::Entities);
  });
  return made;
}

QString Edits::add_script(const QString& name, const QString& parent) {
  GameMain* gm = model();
  if (!gm || !_allowed()) return {};
  QString made;
  _in_step(QStringLiteral("new script"), [&] {
    made = gm->add_script(name, parent).value(S_ID).toString();
    if (made.isEmpty()) return;
    _pend_added(made, EditChange::Scripts);
  });
  return made;
}

bool Edits::rename(const EditTarget& target, const QString& name) {
  GameMain* gm = model();
  if (!gm || target.id.isEmpty() || !_allowed()) return false;
  EditChange change;
  {
    // The guard lives only inside these braces. It is gone before announce runs below, and each
    // early return also ends it, without announcing anything.
    const Below told_here(*this);
    if (target.kind == EditTarget::Block) {
      engine::MeshNode* block = gm->get_block_by_id(target.id);
      if (!block) return false;
      gm->rename_block(block, name);
      change.parts = EditChange::Blocks;
    } else if (target.kind == EditTarget::Entity) {
      if (!gm->_is_entity_id(target.id)) return false;
      gm->rename_entity(target.id, name);
      change.parts = EditChange::Entities;
    } else {
      if (!gm->rename_script(target.id, name)) return false;
      change.parts = EditChange::Scripts;
    }
  }
  change.changed = {target.id};
  change.add_field(BlockRecord::Name);
  announce(change);
  return true;
}

// Moves all targets inside one step and returns how many the model accepted: with three targets of
// which one is refused, the result is 2 and only the two moved ids are listed as changed.
int Edits::reparent(const QList<EditTarget>& targets, const QString& parent) {
  GameMain* gm = model();
  if (!gm || targets.isEmpty() || !_allowed()) return 0;
  int moved = 0;
  _in_step(QStringLiteral("reparent"), [&] {
    EditChange change;
    for (const EditTarget& t : targets) {
      if (t.id.isEmpty()) continue;
      bool ok = false;
      if (t.kind == EditTarget::Script) {
        ok = gm->update_script(t.id, {{S_PARENT, parent}});
        change.parts |= EditChange::Scripts;
      } else if (t.kind == EditTarget::Entity) {
        ok = gm->set_parent(t.id, parent, QStringLiteral("entity"));
        change.parts |= EditChange::Entities;
      } else {
        ok = gm->set_parent(t.id, parent, QStringLiteral("block"));
        change.parts |= EditChange::Blocks;
      }
      if (!ok) continue;
      ++moved;
      change.changed << t.id;
    }
    // With nothing moved, the pending change stays untouched, including the parts marked in the
    // loop for refused targets.
    if (moved == 0) return;
    change.add_field(BlockRecord::ParentId);
    _pending.merge(change);
  });
  return moved;
}
