// GameMain: entities, their parent rules, hierarchy queries and model turning.
#include "editor_model/entity_records.h"
#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "engine/core/console.h"
#include "engine/core/variant_util.h"
#include "engine/scene/mesh_node.h"

#include <QSet>
#include <cmath>
#include <limits>

using engine::MeshNode;
using engine::print;
using engine::vec3;

namespace {

// Entity and script records use these capitalised keys, while block nodes carry their id and
// parent as metadata under the two M_ keys. In both, a parent is stored as an id and an empty
// string means the object sits at the root.
const QString S_ID = QStringLiteral("Id");
const QString S_NAME = QStringLiteral("Name");
const QString S_PARENT = QStringLiteral("ParentId");
const QString S_TYPE = QStringLiteral("Type");
const QString S_PRIMARY = QStringLiteral("PrimaryPart");
const QString M_PARENT = QStringLiteral("parent_id");
const QString M_ID = QStringLiteral("id");
// Bounds the parent walks that keep no visited set, so a loop in the parent links ends after 10000
// steps instead of hanging.
constexpr int WALK_LIMIT = 10000;

// False for NaN and for either infinity in any component. The geometry code below drops such
// values early, because one of them would spread into every sum and product it enters.
bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const engine::mat3& m) { return finite(m[0]) && finite(m[1]) && finite(m[2]); }

// Types whose nodes _resync_entity_node refreshes. Light is absent because it has its own rebuild
// path there, and a type matching neither test causes no node work.
bool has_node(const QString& type) {
  return type == QLatin1String("Sound") || type == QLatin1String("TextLabel") || type == QLatin1String("ClickDetector") ||
         type == QLatin1String("Decal");
}

}  // namespace

// ---------------------------------------------------------------- helpers

bool GameMain::_component_needs_block(const QString& type) { return EntityRecords::needs_block(type); }

bool GameMain::_is_entity_id(const QString& id) { return _entity_index(id) >= 0; }

// Blocks are tried before entities. An empty result means either "at the root" or "no such block
// or entity", so a caller that must tell these apart has to check the id itself, as
// get_root_entity_id does.
QString GameMain::_parent_of(const QString& id) {
  if (id.isEmpty()) return QString();
  if (MeshNode* b = get_block_by_id(id)) return b->get_meta(M_PARENT).toString();
  if (const QVariantMap* e = get_entity_by_id(id)) return e->value(S_PARENT).toString();
  return QString();
}

void GameMain::_resync_entity_node(const QString& type) {
  if (type == QLatin1String("Light")) _rebuild_light_nodes();
  else if (has_node(type)) _refresh_component_nodes();
}

QString GameMain::get_project_path() const { return project_manager ? project_manager->get_project_path() : QString(); }

// ---------------------------------------------------------------- making and editing

QVariantMap GameMain::add_entity(const QString& wanted_type, const QString& name, const QString& parent_id) {
  // "Group" is stored as "Model", and so is any type EntityRecords does not know, so an unknown
  // type still yields a record.
  QString type = wanted_type == QLatin1String("Group") ? QStringLiteral("Model") : wanted_type;
  if (!EntityRecords::is_known_type(type)) type = QStringLiteral("Model");
  QString parent = parent_id;
  if (EntityRecords::is_component(type) && parent.isEmpty()) {
    print(QStringLiteral("❌ %1 requires a parent object (block/model)").arg(type));
    return {};
  }
  // A component that must sit on a block may be given a container as parent; it then goes to that
  // container's primary part or first block. If the parent is not an entity, p is null and the id
  // is kept as given.
  if (EntityRecords::needs_block(type)) {
    const QVariantMap* p = get_entity_by_id(parent);
    if (p && EntityRecords::is_container(p->value(S_TYPE).toString())) {
      parent = _first_block_in_entity(parent);
      if (parent.isEmpty()) {
        print(QStringLiteral("❌ %1 cannot be added to an empty model — put a block inside first").arg(type));
        return {};
      }
    }
  }
  const QVariantMap record = EntityRecords::make(_generate_unique_id(), type, name, parent);
  entities.append(record);
  _sync_entities_to_project();
  _resync_entity_node(type);
  // The caller gets a copy, so editing the returned map does not change the stored record. The
  // refusals above return an empty map instead.
  return engine::deep_copy(record);
}

