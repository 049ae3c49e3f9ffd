#pragma once

#include "engine/core/task.h"
#include "engine/math/math.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace engine {
class Light3D;
class MeshNode;
class Node;
class Node3D;
}  // namespace engine
class BlockStore;
class ClickDetectorNode;
class DecalNode;
class EntityStore;
class SoundNode;
class TextLabelNode;

// The scene nodes that show the world's lights, sounds, text labels, click
// detectors and decals in the Studio: one per entity, hung on its block (or
// at its anchor point under the world root) and fed the entity's record
// again on every change. Movers, welds and the other entity types have no
// node here.
class ComponentNodes {
public:
  // Entities other than lights synced between two frames by the chunked flush.
  static constexpr int MODEL_COMPONENT_CHUNK = 32;
  static inline const engine::vec3 ROOT_ANCHOR{0.0f, 3.0f, 0.0f};

  ComponentNodes(BlockStore& blocks, EntityStore& entities, std::function<QString()> project_path)
      : _blocks(blocks), _entities(entities), _project_path(std::move(project_path)) {}

  // --- one entity (records of another type are ignored)
  void sync_light_node(const QVariantMap& record);
  void sync_sound_node(const QVariantMap& record);
  void sync_text_node(const QVariantMap& record);
  void sync_click_node(const QVariantMap& record);
  void sync_decal_node(const QVariantMap& record);
  // By the record's type; types without a node do nothing.
  void sync_entity_node(const QVariantMap& record);
  // Frees the node of a Sound, TextLabel, ClickDetector or Decal.
  void remove_component_entity(const QString& id, const QString& type);
  // Frees a light's node.
  void remove_light_node(const QString& id);

  // --- all entities
  void rebuild_light_nodes();
  void rebuild_component_nodes();
  // Updates every node in place, lights included; frees nothing.
  void flush_component_nodes();
  // The same, one light or MODEL_COMPONENT_CHUNK others per frame.
  engine::Task<> flush_component_nodes_chunked(QObject* context);

  // --- placement
  void attach_component_to_parent(engine::Node3D* node, const QVariantMap& record);
  engine::vec3 light_anchor_position(const QVariantMap& record);
  // Labels and decals on the block learn its new world size.
  void refresh_component_fit_for_block(const QString& block_id);

  // --- queries
  engine::Node3D* get_entity_node(const QString& id) const;
  engine::Light3D* light_node(const QString& id) const;
  SoundNode* sound_node(const QString& id) const;
  TextLabelNode* text_node(const QString& id) const;
  ClickDetectorNode* click_node(const QString& id) const;
  DecalNode* decal_node(const QString& id) const;
  engine::vec3 get_light_anchor(const QString& id);
  engine::vec3 get_light_facing_dir(const QString& id);
  int light_count() const { return int(_lights.size()); }

private:
  engine::Node* _root() const;
  QVariantMap* _light_record(const QString& id);
  // The facing turned into world space by the parent block (or an entity
  // parent's first block); as it is without either.
  engine::vec3 _light_facing_dir(const QVariantMap& record, const engine::vec3& local_dir);
  // Hangs the node under the block (local origin); false when it is no block.
  bool _hang_on_block(engine::Node3D* node, const QString& parent_id);
  static void _retire(engine::Node* node);
  static bool _retired(const engine::Node* node);

  BlockStore& _blocks;
  EntityStore& _entities;
  std::function<QString()> _project_path;
  QHash<QString, QPointer<engine::Light3D>> _lights;
  QHash<QString, QPointer<SoundNode>> _sounds;
  QHash<QString, QPointer<TextLabelNode>> _texts;
  QHash<QString, QPointer<ClickDetectorNode>> _clicks;
  QHash<QString, QPointer<DecalNode>> _decals;
};
