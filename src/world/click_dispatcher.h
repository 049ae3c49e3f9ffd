#pragma once

#include "engine/core/node.h"
#include "engine/math/math.h"
#include "engine/scene/node3d.h"
#include "world/touch_grid.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

namespace engine {
class Camera3D;
class MeshNode;
}  // namespace engine
class ClickDetectorNode;

// The game scene's one finder of clicks, hover and touches. It casts the mouse
// ray for clicks and for the hover cursor and hands clicks to the detector
// hit; every rendered frame it tests the players and the moving vehicles
// against the touch-tested blocks. Signals are delivered before the emitting
// call returns.
//
// Entries come from the game scene as dictionaries:
//   players  [{pos: vec3, who: text}]                 ("client" for the local player)
//   movers   [{id: text, samples: [vec3], skip: {block id: any}}]
//   blocks   {block id: {node: block node, detector?: detector}}
class ClickDispatcher : public engine::Node, public engine::Node3DWatcher {
  Q_OBJECT
public:
  static constexpr uint32_t LAYER_CLICK = 256;
  static constexpr qint64 TOUCH_REPEAT_MS = 500;
  static constexpr qint64 BODY_REARM_MS = 2000;
  static constexpr float BODY_TOUCH_MARGIN = 0.35f;
  // The game scene spaces vehicle samples so; nothing here reads it.
  static constexpr float BODY_SAMPLE_STEP = 0.8f;
  static constexpr float BODY_VERTICAL_MARGIN = 2.0f;
  static constexpr float PLAYER_RADIUS = 0.35f;
  static constexpr float PLAYER_HALF_HEIGHT = 0.9f;
  static constexpr float RAY_LENGTH = 10000.0f;
  static constexpr const char* NODE_NAME = "ClickDispatcher";

  ClickDispatcher();
  ~ClickDispatcher() override;

  QPointer<engine::Camera3D> camera;
  // The widget showing the camera: mouse positions are mapped into it and the
  // hand cursor is set on it. Without one, events' own positions are used.
  QPointer<QWidget> view;
  // Replaceable in tests.
  std::function<qint64()> clock;
  std::function<std::optional<engine::vec2>()> mouse_position;
  std::function<void(bool hand)> set_cursor;

  // Later registrations of an id replace earlier ones.
  void register_detector(const QString& block_id, ClickDetectorNode* detector);
  void unregister(const QString& block_id);
  bool has_detectors() const { return !_detectors.isEmpty(); }
  // Used as given (the map is not copied).
  void set_block_nodes(const QVariantMap& map) { _block_nodes = map; }
  const QVariantMap& block_nodes() const { return _block_nodes; }

  // The detector whose area the mouse ray through a screen point hits first,
  // within that detector's reach; null otherwise (and no ray without a camera
  // or a detector).
  ClickDetectorNode* detector_at(const engine::vec2& screen) const;
  // Whether a ray has been cast (tests check that none is without detectors).
  int rays_cast() const { return _rays_cast; }

  void update_hover();
  bool hand_shown() const { return _hand_shown; }

  void update_touches_all(const QVariantList& players, const QVariantList& movers = QVariantList());
  // The older single-player form: sets the block map and tests the local player.
  void update_touches(const engine::vec3& player_pos, const QVariantMap& block_nodes);

  // "<length of a>:<a><b>": keeps every (name, block) pair apart.
  static QString pair_key(const QString& a, const QString& b);

Q_SIGNALS:
  void touched(const QString& block_id);
  void player_touched(const QString& block_id, const QString& who);
  void body_touched(const QString& block_id, const QString& mover_id);

protected:
  void unhandled_input(engine::InputEvent& event) override;

private:
  // A touch-tested block's values, worked out again only when its node says
  // it moved or changed its mesh: most blocks stand still.
  struct TouchBlock {
    bool valid = false;
    engine::Transform3D transform;
    engine::vec3 half{0.0f};
    engine::Transform3D to_local;
    // For a quick rejection: the centre and the world radius of the box with
    // the vehicle margins.
    glm::vec4 sphere{0.0f};
  };
  void node3d_changed(engine::Node3D* node) override;
  void _release_watches();
  void _resolve_blocks();
  void _refresh_touch_blocks();
  void _update_touch_block(int index);
  bool _is_tested(const QString& id) const;
  void _player_touches(const QVariantList& players, qint64 now);
  void _vehicle_touches(const QVariantList& movers, qint64 now);
  std::optional<engine::vec2> _event_position(QEvent* e) const;

  QHash<QString, QPointer<ClickDetectorNode>> _detectors;
  // The detector under the last right press, clicked when its release comes.
  QPointer<ClickDetectorNode> _right_pressed;
  QStringList _detector_order;
  QVariantMap _block_nodes;
  // The ids and nodes resolved from the block map and the detectors, kept
  // while the map handed in is the same one and no detector changes.
  QVariantMap _resolved_from;
  bool _resolved_valid = false;
  std::vector<std::pair<QString, QPointer<engine::MeshNode>>> _resolved;
  // Beside _resolved, by index.
  std::vector<TouchBlock> _touch;
  QHash<QString, int> _index_of_id;
  QHash<const engine::Node3D*, int> _index_of_node;
  TouchGrid _grid;
  // Told by their nodes since the last update; _unwatched (a node watched by
  // something else, or listed twice) are read every update.
  std::vector<int> _changed;
  std::vector<char> _is_changed;
  std::vector<int> _unwatched;
  std::vector<int> _candidates;

  // Player touch state, by pair key, plus the ids each name is inside.
  QHash<QString, qint64> _player_next_repeat;
  QHash<QString, QSet<QString>> _player_inside;
  // Vehicle touch state.
  QHash<QString, QSet<QString>> _body_inside;
  QHash<QString, qint64> _body_next;

  std::optional<engine::vec2> _hover_mouse;
  engine::Transform3D _hover_camera;
  bool _hover_tested = false;
  bool _hand_shown = false;
  mutable int _rays_cast = 0;
};
