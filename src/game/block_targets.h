#pragma once

// A guest's view of the host's moving blocks: the newest samples per block,
// shown 120 ms in the past in the host's clock (estimated from the fastest
// delivery), so that motion over an unreliable channel stays smooth. Bodies
// are moved kinematically; the host alone simulates them.

#include "engine/math/math.h"
#include "game/block_state_stream.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <functional>

class BlockTargets {
public:
  static constexpr qint64 INTERP_DELAY_MS = 120;
  static constexpr int MAX_SAMPLES = 8;
  static constexpr qint64 STALE_MS = 1500;
  static constexpr double MAX_EXTRAPOLATION_SEC = 0.12;
  static constexpr double CLOCK_CREEP_MS = 0.05;

  struct Sample {
    engine::Transform3D t;
    qint64 at = 0;  // local arrival
    qint64 ht = 0;  // host time of the message
  };
  struct Target {
    engine::Transform3D t;
    engine::vec3 v{0.0f};
    bool body = false;
    qint64 at = 0;
    qint64 ht = 0;
    QList<Sample> hist;
  };
  using Lookup = std::function<engine::MeshNode*(const QString& id)>;

  void clear();
  bool empty() const { return _targets.isEmpty(); }
  const QMap<QString, Target>& targets() const { return _targets; }
  bool clock_ready() const { return _clock_ready; }
  double clock_offset() const { return _offset; }

  // A block_state message at local time `now`; items for blocks `lookup` does not know are ignored.
  void receive(const QVariantMap& data, qint64 now, const Lookup& lookup);
  // Moves every target's block or body for local time `now`; finished targets go.
  void apply(qint64 now, const Lookup& lookup);

  // Where a target stands at `render_time`, in host time when `host_base`, else local arrival time.
  static engine::Transform3D pose_at(const Target& target, double render_time, bool host_base);

private:
  QMap<QString, Target> _targets;
  bool _clock_ready = false;
  double _offset = 0.0;
  int _host_id = 0;
};

namespace GuestBodies {
// Every body of the indexed blocks frozen kinematic (each body once), or unfrozen and woken.
void freeze(const BlockIndexList& index);
void unfreeze(const BlockIndexList& index);
}  // namespace GuestBodies
