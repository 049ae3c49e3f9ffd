#pragma once

#include "zollua/objects/world_host.h"
#include "zollua/zol_value.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

namespace engine {
class MeshNode;
}
class GameRoot;

// The game scene as the world host of its scripts: block records are fresh
// copies read from the block nodes, entities are the scene's entity list
// (changed in place), property changes go straight to the nodes, and sounds
// are routed through the host when online.
class GameScriptHost : public WorldHost {
public:
  explicit GameScriptHost(GameRoot& root) : _root(root) {}

  std::optional<QVariantMap> zollua_get_instance(const QString& id) override;
  std::optional<QStringList> zollua_get_children(const QString& id) override;
  engine::Node* zollua_get_block_node(const QString& id) override;
  std::shared_ptr<ZolRecord> zollua_get_block_meta(const QString& id) override;
  std::optional<Changed> zollua_block_changed(const QString& id) override;
  QVariantMap get_entity(const QString& id) override;
  bool update_light_property(const QString& id, const QString& key, const QVariant& value) override;
  bool update_sound_property(const QString& id, const QString& key, const QVariant& value) override;
  bool update_text_property(const QString& id, const QString& key, const QVariant& value) override;
  bool update_click_property(const QString& id, const QString& key, const QVariant& value) override;
  bool update_physicsmove_property(const QString& id, const QString& key, const QVariant& value) override;
  bool update_weld_property(const QString& id, const QString& key, const QVariant& value) override;
  bool update_value_property(const QString& id, const QString& key, const QVariant& value) override;
  bool sound_play(const QString& id) override;
  bool sound_stop(const QString& id) override;
  bool sound_is_playing(const QString& id) override;
  double get_physicsmove_velocity(const QString& id) override;
  engine::vec3 get_physicsmove_forward(const QString& id) override;
  engine::vec3 get_physicsmove_right(const QString& id) override;
  QString get_light_entity_for_parent(const QString& block_id) override;
  QString get_sound_entity_for_parent(const QString& block_id) override;
  QString get_text_entity_for_parent(const QString& block_id) override;
  QString get_click_entity_for_parent(const QString& block_id) override;
  QString get_physicsmove_entity_for_parent(const QString& block_id) override;
  QString get_weld_entity_for_parent(const QString& block_id) override;
  QString get_value_entity_for_parent(const QString& block_id) override;
  WorldPlayer* player() override;

  // --- the block index: the world root's direct block children with an id;
  // blocks being freed are skipped, so a world replaced this frame indexes
  // its new blocks only.
  void rebuild_block_index();
  // The indexed node, alive or not.
  engine::MeshNode* get_block_by_id(const QString& id) const;
  // The indexed node while it is alive.
  engine::MeshNode* live_block(const QString& id) const;
  const QStringList& block_order() const { return _block_order; }
  // Every block below the id, through entities and blocks, each once, in
  // the order found; "" gives none.
  QStringList get_entity_member_ids(const QString& id) const;

  // The block object a script's ParentId gives it (nil for none).
  ZolValue parent_target(const QString& parent_id);
  // Copies the block's material colour back into its colour fields.
  static void record_block_look(engine::MeshNode* block);
  // Plays or stops a Sound entity's node here; false without a live node.
  bool play_sound_locally(const QString& id, const QString& action);

private:
  QVariantMap* find_entity(const QString& id, const QString& type);
  QString entity_for_parent(const QString& type, const QString& parent_id) const;
  // Stores the value and brings the entity's node in step.
  bool update_component(const QString& type, const QString& id, const QString& key, const QVariant& value);
  bool route_sound(const QString& id, const QString& action);

  GameRoot& _root;
  QHash<QString, QPointer<engine::MeshNode>> _blocks;
  QStringList _block_order;
};
