#pragma once

#include "engine/core/node.h"
#include "game/mover_descriptors.h"
#include "world/click_dispatcher.h"
#include "world/physics_mover_host.h"

#include <QHash>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

namespace engine {
class MeshNode;
class Node3D;
}  // namespace engine
class ClickDetectorNode;
class DecalNode;
class GameRoot;
class PhysicsMoveNode;
class SoundNode;
class TextLabelNode;
class WeldNode;

// The game scene's component nodes (sounds, text labels, decals, click
// detectors, movers, welds), its click dispatcher and its map of
// touch-sensitive blocks: built from the world's entity records whenever the
// scene builds its component nodes, kept in step when a script changes an
// entity, and fed every rendered frame. It is also the host the mover and weld
// nodes query; blocks come from the script host's block index.
class RemotePlayer;
class GameWorldHost : public engine::Node, public PhysicsMoverHost {
  Q_OBJECT
public:
  static constexpr const char* NODE_NAME = "GameWorldHost";

  // Makes (or remakes) the host under the scene root and its component nodes.
  static GameWorldHost* build(GameRoot* root);
  // The host made by build, or null.
  static GameWorldHost* of(const GameRoot* root);

  engine::MeshNode* get_block_by_id(const QString& id) const override;
  QStringList get_entity_member_ids(const QString& id) const override;
  bool offers_get_entity() const override { return true; }
  QVariantMap get_entity(const QString& id) const override;
  bool is_networked() const override;
  bool is_network_host() const override;

  // Makes or updates the node of one component entity record (a click
  // detector is registered again); other types are ignored.
  void sync_entity(const QVariantMap& entity);

  // The live node of a component entity, or null.
  SoundNode* sound_node(const QString& id) const;
  TextLabelNode* text_node(const QString& id) const;
  DecalNode* decal_node(const QString& id) const;
  ClickDetectorNode* click_node(const QString& id) const;
  PhysicsMoveNode* mover_node(const QString& id) const;
  WeldNode* weld_node(const QString& id) const;

  ClickDispatcher* dispatcher() const { return _dispatcher; }
  // Block id → {"node", and for a click detector's block "detector"}.
  const QVariantMap& touch_blocks() const { return _touch_blocks; }
  // Block id → the primary receiver of its touches.
  const QHash<QString, QString>& touch_parent_map() const { return _touch_parent_map; }
  // Block id → further receivers: parents of scripts whose subtree holds it.
  const QHash<QString, QStringList>& touch_extra_parents() const { return _touch_extra_parents; }

  // --- script events (game_world_host_events.cpp)
  // A click detector's button for its parent's scripts; a connected guest
  // sends it to the host instead. Nothing for an empty parent.
  void world_click(const QString& parent_id, const QString& handler);
  // A click a guest made on this host, raised as a local one would be.
  void raise_click(const QString& parent_id, const QString& handler) const;
  // Who hears a block's touches: its primary receiver (else the block
  // itself), then each further receiver once.
  QStringList receivers(const QString& block_id) const;
  // Forgets the mover descriptors; the next frame with scripts builds them.
  void reset_movers();
  bool movers_built() const { return _movers_built; }
  const std::vector<MoverDescriptor>& mover_descriptors() const { return _mover_descriptors; }
  // The players the touch test takes this frame: {pos, who}, each once.
  QVariantList touch_players() const;
  // Every rendered frame: hands the player's camera to the dispatcher, tests
  // the touches, then the hover cursor.
  void update_frame();

private:
  explicit GameWorldHost(GameRoot* root);
  void _build_nodes();
  // Under the parent block at its centre, else under the world root at the
  // middle of the parent's blocks ((0, 3, 0) without any).
  void _attach(engine::Node3D* node, const QString& parent_id);
  void _sync_detector(const QVariantMap& entity);
  void _register_detector(ClickDetectorNode* d, const QString& parent_id);
  void _register_touch_detector(const QVariantMap& entity);
  void _register_script_blocks();
  // The parent block itself, else every block below the parent.
  QStringList _blocks_of(const QString& parent_id) const;
  void _add_touch_entry(const QString& block_id, engine::Node* detector, bool replace);
  void _update_touches();
  void _on_touched(const QString& block_id);
  void _on_player_touched(const QString& block_id, const QString& who);
  void _on_body_touched(const QString& block_id, const QString& mover_id);

  QPointer<GameRoot> _root;
  QPointer<ClickDispatcher> _dispatcher;
  QHash<QString, QPointer<SoundNode>> _sounds;
  QHash<QString, QPointer<TextLabelNode>> _texts;
  QHash<QString, QPointer<DecalNode>> _decals;
  QHash<QString, QPointer<ClickDetectorNode>> _clicks;
  QHash<QString, QPointer<PhysicsMoveNode>> _movers;
  QHash<QString, QPointer<WeldNode>> _welds;
  QVariantMap _touch_blocks;
  QHash<QString, QString> _touch_parent_map;
  QHash<QString, QStringList> _touch_extra_parents;
  QString _project_path;
  std::vector<MoverDescriptor> _mover_descriptors;
  bool _movers_built = false;
  // The world root's remote players, found again only when a child was added
  // or renamed there (its blocks are children too: thousands to walk).
  mutable QPointer<engine::Node> _remote_scan_root;
  mutable quint64 _remote_scan_revision = 0;
  mutable std::vector<QPointer<RemotePlayer>> _remote_nodes;
};
