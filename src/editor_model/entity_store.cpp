/*
 * Keeps the entity records under the parent rules and answers hierarchy questions by climbing from
 * an id to its parent, through blocks and entities alike. The editing methods change records first
 * and then have WorldChanges sync the project, while copy_components() and drop_components_of()
 * leave that to their caller. Rows removed directly from the live list are followed by
 * forget_places(), since lookups by id rely on remembered places. Model turning works on block
 * nodes alone and starts from positions, rotations and scales captured earlier, not from the
 * records.
 */
#include "editor_model/entity_store.h"

#include "editor_model/block_store.h"
#include "editor_model/entity_records.h"
#include "editor_model/member_walk.h"
#include "editor_model/script_store.h"
#include "editor_model/world_changes.h"
#include "editor_model/world_ids.h"
#include "engine/core/console.h"
#include "engine/core/variant_util.h"
#include "engine/scene/mesh_node.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <limits>

using engine::MeshNode;
using engine::print;
using engine::vec3;

namespace {

const QString S_ID = QStringLiteral("Id");
const QString S_NAME = QStringLiteral("Name");
const QString S_PARENT = QStringLiteral("ParentId");
const QString S_TYPE = QStringLiteral("Type");
const QString S_PRIMARY = QStringLiteral("PrimaryPart");
constexpr int WALK_LIMIT = 10000;

bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const engine::mat3& m) { return finite(m[0]) && finite(m[1]) && finite(m[2]); }

}  // namespace

// ---------------------------------------------------------------- helpers

QString EntityStore::parent_of(const QString& id) {
  // Blocks are asked before entities. An unknown id and an id at the root both give an empty
  // string, so a caller that must tell them apart has to check contains() or the block store as
  // well.
  if (id.isEmpty()) return QString();
  if (MeshNode* b = _blocks.by_id(id)) return _blocks.record(b)->parent();
  if (const QVariantMap* e = find(id)) return e->value(S_PARENT).toString();
  return QString();
}

void EntityStore::resync_node(const QString& id) { _changes._sync_entity_node(id); }

// ---------------------------------------------------------------- making and editing

QVariantMap EntityStore::add(const QString& wanted_type, const QString& name, const QString& parent_id) {
  // Group is stored as Model, and so is an unknown type, which means such a request is treated as
  // a container by the checks below and may sit at the root.
  QString type = wanted_type == QLatin1String("Group") ? QStringLiteral("Model") : wanted_type;
  if (!EntityRecords::is_known_type(type)) type = QStringLiteral("Model");
  QString parent = parent_id;
  if (EntityRecords::is_component(type) && parent.isEmpty()) {
    print(QStringLiteral("❌ %1 requires a parent object (block/model)").arg(type));
    return {};
  }
  // A component that needs a block never keeps a container as parent here. Adding a Decal to model
  // m whose primary part is b2 stores b2 as ParentId, not m; without a primary part the first
  // block among the members is taken.
  if (EntityRecords::needs_block(type)) {
    const QVariantMap* p = find(parent);
    if (p && EntityRecords::is_container(p->value(S_TYPE).toString())) {
      parent = first_block_in(parent);
      if (parent.isEmpty()) {
        print(QStringLiteral("❌ %1 cannot be added to an empty model — put a block inside first").arg(type));
        return {};
      }
    }
  }
  // The id is drawn only after the checks above, so a refused request uses none up.
  const QVariantMap record = EntityRecords::make(_ids.next(), type, name, parent);
  _entities.append(record);
  _changes._sync_entities_to_project();
  // Only the id is passed on, so the record has to be in the list before this call.
  resync_node(record.value(S_ID).toString());
  // The caller gets its own copy; changing it does not change the store.
  return engine::deep_copy(record);
}

bool EntityStore::rename(const QString& id, const QString& name) {
  QVariantMap* e = find(id);
  if (!e) return false;
  e->insert(S_NAME, name);
  _changes._sync_entities_to_project();
  return true;
}

