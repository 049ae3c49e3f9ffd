/*
 * Resolves the parent ids of entities, blocks and scripts into mover descriptors, and later turns
 * their blocks into world points. build collects links in both directions, because it climbs from
 * a mover's parent and gathers everything below each stop. The first stop with an enabled script
 * below it supplies the recipients, the skipped ids and the station detectors, while the body
 * block is sought from the mover's direct parent. entries samples the block transforms anew on
 * each call, and since descriptors hold blocks by QPointer, those deleted after build simply drop
 * out.
 */
#include "game/mover_descriptors.h"

#include "engine/core/variant_util.h"
#include "engine/scene/mesh_node.h"
#include "game/game_script_host.h"
#include "world/block_fields.h"
#include "world/click_dispatcher.h"

#include <QHash>
#include <algorithm>
#include <cmath>

using engine::MeshNode;
using engine::vec3;

namespace {

const QString K_ID = QStringLiteral("Id");
const QString K_TYPE = QStringLiteral("Type");
const QString K_PARENT = QStringLiteral("ParentId");
const QString K_ENABLED = QStringLiteral("Enabled");

// The world's parent links, read once per build.
struct Tree {
  QHash<QString, QStringList> entities_below;
  QHash<QString, QStringList> blocks_below;
  QHash<QString, QString> entity_parent;

  // The id with every entity and block below it, each once.
  QStringList with_descendants(const QString& id) const {
    // The output list doubles as the queue of a breadth-first walk and grows while it is read. The
    // seen set ends the walk even if parent links form a loop.
    QStringList out{id};
    QSet<QString> seen{id};
    for (int i = 0; i < out.size(); ++i) {
      // A copy, since appending to the list can move its elements and would leave a reference
      // dangling.
      const QString current = out[i];
      for (const QStringList& list : {entities_below.value(current), blocks_below.value(current)}) {
        for (const QString& c : list) {
          if (!seen.contains(c)) {
            seen.insert(c);
            out.append(c);
          }
        }
      }
    }
    return out;
  }
};

QString block_name(const MeshNode* b) {
  const QString field = BlockFields::name(*b);
  return field.isEmpty() ? b->name() : field;
}

bool is_station_detector(const MeshNode* b) {
  const QString n = block_name(b).toLower();
  // The first name is matched as a prefix, so "StationDetector2" counts; the other two must match
  // whole. Case is ignored throughout.
  return n.startsWith(QLatin1String("stationdetector")) || n == QLatin1String("rearstationdetector") ||
         n == QLatin1String("backstationdetector");
}

// The absolute scale keeps the size positive for a mirrored block.
vec3 world_size(const MeshNode& b) { return b.get_aabb().size * glm::abs(b.scale()); }

}  // namespace

