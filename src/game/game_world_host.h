#pragma once

#include "engine/core/node.h"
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
class GameRoot;

// The game scene's click detectors, touch tests, welds and movers: built from
// the world's entity records whenever the scene builds its component nodes,
// and fed every rendered frame. It is also the world host those nodes query
// (blocks by id, an entity's member blocks, entity records, the transport).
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

  ClickDispatcher* dispatcher() const { return _dispatcher; }
  // A click a guest made on this host, raised as a local one would be.
  void raise_click(const QString& parent_id, const QString& event) const { _script_event(parent_id, event); }
  // Hover and touches; hands the player's camera to the dispatcher.
  void update_frame();

private:
  explicit GameWorldHost(GameRoot* root);
  void _index(const QVariantList& entities);
  void _build_nodes();
  void _build_detector(const QVariantMap& entity);
  void _add_touch_blocks(const QString& parent_id, engine::Node* detector);
  // The script event the game raises for a block's recipients.
  void _script_event(const QString& target, const QString& event, const QString& extra = QString()) const;

  QPointer<GameRoot> _root;
  QPointer<ClickDispatcher> _dispatcher;
  QHash<QString, engine::MeshNode*> _blocks;
  QHash<QString, QVariantMap> _entities;
  QHash<QString, QStringList> _children;        // parent id → ids of entities below it
  QHash<QString, QStringList> _child_blocks;    // parent id → ids of blocks below it
  QVariantMap _touch_blocks;
};