void EntityStore::remove(const QString& id) {
  if (id.isEmpty() || !contains(id)) return;
  // Child entities must not point at a removed entity: containers move to the
  // root as blocks do, components go with their parent as they do with a block.
  QSet<QString> removed = {id};
  // Collects the components below the removed entity, level by level. With folder f and light l
  // under model m, removing m also removes l, while f is passed over and its own contents stay
  // under it. The check against the removed set also ends the search when parent links form a
  // loop.
  QStringList pending = {id};
  QList<QVariantMap>& entities = _entities.items();
  while (!pending.isEmpty()) {
    const QString gone = pending.takeLast();
    for (const QVariantMap& e : entities) {
      const QString eid = e.value(S_ID).toString();
      if (e.value(S_PARENT).toString() != gone || removed.contains(eid)) continue;
      if (EntityRecords::is_container(e.value(S_TYPE).toString())) continue;
      removed.insert(eid);
      pending.append(eid);
    }
  }
  // Runs backwards so that removeAt() does not shift rows still to be visited. Components under a
  // removed parent are already in the set, so only containers get as far as having their ParentId
  // cleared.
  for (int i = int(entities.size()) - 1; i >= 0; --i) {
    QVariantMap& e = entities[i];
    const QString t = e.value(S_TYPE).toString();
    if (removed.contains(e.value(S_ID).toString())) {
      _changes._remove_entity_nodes(e.value(S_ID).toString(), t);
      entities.removeAt(i);
      continue;
    }
    if (removed.contains(e.value(S_PARENT).toString())) e.insert(S_PARENT, QString());
  }
  _entities.forget_places();
  // Blocks outlive their container: those directly under a removed id move to the root.
  for (MeshNode* b : _blocks.nodes()) {
    if (removed.contains(_blocks.record(b)->parent())) _blocks.set_parent(b, QString());
  }
  const bool scripts_changed = _scripts.release_children_of(removed);
  _changes._sync_entities_to_project();
  _changes._sync_blocks_to_project();
  if (scripts_changed) _changes._sync_scripts_to_project();
}

bool EntityStore::set_parent(const QString& target_id, const QString& parent_id, const QString& target_type) {
  if (target_id == parent_id) return false;
  {
    // Climbs from the new parent towards the root and refuses if the target turns up, because it
    // would become its own ancestor. With a in b and b in c, putting c under a visits a, b, c and
    // stops. The seen set ends the climb if the stored links already loop.
    QSet<QString> seen;
    for (QString cur = parent_id; !cur.isEmpty() && !seen.contains(cur); cur = parent_of(cur)) {
      if (cur == target_id) return false;
      seen.insert(cur);
    }
  }
  // An empty target_type means the kind is not known: the id is tried as a block first, then as an
  // entity.
  if (target_type.isEmpty() || target_type == QLatin1String("block")) {
    if (MeshNode* b = _blocks.by_id(target_id)) {
      _blocks.set_parent(b, parent_id);
      _changes._sync_blocks_to_project();
      return true;
    }
  }
  if (target_type.isEmpty() || target_type == QLatin1String("entity")) {
    QVariantMap* e = find(target_id);
    if (!e) return false;
    const QString type = e->value(S_TYPE).toString();
    QString parent = parent_id;
    const QVariantMap* p = find(parent_id);
    // Only a container is swapped for a block; any other parent id is stored as given.
    if (p && EntityRecords::is_container(p->value(S_TYPE).toString()) && EntityRecords::needs_block(type)) {
      const QString current = e->value(S_PARENT).toString();
      // A component already on a block somewhere inside this container stays on it. Otherwise
      // dropping it on its own model would move it to the primary part.
      if (_blocks.by_id(current) && is_inside(current, parent_id)) {
        parent = current;
      } else {
        parent = first_block_in(parent_id);
        if (parent.isEmpty()) {
          print(QStringLiteral("❌ %1 cannot be placed in an empty model").arg(type));
          return false;
        }
      }
    }
    e = find(target_id);
    e->insert(S_PARENT, parent);
    _changes._sync_entities_to_project();
    resync_node(target_id);
    return true;
  }
  return false;
}

bool EntityStore::set_primary_part(const QString& model_id, const QString& block_id) {
  QVariantMap* e = find(model_id);
  if (!e) return false;
  const QString type = e->value(S_TYPE).toString();
  // Group is accepted beside Model because loaded records are not converted the way add() converts
  // its type.
  if (type != QLatin1String("Model") && type != QLatin1String("Group")) return false;
  // An empty block id clears the primary part and so skips the membership check.
  if (!block_id.isEmpty() && !member_ids(model_id).contains(block_id)) {
    print(QStringLiteral("❌ PrimaryPart: block %1 is not part of model %2").arg(block_id, model_id));
    return false;
  }
  e = find(model_id);
  e->insert(S_PRIMARY, block_id);
  _changes._sync_entities_to_project();
  return true;
}