std::vector<MoverDescriptor> MoverDescriptors::build(const GameScriptHost& host, const QVariantList& entities,
                                                     const QVariantList& scripts) {
  Tree tree;
  for (const QVariant& v : entities) {
    const QVariantMap e = v.toMap();
    const QString id = e.value(K_ID).toString();
    if (id.isEmpty()) continue;
    tree.entities_below[e.value(K_PARENT).toString()].append(id);
    // If an id occurs twice, its first parent is kept.
    if (!tree.entity_parent.contains(id)) tree.entity_parent.insert(id, e.value(K_PARENT).toString());
  }
  for (const QString& b : host.block_order()) {
    if (MeshNode* node = host.get_block_by_id(b)) tree.blocks_below[BlockFields::parent_id(*node)].append(b);
  }
  QStringList script_parents;  // of the enabled scripts, in script order
  for (const QVariant& v : scripts) {
    const QVariantMap s = v.toMap();
    if (engine::vget_bool(s, K_ENABLED, true)) script_parents.append(s.value(K_PARENT).toString());
  }

  std::vector<MoverDescriptor> out;
  for (const QVariant& v : entities) {
    const QVariantMap e = v.toMap();
    if (e.value(K_TYPE).toString() != QLatin1String("PhysicsMove") || !engine::vget_bool(e, K_ENABLED, true)) continue;
    const QString id = e.value(K_ID).toString();
    const QString parent = e.value(K_PARENT).toString();
    if (id.isEmpty() || parent.isEmpty()) continue;

    // The nearest container holding scripts, walking up from the parent.
    QStringList container;
    QStringList recipients;
    QString at = parent;
    // The walk starts at the parent itself, and the level limit ends it if the parents form a
    // loop.
    for (int level = 0; level <= MAX_LEVELS && !at.isEmpty(); ++level) {
      container = tree.with_descendants(at);
      const QSet<QString> inside(container.cbegin(), container.cend());
      for (const QString& p : script_parents) {
        // Recipients keep script order, and a parent holding several scripts is listed once.
        if (inside.contains(p) && !recipients.contains(p)) recipients.append(p);
      }
      if (!recipients.isEmpty()) break;
      MeshNode* block = host.get_block_by_id(at);
      // The container may be a block or an entity, so both kinds of link are tried. An unknown id
      // gives an empty string, which ends the climb.
      at = block ? BlockFields::parent_id(*block) : tree.entity_parent.value(at);
    }
    if (recipients.isEmpty()) continue;

    MoverDescriptor d;
    d.id = id;
    d.recipients = recipients;
    d.skip = QSet<QString>(container.cbegin(), container.cend());
    for (const QString& c : container) d.skip_entry.insert(c, true);
    for (const QString& c : container) {
      MeshNode* b = host.live_block(c);
      if (b && is_station_detector(b)) d.nodes.append(b);
    }
    // The body itself: the parent block, else the largest block below it.
    MeshNode* body = host.live_block(parent);
    if (!body) {
      // Starts below zero so that even a block of zero volume can be chosen; on a tie the earlier
      // member stays.
      float best = -1.0f;
      for (const QString& m : host.get_entity_member_ids(parent)) {
        MeshNode* b = host.live_block(m);
        if (!b) continue;
        const vec3 s = world_size(*b);
        const float volume = s.x * s.y * s.z;
        if (volume > best) {
          best = volume;
          body = b;
        }
      }
    }
    // The body may already be listed as a station detector, and sampling it twice would only
    // repeat its points.
    if (body && !d.nodes.contains(body)) d.nodes.append(body);
    if (d.nodes.isEmpty()) continue;
    out.push_back(std::move(d));
  }
  return out;
}

QList<vec3> MoverDescriptors::samples(const MeshNode& block) {
  const engine::AABB box = block.get_aabb();
  const vec3 size = world_size(block);
  const int axis = size.x > size.z ? 0 : 2;
  // A hair below a whole number of steps (float noise in a 24-long body) stays that number.
  const int n = std::clamp(int(std::ceil(size[axis] / ClickDispatcher::BODY_SAMPLE_STEP - 1e-4f)), 1, MAX_SAMPLES);
  const engine::Transform3D t = block.global_transform();
  const vec3 centre = box.position + box.size * 0.5f;
  // Returned early because the spacing below divides by n - 1.
  if (n == 1) return {t.xform(centre)};
  QList<vec3> out;
  for (int i = 0; i < n; ++i) {
    vec3 p = centre;
    // Points run from end to end of the local box, so n = 3 gives both ends and the middle. The
    // transform then applies scale and position, which is why the unscaled box size is used here.
    p[axis] = box.position[axis] + box.size[axis] * float(i) / float(n - 1);
    out.append(t.xform(p));
  }
  return out;
}

QVariantList MoverDescriptors::entries(const std::vector<MoverDescriptor>& descriptors) {
  QVariantList out;
  for (const MoverDescriptor& d : descriptors) {
    QVariantList points;
    for (const QPointer<MeshNode>& b : d.nodes) {
      // A block queued for deletion still has a valid pointer, so it needs its own test.
      if (!b || b->is_queued_for_deletion()) continue;
      for (const vec3& p : samples(*b)) points.append(engine::vec3_to_variant(p));
    }
    if (points.isEmpty()) continue;
    out.append(QVariantMap{{QStringLiteral("id"), d.id}, {QStringLiteral("samples"), points}, {QStringLiteral("skip"), d.skip_entry}});
  }
  return out;
}