QVariantMap GameMain::get_entity(const QString& id) {
  const QVariantMap* e = get_entity_by_id(id);
  return e ? engine::deep_copy(*e) : QVariantMap();
}

QVariantList GameMain::get_entities() const { return entities_data(); }

void GameMain::rename_entity(const QString& id, const QString& name) {
  QVariantMap* e = get_entity_by_id(id);
  if (!e) return;
  e->insert(S_NAME, name);
  _sync_entities_to_project();
}

// Gives "?" for an object that has no name key and an empty string for an id that is neither
// entity nor block. A name that is present but empty also comes back empty. Entities are tried
// first here, the reverse of _parent_of.
QString GameMain::get_object_name(const QString& id) {
  if (const QVariantMap* e = get_entity_by_id(id)) return e->contains(S_NAME) ? e->value(S_NAME).toString() : QStringLiteral("?");
  if (MeshNode* b = get_block_by_id(id)) return b->has_meta(QStringLiteral("name")) ? b->get_meta(QStringLiteral("name")).toString() : QStringLiteral("?");
  return QString();
}

// Works in stages: collect the ids to delete, erase those records and detach surviving children,
// then rebuild nodes and save. Blocks and scripts are never deleted here, only moved to the root,
// so components sitting on a surviving block stay too.
void GameMain::remove_entity(const QString& id) {
  if (id.isEmpty() || !_is_entity_id(id)) return;
  // Child entities must not point at a removed entity: containers move to the
  // root as blocks do, components go with their parent as they do with a block.
  QSet<QString> removed = {id};
  // Worklist of deleted ids whose children still need a look. Removing model M that holds a Light
  // L and a model N collects M and L; N is skipped as a container, keeps its own children and
  // later gets an empty ParentId.
  QStringList pending = {id};
  while (!pending.isEmpty()) {
    const QString gone = pending.takeLast();
    for (const QVariantMap& e : entities) {
      const QString eid = e.value(S_ID).toString();
      // The second test keeps an entity from being queued twice, which also ends the loop if
      // components point at each other.
      if (e.value(S_PARENT).toString() != gone || removed.contains(eid)) continue;
      if (EntityRecords::is_container(e.value(S_TYPE).toString())) continue;
      removed.insert(eid);
      pending.append(eid);
    }
  }
  bool lights = false, components = false;
  // Runs backwards so that removeAt shifts only rows already handled. The type is read before the
  // erase because it decides which nodes are rebuilt below.
  for (int i = int(entities.size()) - 1; i >= 0; --i) {
    QVariantMap& e = entities[i];
    const QString t = e.value(S_TYPE).toString();
    if (removed.contains(e.value(S_ID).toString())) {
      lights = lights || t == QLatin1String("Light");
      components = components || EntityRecords::is_component(t);
      entities.removeAt(i);
      continue;
    }
    if (removed.contains(e.value(S_PARENT).toString())) e.insert(S_PARENT, QString());
  }
  // Erasing rows moved the ones after them, so _entity_at is emptied before the node rebuilds look
  // at the entities again.
  _entity_at.clear();
  // A block's parent is held in the node's metadata and in block_metadata, and both must change
  // together. The contains test avoids creating a block_metadata entry where there was none.
  for (const BlockRef& b : blocks) {
    if (!b || !removed.contains(b->get_meta(M_PARENT).toString())) continue;
    b->set_meta(M_PARENT, QString());
    if (block_metadata.contains(b)) block_metadata[b].insert(M_PARENT, QString());
  }
  bool scripts_changed = false;
  for (QVariantMap& s : scripts) {
    if (!removed.contains(s.value(S_PARENT).toString())) continue;
    s.insert(S_PARENT, QString());
    scripts_changed = true;
  }
  if (lights) _rebuild_light_nodes();
  if (components) _rebuild_component_nodes();
  _sync_entities_to_project();
  _sync_blocks_to_project();
  if (scripts_changed) _sync_scripts_to_project();
}