// ---------------------------------------------------------------- components that go with their block

void EntityStore::copy_components(const QString& from, const QString& to) {
  // Copies are gathered first, since appending to the list during the loop over it would
  // invalidate the iteration. Only direct children of the source are taken.
  QList<QVariantMap> made;
  for (const QVariantMap& e : _entities.items()) {
    if (!EntityRecords::is_component(e.value(S_TYPE).toString())) continue;
    if (e.value(S_PARENT).toString() != from) continue;
    QVariantMap c = engine::deep_copy(e);
    c.insert(S_ID, _ids.next());
    c.insert(S_PARENT, to);
    made.append(c);
  }
  for (const QVariantMap& c : made) _entities.append(c);
}

EntityStore::Dropped EntityStore::drop_components_of(const QString& block_id) {
  Dropped out;
  QList<QVariantMap>& entities = _entities.items();
  for (int i = int(entities.size()) - 1; i >= 0; --i) {
    const QVariantMap& e = entities[i];
    // An empty id matches nothing; without this test it would match every component at the root.
    if (block_id.isEmpty() || e.value(S_PARENT).toString() != block_id) continue;
    const QString t = e.value(S_TYPE).toString();
    // Lights are reported apart from other components. Containers and unknown types under the id
    // are kept.
    if (t == QLatin1String("Light")) out.lights = true;
    else if (EntityRecords::is_component(t)) out.components = true;
    else continue;
    entities.removeAt(i);
  }
  _entities.forget_places();
  return out;
}

// ---------------------------------------------------------------- hierarchy

QStringList EntityStore::member_ids(const QString& entity_id) {
  if (entity_id.isEmpty()) return {};
  // Child entities by parent id, built anew on each call so that it cannot go stale. Root entities
  // are left out, as no walk can reach them from a parent.
  QHash<QString, QStringList> entities_under;
  for (const QVariantMap& e : _entities.items()) {
    const QString id = e.value(S_ID).toString();
    const QString parent = e.value(S_PARENT).toString();
    if (!id.isEmpty() && !parent.isEmpty()) entities_under[parent].append(id);
  }
  return member_walk::members(entity_id, member_walk::blocks_by_parent(_blocks), &entities_under);
}

QStringList EntityStore::direct_member_ids(const QString& entity_id) {
  if (entity_id.isEmpty()) return {};
  // The same walk without the entity map, so it follows block parents only and does not descend
  // through nested entities.
  return member_walk::members(entity_id, member_walk::blocks_by_parent(_blocks));
}

QString EntityStore::primary_part(const QString& entity_id) {
  const QVariantMap* e = find(entity_id);
  if (!e) return QString();
  const QString part = e->value(S_PRIMARY).toString();
  // Checked on every read, so the id of a block that is gone counts as no primary part and the
  // callers fall back to the members.
  return _blocks.by_id(part) ? part : QString();
}

vec3 EntityStore::pivot(const QString& entity_id) {
  if (MeshNode* b = _blocks.by_id(primary_part(entity_id))) return b->global_position();
  return center(entity_id);
}

