/*
 * Receiving and showing are two separate steps that share _targets, keyed by block id. Each
 * message item replaces its block's target but carries the sample history on, and the message's
 * time stamp refines the estimated offset between the local and the host clock. A later pass turns
 * the current time into a slightly past render time, reads a pose from the history and writes it
 * to the frozen body or to the block. Targets leave the map when their block is gone or no message
 * has refreshed them for STALE_MS.
 */
#include "game/block_targets.h"

#include "engine/core/variant_util.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/mesh_node.h"
#include "game/net_transform.h"

#include <QSet>
#include <algorithm>

namespace {
bool live(const engine::Node* n) { return n && !n->is_queued_for_deletion(); }

void freeze_body(engine::RigidBody* body) {
  body->set_freeze_mode(engine::RigidBody::FreezeMode::Kinematic);
  body->set_freeze_enabled(true);
}
}  // namespace

void BlockTargets::clear() { _targets.clear(); }

void BlockTargets::receive(const QVariantMap& data, qint64 now, const Lookup& lookup) {
  const QVariant items = data.value(QStringLiteral("items"));
  if (!engine::is_list(items)) return;
  const int host = int(engine::vget_int(data, QStringLiteral("h"), 0));
  // Another host means another clock, so the old offset is dropped and the next stamped message,
  // this one included, sets a new one.
  if (host > 0 && host != _host_id) {
    _host_id = host;
    _clock_ready = false;
  }
  const qint64 ts = engine::vget_int(data, QStringLiteral("ts"), 0);
  if (ts > 0) {
    const double sample = double(now - ts);
    // A sample is clock difference plus delivery time, so the smallest is the best estimate. From
    // an offset of 40, a sample of 35 is taken at once, while 90 only raises it to 40.05, which
    // lets the estimate follow drifting clocks.
    _offset = _clock_ready ? std::min(sample, _offset + CLOCK_CREEP_MS) : sample;
    _clock_ready = true;
  }
  for (const QVariant& v : items.toList()) {
    if (!engine::is_map(v)) continue;
    const QVariantMap item = v.toMap();
    const QString id = engine::vget_string(item, QStringLiteral("id"));
    if (id.isEmpty() || !lookup(id)) continue;
    Target t;
    t.t = NetTransform::unpack(item.value(QStringLiteral("t")));
    t.v = NetTransform::unpack_vec(item.value(QStringLiteral("v")));
    t.body = engine::vget_string(item, QStringLiteral("k"), QStringLiteral("block")) == QLatin1String("body");
    t.at = now;
    t.ht = ts;
    t.hist = _targets.value(id).hist;
    t.hist << Sample{t.t, now, ts};
    while (t.hist.size() > MAX_SAMPLES) t.hist.removeFirst();
    _targets.insert(id, t);
  }
}

engine::Transform3D BlockTargets::pose_at(const Target& target, double render_time, bool host_base) {
  const QList<Sample>& h = target.hist;
  if (h.size() < 2) return target.t;
  auto time_of = [host_base](const Sample& s) { return double(host_base ? s.ht : s.at); };
  if (render_time <= time_of(h.first())) return h.first().t;
  for (int i = 0; i + 1 < h.size(); ++i) {
    const Sample& a = h[i];
    const Sample& b = h[i + 1];
    if (render_time > time_of(b)) continue;
    // Samples at 1000 and 1050 with a render time of 1020 give 0.4. The 0.001 floor prevents a
    // division by zero when two samples carry the same time.
    const double alpha = std::clamp((render_time - time_of(a)) / std::max(0.001, time_of(b) - time_of(a)), 0.0, 1.0);
    return a.t.interpolate_with(b.t, float(alpha));
  }
  engine::Transform3D out = target.t;
  // Past the newest sample the block coasts on its last velocity, for 0.12 s at most, so a silent
  // host cannot send it far off.
  const double late = std::clamp((render_time - time_of(h.last())) / 1000.0, 0.0, MAX_EXTRAPOLATION_SEC);
  if (glm::dot(target.v, target.v) > 0.0001f) out.origin += target.v * float(late);
  return out;
}

void BlockTargets::apply(qint64 now, const Lookup& lookup) {
  if (_targets.isEmpty()) return;
  const double local_time = double(now - INTERP_DELAY_MS);
  const double host_time = double(now) - _offset - double(INTERP_DELAY_MS);
  QList<QString> finished;
  for (auto it = _targets.begin(); it != _targets.end(); ++it) {
    engine::MeshNode* block = lookup(it.key());
    if (!live(block)) {
      finished << it.key();
      continue;
    }
    const Target& target = it.value();
    const bool host_base = _clock_ready && target.ht > 0;
    const engine::Transform3D pose = pose_at(target, host_base ? host_time : local_time, host_base);
    engine::RigidBody* body = BlockMotion::body_of(block);
    if (body && !body->is_frozen()) freeze_body(body);
    // No more news: the body is put exactly on the last received transform, not the coasted pose,
    // and stays frozen.
    if (now - target.at > STALE_MS) {
      if (body) {
        body->set_global_transform(target.t);
        body->set_linear_velocity(engine::vec3(0.0f));
      }
      finished << it.key();
      continue;
    }
    if (target.body && body) {
      body->set_global_transform(pose);
      body->set_linear_velocity(target.v);
      body->wake_up();
    } else {
      block->set_global_transform(pose);
    }
  }
  // Removal waits until here because removing inside the loop would invalidate its iterator.
  for (const QString& id : finished) _targets.remove(id);
}

namespace GuestBodies {

void freeze(const BlockIndexList& index) {
  QSet<engine::RigidBody*> done;
  for (const BlockIndexEntry& e : index) {
    engine::RigidBody* body = live(e.node) ? BlockMotion::body_of(e.node) : nullptr;
    // Welded blocks share one body, so the set keeps it from being handled twice.
    if (!body || done.contains(body)) continue;
    done.insert(body);
    freeze_body(body);
  }
}

void unfreeze(const BlockIndexList& index) {
  QSet<engine::RigidBody*> done;
  for (const BlockIndexEntry& e : index) {
    engine::RigidBody* body = live(e.node) ? BlockMotion::body_of(e.node) : nullptr;
    if (!body || done.contains(body)) continue;
    done.insert(body);
    body->set_freeze_enabled(false);
    body->wake_up();
  }
}

}  // namespace GuestBodies