// An empty target_type tries blocks first and then entities; "block" or "entity" limits the search
// to that one. False means nothing was changed: an unknown target, a parent that would form a
// loop, or a model with no block to take the component.
bool GameMain::set_parent(const QString& target_id, const QString& parent_id, const QString& target_type) {
  if (target_id == parent_id) return false;
  {
    // Climbs from the new parent towards the root and refuses if it meets the target. With B
    // inside A, moving A into B visits B, then A, and stops. The seen set ends the climb if the
    // links already contain a loop.
    QSet<QString> seen;
    for (QString cur = parent_id; !cur.isEmpty() && !seen.contains(cur); cur = _parent_of(cur)) {
      if (cur == target_id) return false;
      seen.insert(cur);
    }
  }
  if (target_type.isEmpty() || target_type == QLatin1String("block")) {
    if (MeshNode* b = get_block_by_id(target_id)) {
      block_metadata[b].insert(M_PARENT, parent_id);
      b->set_meta(M_PARENT, parent_id);
      _sync_blocks_to_project();
      return true;
    }
  }
  if (target_type.isEmpty() || target_type == QLatin1String("entity")) {
    QVariantMap* e = get_entity_by_id(target_id);
    if (!e) return false;
    const QString type = e->value(S_TYPE).toString();
    QString parent = parent_id;
    const QVariantMap* p = get_entity_by_id(parent_id);
    if (p && EntityRecords::is_container(p->value(S_TYPE).toString()) && EntityRecords::needs_block(type)) {
      const QString current = e->value(S_PARENT).toString();
      // A component already on some block inside this model stays on that block, so dropping it on
      // its own model does not shift it to the first block.
      if (get_block_by_id(current) && _is_inside_entity(current, parent_id)) {
        parent = current;
      } else {
        parent = _first_block_in_entity(parent_id);
        if (parent.isEmpty()) {
          print(QStringLiteral("❌ %1 cannot be placed in an empty model").arg(type));
          return false;
        }
      }
    }
    // A pointer into the entity list goes stale if the list reallocates or detaches, so the record
    // is looked up again after the helper calls.
    e = get_entity_by_id(target_id);
    e->insert(S_PARENT, parent);
    _sync_entities_to_project();
    _resync_entity_node(type);
    return true;
  }
  return false;
}

// An empty block_id clears the primary part. Otherwise the block must be a member at any depth, so
// a block of a nested model is accepted too.
bool GameMain::set_primary_part(const QString& model_id, const QString& block_id) {
  QVariantMap* e = get_entity_by_id(model_id);
  if (!e) return false;
  const QString type = e->value(S_TYPE).toString();
  if (type != QLatin1String("Model") && type != QLatin1String("Group")) return false;
  if (!block_id.isEmpty() && !get_entity_member_ids(model_id).contains(block_id)) {
    print(QStringLiteral("❌ PrimaryPart: block %1 is not part of model %2").arg(block_id, model_id));
    return false;
  }
  e = get_entity_by_id(model_id);
  e->insert(S_PRIMARY, block_id);
  _sync_entities_to_project();
  return true;
}

// ---------------------------------------------------------------- hierarchy

QStringList GameMain::get_entity_member_ids(const QString& entity_id) {
  // Returns block ids only, but reaches them through nested entities and through blocks parented
  // to blocks.
  QStringList out;
  if (entity_id.isEmpty()) return out;
  // Both parent-to-children tables are built once up front, so the walk below need not scan all
  // blocks and entities again for each id it visits.
  QHash<QString, QStringList> blocks_under;
  for (const BlockRef& b : blocks) {
    if (!b) continue;
    const QString id = b->get_meta(M_ID).toString();
    const QString parent = b->get_meta(M_PARENT).toString();
    if (!id.isEmpty() && !parent.isEmpty()) blocks_under[parent].append(id);
  }
  QHash<QString, QStringList> entities_under;
  for (const QVariantMap& e : entities) {
    const QString id = e.value(S_ID).toString();
    const QString parent = e.value(S_PARENT).toString();
    if (!id.isEmpty() && !parent.isEmpty()) entities_under[parent].append(id);
  }
  // Depth-first, with the direct blocks of entity_id listed first and in block order. For M
  // holding blocks A and B and a model N with block C, the result is A, B, C.
  // _first_block_in_entity relies on this order.
  QStringList stack = {entity_id};
  QSet<QString> visited;
  while (!stack.isEmpty()) {
    const QString cur = stack.takeLast();
    if (visited.contains(cur)) continue;
    visited.insert(cur);
    for (const QString& b : blocks_under.value(cur)) {
      out.append(b);
      stack.append(b);
    }
    stack.append(entities_under.value(cur));
  }
  return out;
}