vec3 EntityStore::center(const QString& entity_id) {
  const float inf = std::numeric_limits<float>::infinity();
  // Starting at plus and minus infinity lets the first corner set both bounds.
  vec3 lo(inf), hi(-inf);
  bool any = false;
  for (const QString& id : member_ids(entity_id)) {
    MeshNode* b = _blocks.by_id(id);
    if (!b) continue;
    const engine::Transform3D& g = b->global_transform();
    if (!finite(g.origin) || !finite(g.basis)) continue;
    const engine::AABB box = b->get_aabb();
    for (int i = 0; i < 8; ++i) {
      // The bits of i choose the corner: i = 5 is binary 101, so x and z are at the far side and y
      // at the near one. All eight are transformed because a rotated box can reach furthest with
      // any of them.
      const vec3 local = box.position + box.size * vec3(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
      const vec3 p = g.xform(local);
      if (!finite(p)) continue;
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
      any = true;
    }
  }
  // With no usable corner the bounds are still infinite and their sum would be NaN, so the origin
  // is returned.
  if (!any) return vec3(0.0f);
  const vec3 c = (lo + hi) * 0.5f;
  return finite(c) ? c : vec3(0.0f);
}

vec3 EntityStore::rotation_ref(const QString& entity_id, const QMap<QString, vec3>& start_rotations) {
  const QString part = primary_part(entity_id);
  // Without a captured rotation for the primary part the reference is no rotation at all.
  if (!part.isEmpty() && start_rotations.contains(part)) return start_rotations.value(part);
  return vec3(0.0f);
}

QString EntityStore::root_entity_id(const QString& id) {
  QSet<QString> seen;
  QString cur = id;
  while (!cur.isEmpty()) {
    if (seen.contains(cur)) return QString();
    seen.insert(cur);
    const QString parent = parent_of(cur);
    // The topmost id counts only if it is an entity. Block b in folder f in model m gives m, while
    // a block at the root or a chain ending in an unknown parent gives an empty string, as does a
    // loop.
    if (parent.isEmpty()) return contains(cur) ? cur : QString();
    cur = parent;
  }
  return QString();
}

QString EntityStore::nearest_entity_id(const QString& id) {
  QSet<QString> seen;
  // The id itself is tested first, so an entity is its own nearest entity.
  for (QString cur = id; !cur.isEmpty() && !seen.contains(cur); cur = parent_of(cur)) {
    if (contains(cur)) return cur;
    seen.insert(cur);
  }
  return QString();
}

bool EntityStore::is_inside(const QString& id, const QString& container_id) {
  if (id.isEmpty() || container_id.isEmpty()) return false;
  QString cur = id;
  // An id counts as inside itself. The step limit ends the climb when parent links loop.
  for (int step = 0; step < WALK_LIMIT; ++step) {
    if (cur == container_id) return true;
    if (MeshNode* b = _blocks.by_id(cur)) cur = _blocks.record(b)->parent();
    else if (const QVariantMap* e = find(cur)) cur = e->value(S_PARENT).toString();
    else return false;
  }
  return false;
}

QString EntityStore::first_block_in(const QString& entity_id) {
  const QString primary = primary_part(entity_id);
  if (!primary.isEmpty()) return primary;
  for (const QString& id : member_ids(entity_id)) {
    if (_blocks.by_id(id)) return id;
  }
  return QString();
}

void EntityStore::normalize_component_parents() {
  int moved = 0;
  QList<QVariantMap>& entities = _entities.items();
  for (int i = 0; i < entities.size(); ++i) {
    const QString type = entities[i].value(S_TYPE).toString();
    if (!EntityRecords::needs_block(type)) continue;
    const QString parent = entities[i].value(S_PARENT).toString();
    // Components with no parent, or already on a block, are left alone.
    if (parent.isEmpty() || _blocks.by_id(parent)) continue;
    QString found;
    QString cur = parent;
    for (int step = 0; step < WALK_LIMIT && found.isEmpty(); ++step) {
      if (_blocks.by_id(cur)) {
        found = cur;
        break;
      }
      const QVariantMap* e = find(cur);
      if (!e) break;
      if (EntityRecords::is_container(e->value(S_TYPE).toString())) {
        // An empty container is not the end: the climb goes on to its parent. A Decal in empty
        // model m1, itself in m2 which holds block b1, ends up on b1.
        found = first_block_in(cur);
        if (!found.isEmpty()) break;
      }
      cur = e->value(S_PARENT).toString();
    }
    // Nothing suitable further up: the record keeps its parent and is not counted as moved.
    if (found.isEmpty()) continue;
    entities[i].insert(S_PARENT, found);
    ++moved;
  }
  if (moved == 0) return;
  print(QStringLiteral("🔧 Repaired %1 component parent(s) pointing at a model").arg(moved));
  _changes._sync_entities_to_project();
}

void EntityStore::load(const QVariantMap& document) {
  const QString key = document.contains(QStringLiteral("entities")) ? QStringLiteral("entities") : QStringLiteral("Entities");
  const QVariant list = document.value(key);
  _entities.replace(engine::is_list(list) ? list.toList() : QVariantList());
  int lights = 0;
  for (const QVariantMap& e : _entities.items()) lights += e.value(S_TYPE).toString() == QLatin1String("Light") ? 1 : 0;
  print(QStringLiteral("📦 Entities loaded: %1 (lights: %2)").arg(_entities.size()).arg(lights));
  // The blocks must be in place before this, since the repair looks them up. It runs ahead of the
  // node rebuilds so that the nodes are made from the repaired parents.
  normalize_component_parents();
  _changes._rebuild_light_nodes();
  _changes._rebuild_component_nodes();
}

// ---------------------------------------------------------------- turning

vec3 EntityStore::pivot_from_positions(const QString& entity_id, const QMap<QString, vec3>& start_positions) {
  // Uses the captured positions, not the live ones, so the pivot stays put while the blocks move
  // around it.
  const QString part = primary_part(entity_id);
  if (!part.isEmpty() && start_positions.contains(part) && finite(start_positions.value(part)))
    return start_positions.value(part);
  const float inf = std::numeric_limits<float>::infinity();
  vec3 lo(inf), hi(-inf), sum(0.0f);
  int n = 0;
  for (auto it = start_positions.constBegin(); it != start_positions.constEnd(); ++it) {
    const vec3 p = it.value();
    if (!finite(p)) continue;
    vec3 half(0.5f);
    // Half the scaled size, ignoring rotation: size 2 at scale 3 gives 3, so a block at x = 4
    // spans 1 to 7. An id without a block counts as a unit cube.
    if (MeshNode* b = _blocks.by_id(it.key())) half = b->get_aabb().size * b->scale() * 0.5f;
    lo = glm::min(lo, p - half);
    hi = glm::max(hi, p + half);
    sum += p;
    ++n;
  }
  if (n == 0) return vec3(0.0f);
  const vec3 c = (lo + hi) * 0.5f;
  if (finite(c)) return c;
  // The box middle can overflow with extreme sizes or positions; the mean of the positions does
  // not depend on the sizes.
  const vec3 mean = sum / float(n);
  return finite(mean) ? mean : vec3(0.0f);
}

void EntityStore::rotate(const QString& entity_id, const vec3& axis, double angle, const QMap<QString, vec3>& start_rotations,
                         const QMap<QString, vec3>& start_positions, const QMap<QString, vec3>& start_scales) {
  // An axis of almost no length cannot be normalized without giving NaN, which would spread to
  // every block.
  if (!std::isfinite(angle) || !finite(axis) || glm::length(axis) < 0.0001f || std::abs(angle) < 0.0001) return;
  const vec3 pivot = pivot_from_positions(entity_id, start_positions);
  if (!finite(pivot)) return;
  const engine::mat3 r = engine::mat3(glm::rotate(glm::mat4(1.0f), float(angle), glm::normalize(axis)));
  for (auto it = start_positions.constBegin(); it != start_positions.constEnd(); ++it) {
    MeshNode* b = _blocks.by_id(it.key());
    if (!b || !finite(it.value())) continue;
    // The angle is in radians and counts from the captured start, so repeated calls do not add up
    // rounding errors. With pivot (1,0,0), start (3,0,0) and a quarter turn about y, the offset
    // (2,0,0) becomes (0,0,-2) and the block lands at (1,0,-2).
    const vec3 pos = pivot + r * (it.value() - pivot);
    const engine::mat3 b0 = engine::basis_from_euler_yxz(start_rotations.value(it.key(), vec3(0.0f)));
    // Multiplying from the left turns about the world axis, after the block's own rotation.
    // Orthonormalizing keeps stray scale out of the basis before the real scale is applied below.
    const engine::mat3 basis = engine::orthonormalized(r * b0);
    if (!finite(pos) || !finite(basis)) continue;
    vec3 scale = b->scale();
    auto s = start_scales.constFind(it.key());
    // A captured scale is used only if all three parts are finite and above 0.0001; otherwise the
    // node keeps its current one.
    if (s != start_scales.constEnd() && finite(*s) && s->x > 0.0001f && s->y > 0.0001f && s->z > 0.0001f) scale = *s;
    b->set_global_transform({engine::basis_scaled(basis, scale), pos});
  }
}
