#pragma once

#include "engine/math/math.h"
#include "engine/scene/node3d.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <vector>

namespace engine {
class MeshNode;
class RigidBody;
}  // namespace engine
class PhysicsMoverHost;

// The node of a PhysicsMove entity: turns the blocks of its parent (one block
// or every block of a model) into a powered vehicle. Every physics frame it
// pushes their bodies along a direction, caps their speed and, as a rule,
// keeps them upright, brakes them at walls and frees them when they get
// stuck; it can also steer them along rails. It runs offline and on the host
// of a networked game only.
class PhysicsMoveNode : public engine::Node3D {
  Q_OBJECT
public:
  // The entity's keys with the values an absent key stands for.
  struct Settings {
    QString id;
    QString parent_id;
    bool enabled = true;
    engine::vec3 look{0.0f, 1.0f, 0.0f};
    bool use_own_direction = false;
    double force = 50.0;
    double speed = 10.0;
    bool follow_rails = false;
    bool keep_upright = true;
    bool align_to_direction = false;
    bool anti_gravity = false;
    bool ignore_world = false;
    static Settings from_entity(const QVariantMap& entity);
  };
  // A straight rail segment; length 0 is unbounded.
  struct Rail {
    engine::vec3 centre{0.0f};
    float yaw = 0.0f;
    float length = 0.0f;
  };

  static constexpr qint64 WALL_PROBE_MS = 120;
  static constexpr double RAIL_COLLECT_INTERVAL = 1.0;
  static constexpr float STUCK_TIME = 0.18f;
  static constexpr float WALL_BRAKE = 35.0f;
  static constexpr uint32_t WORLD_LAYER = 1;
  static inline const QString META_PHYSICS_MOVE = QStringLiteral("physics_move");
  static inline const QString META_TRAIN_STABLE = QStringLiteral("train_stable");
  static inline const QString META_IGNORE_WORLD = QStringLiteral("ignore_world");
  static inline const QString RAILS_NAME = QStringLiteral("Rails");

  PhysicsMoveNode();

  // A vector, a dictionary with x/y/z, a list or a text of three numbers; else up.
  static engine::vec3 read_direction(const QVariant& value);
  // Names of models that drive like trains.
  static bool is_train_name(const QString& name);
  // How far the wall probe reaches at a speed cap.
  static float probe_length(float speed_cap);

  // `host` is the world's node; it serves lookups when it is a PhysicsMoverHost.
  void setup(engine::Node* host, const QVariantMap& entity);
  void apply(const QVariantMap& entity);

  QVariantMap entity;
  const Settings& settings() const { return _settings; }
  QList<engine::MeshNode*> moved_blocks() const;
  bool keeps_upright() const;

  double current_speed() const;
  engine::vec3 get_forward_direction() const;
  engine::vec3 get_right_direction() const;

  // The rails as last collected, and the steering direction at a point
  // (zero with fewer than two rails).
  const std::vector<Rail>& rails() const { return _rails; }
  void collect_rails();
  engine::vec3 rail_direction(const engine::vec3& p);

  // The monotonic millisecond clock of the wall probe (replaceable in tests).
  std::function<qint64()> clock;
  int probes_cast() const { return _probes_cast; }

  void physics_process(double delta) override;

private:
  struct StuckState {
    double time = 0.0;
    float ref_height = 0.0f;
  };
  struct ProbeState {
    qint64 next_ms = 0;
    bool wall = false;
  };
  PhysicsMoverHost* _host_api() const;
  engine::RigidBody* _first_body() const;
  void _drive(engine::RigidBody* body, const engine::vec3& d, bool rail_dir, bool upright, float f, float s, float dt);
  void _anti_stuck(engine::RigidBody* body, const engine::vec3& u, float f, float s, float dt);
  bool _wall_probe(engine::RigidBody* body, const engine::vec3& u, float s);
  void _collect_rail_nodes(engine::Node* n);
  // Movers whose timers run out in the same physics frame share one collection.
  void _collect_rails_shared();

  QPointer<engine::Node> _host;
  Settings _settings;
  bool _train_parent = false;
  QList<QPointer<engine::MeshNode>> _blocks;
  QSet<const engine::MeshNode*> _prepared;
  QHash<const engine::RigidBody*, StuckState> _stuck;
  QHash<const engine::RigidBody*, ProbeState> _probes;
  std::vector<Rail> _rails;
  double _rail_timer = 0.0;
  engine::vec3 _last_rail_dir{0.0f};
  int _probes_cast = 0;
};