// Follows block-to-block links only and does not enter nested entities. If M holds block A and
// model N, block D hangs on A and block C is in N, the result is A and D but not C.
QStringList GameMain::get_direct_entity_member_ids(const QString& entity_id) {
  QStringList out;
  if (entity_id.isEmpty()) return out;
  QStringList stack = {entity_id};
  QSet<QString> visited;
  while (!stack.isEmpty()) {
    const QString cur = stack.takeLast();
    if (visited.contains(cur)) continue;
    visited.insert(cur);
    for (const BlockRef& b : blocks) {
      if (!b || b->get_meta(M_PARENT).toString() != cur) continue;
      const QString id = b->get_meta(M_ID).toString();
      out.append(id);
      stack.append(id);
    }
  }
  return out;
}

// The stored id counts only while a block with that id exists; after the block is gone the model
// reads as having no primary part.
QString GameMain::get_primary_part(const QString& entity_id) {
  const QVariantMap* e = get_entity_by_id(entity_id);
  if (!e) return QString();
  const QString part = e->value(S_PRIMARY).toString();
  return get_block_by_id(part) ? part : QString();
}

vec3 GameMain::get_entity_pivot(const QString& entity_id) {
  if (MeshNode* b = get_block_by_id(get_primary_part(entity_id))) return b->global_position();
  return get_entity_center(entity_id);
}

// Centre of the world-space box around all member blocks, not the average of their positions. With
// no usable block the result is the world origin.
vec3 GameMain::get_entity_center(const QString& entity_id) {
  const float inf = std::numeric_limits<float>::infinity();
  // Starting at opposite infinities lets the first corner set both bounds without a special case.
  vec3 lo(inf), hi(-inf);
  bool any = false;
  for (const QString& id : get_entity_member_ids(entity_id)) {
    MeshNode* b = get_block_by_id(id);
    if (!b) continue;
    const engine::Transform3D& g = b->global_transform();
    if (!finite(g.origin) || !finite(g.basis)) continue;
    const engine::AABB box = b->get_aabb();
    for (int i = 0; i < 8; ++i) {
      // The three low bits of i pick the near or far side on x, y and z: i = 5 is binary 101, so
      // far x, near y, far z. Transforming all eight corners makes the bounds correct for rotated
      // blocks.
      const vec3 local = box.position + box.size * vec3(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
      const vec3 p = g.xform(local);
      if (!finite(p)) continue;
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
      any = true;
    }
  }
  if (!any) return vec3(0.0f);
  const vec3 c = (lo + hi) * 0.5f;
  // The sum of two very large finite bounds can overflow to infinity, hence one more check.
  return finite(c) ? c : vec3(0.0f);
}

vec3 GameMain::get_entity_rotation_ref(const QString& entity_id, const QMap<QString, vec3>& start_rotations) {
  const QString part = get_primary_part(entity_id);
  if (!part.isEmpty() && start_rotations.contains(part)) return start_rotations.value(part);
  return vec3(0.0f);
}

// Climbs to the topmost ancestor and returns it only if it is an entity. Block A in model N in
// model M gives M; a block at the root, a parent id that matches nothing, or a loop gives an empty
// string.
QString GameMain::get_root_entity_id(const QString& id) {
  QSet<QString> seen;
  QString cur = id;
  while (!cur.isEmpty()) {
    if (seen.contains(cur)) return QString();
    seen.insert(cur);
    const QString parent = _parent_of(cur);
    if (parent.isEmpty()) return _is_entity_id(cur) ? cur : QString();
    cur = parent;
  }
  return QString();
}

// The id itself counts, so an entity returns itself. For block A in model N in model M the answer
// is N, where get_root_entity_id gives M.
QString GameMain::get_nearest_entity_id(const QString& id) {
  QSet<QString> seen;
  for (QString cur = id; !cur.isEmpty() && !seen.contains(cur); cur = _parent_of(cur)) {
    if (_is_entity_id(cur)) return cur;
    seen.insert(cur);
  }
  return QString();
}

// An id counts as inside itself, since the comparison comes before the first step up.
bool GameMain::_is_inside_entity(const QString& id, const QString& container_id) {
  if (id.isEmpty() || container_id.isEmpty()) return false;
  QString cur = id;
  for (int step = 0; step < WALK_LIMIT; ++step) {
    if (cur == container_id) return true;
    if (MeshNode* b = get_block_by_id(cur)) cur = b->get_meta(M_PARENT).toString();
    else if (const QVariantMap* e = get_entity_by_id(cur)) cur = e->value(S_PARENT).toString();
    else return false;
  }
  return false;
}

QString GameMain::_first_block_in_entity(const QString& entity_id) {
  const QString primary = get_primary_part(entity_id);
  if (!primary.isEmpty()) return primary;
  for (const QString& id : get_entity_member_ids(entity_id)) {
    if (get_block_by_id(id)) return id;
  }
  return QString();
}

// Repairs components that need a block but point at something else. Those already on a block, and
// those with no parent, are left alone.
void GameMain::_normalize_component_parents() {
  int moved = 0;
  for (int i = 0; i < entities.size(); ++i) {
    const QString type = entities[i].value(S_TYPE).toString();
    if (!EntityRecords::needs_block(type)) continue;
    const QString parent = entities[i].value(S_PARENT).toString();
    if (parent.isEmpty() || get_block_by_id(parent)) continue;
    QString found;
    QString cur = parent;
    // Climbs from the wrong parent until some container yields a block. If model N is empty but
    // its parent M has block A, the component ends up on A. An unknown id stops the climb, and a
    // record with no match keeps its old parent.
    for (int step = 0; step < WALK_LIMIT && found.isEmpty(); ++step) {
      if (get_block_by_id(cur)) {
        found = cur;
        break;
      }
      const QVariantMap* e = get_entity_by_id(cur);
      if (!e) break;
      if (EntityRecords::is_container(e->value(S_TYPE).toString())) {
        found = _first_block_in_entity(cur);
        if (!found.isEmpty()) break;
      }
      cur = e->value(S_PARENT).toString();
    }
    if (found.isEmpty()) continue;
    entities[i].insert(S_PARENT, found);
    ++moved;
  }
  // Syncs to the project only when a record really changed.
  if (moved == 0) return;
  print(QStringLiteral("🔧 Repaired %1 component parent(s) pointing at a model").arg(moved));
  _sync_entities_to_project();
}

// Replaces the whole entity list. Blocks must be loaded before this, because the parent repair
// looks them up. Entries that are not maps are skipped, and a missing list leaves the model
// without entities.
void GameMain::load_entities_from_data(const QVariantMap& document) {
  const QString key = document.contains(QStringLiteral("entities")) ? QStringLiteral("entities") : QStringLiteral("Entities");
  const QVariant list = document.value(key);
  entities.clear();
  if (engine::is_list(list)) {
    for (const QVariant& v : list.toList()) {
      if (engine::is_map(v)) entities.append(engine::deep_copy(v.toMap()));
    }
  }
  _entity_at.clear();
  int lights = 0;
  for (const QVariantMap& e : entities) lights += e.value(S_TYPE).toString() == QLatin1String("Light") ? 1 : 0;
  print(QStringLiteral("📦 Entities loaded: %1 (lights: %2)").arg(entities.size()).arg(lights));
  // Comes after _entity_at is cleared, because it looks entities up by id, and before the node
  // rebuilds, so that these see the repaired parents.
  _normalize_component_parents();
  _rebuild_light_nodes();
  _rebuild_component_nodes();
}

// ---------------------------------------------------------------- turning

vec3 GameMain::_pivot_from_positions(const QString& entity_id, const QMap<QString, vec3>& start_positions) {
  // Uses the positions passed in rather than the live ones, so the pivot does not drift while the
  // blocks are being turned.
  const QString part = get_primary_part(entity_id);
  if (!part.isEmpty() && start_positions.contains(part) && finite(start_positions.value(part)))
    return start_positions.value(part);
  const float inf = std::numeric_limits<float>::infinity();
  vec3 lo(inf), hi(-inf), sum(0.0f);
  int n = 0;
  for (auto it = start_positions.constBegin(); it != start_positions.constEnd(); ++it) {
    const vec3 p = it.value();
    if (!finite(p)) continue;
    // Half extents of a unit cube stand in for an id with no block. The real extents ignore the
    // block's rotation. Blocks at x = 0 and x = 10 with half widths 0.5 and 2 give bounds -0.5 and
    // 12, so the centre is 5.75, not the mean 5.
    vec3 half(0.5f);
    if (MeshNode* b = get_block_by_id(it.key())) half = b->get_aabb().size * b->scale() * 0.5f;
    lo = glm::min(lo, p - half);
    hi = glm::max(hi, p + half);
    sum += p;
    ++n;
  }
  if (n == 0) return vec3(0.0f);
  const vec3 c = (lo + hi) * 0.5f;
  if (finite(c)) return c;
  const vec3 mean = sum / float(n);
  return finite(mean) ? mean : vec3(0.0f);
}

// The angle is the total turn from the start state, not a step: each call computes afresh from the
// start maps, so rounding errors do not build up over repeated calls. Nothing is saved here,
// unlike in rotate_block_around_pivot.
void GameMain::rotate_entity(const QString& entity_id, const vec3& axis, double angle, const QMap<QString, vec3>& start_rotations,
                             const QMap<QString, vec3>& start_positions, const QMap<QString, vec3>& start_scales) {
  // A near-zero axis has no direction, and normalising it would divide by almost zero.
  if (!std::isfinite(angle) || !finite(axis) || glm::length(axis) < 0.0001f || std::abs(angle) < 0.0001) return;
  const vec3 pivot = _pivot_from_positions(entity_id, start_positions);
  if (!finite(pivot)) return;
  const engine::mat3 r = engine::mat3(glm::rotate(glm::mat4(1.0f), float(angle), glm::normalize(axis)));
  for (auto it = start_positions.constBegin(); it != start_positions.constEnd(); ++it) {
    MeshNode* b = get_block_by_id(it.key());
    if (!b || !finite(it.value())) continue;
    // Turns the offset from the pivot and adds the pivot back. With the pivot at the origin, a
    // block at (2, 0, 0) turned 90 degrees about Y lands at (0, 0, -2).
    const vec3 pos = pivot + r * (it.value() - pivot);
    const engine::mat3 b0 = engine::basis_from_euler_yxz(start_rotations.value(it.key(), vec3(0.0f)));
    // Multiplying by r on the left turns about the world axis rather than the block's own. This
    // basis holds rotation only; the scale is put back when the transform is set.
    const engine::mat3 basis = engine::orthonormalized(r * b0);
    if (!finite(pos) || !finite(basis)) continue;
    vec3 scale = b->scale();
    // A start scale is used only if it is finite and above 0.0001 on each axis; otherwise the
    // block keeps its current scale.
    auto s = start_scales.constFind(it.key());
    if (s != start_scales.constEnd() && finite(*s) && s->x > 0.0001f && s->y > 0.0001f && s->z > 0.0001f) scale = *s;
    b->set_global_transform({engine::basis_scaled(basis, scale), pos});
  }
}

// Turns from the block's live transform, so calls add up: two calls with 0.1 turn it by 0.2. Scale
// survives because r multiplies the whole basis, and the block is saved at once.
void GameMain::rotate_block_around_pivot(const QString& block_id, const vec3& pivot, double angle, const vec3& axis) {
  if (!std::isfinite(angle) || std::abs(angle) < 0.0001) return;
  MeshNode* b = get_block_by_id(block_id);
  if (!b) return;
  const engine::Transform3D g = b->global_transform();
  if (!finite(g.origin) || !finite(axis) || glm::length(axis) < 0.0001f) return;
  const engine::mat3 r = engine::mat3(glm::rotate(glm::mat4(1.0f), float(angle), glm::normalize(axis)));
  const vec3 pos = pivot + r * (g.origin - pivot);
  if (!finite(pos)) return;
  b->set_global_transform({r * g.basis, pos});
  save_block_to_json(b);
}
