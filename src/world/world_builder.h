#pragma once

#include "engine/core/task.h"
#include "engine/math/math.h"
#include "engine/scene/mesh.h"
#include "world/sculpture_mesh_cache.h"
#include "world/world_file.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <span>
#include <vector>

namespace engine {
class Node;
class MeshNode;
}  // namespace engine

// Turns block records into the game's block nodes and back, clears a built
// world, reads world files, and holds what the Studio and the game scene hand
// each other when both run in one process. Static only.
class WorldBuilder {
public:
  WorldBuilder() = delete;

  // The shipped world among the program's resources.
  static inline const QString DEFAULT_WORLD_PATH = QStringLiteral("default_world.json");

  // --- hand-over between the Studio and the game scene
  static inline QVariantList pending_world_blocks;
  static inline QVariantList pending_world_scripts;
  static inline QVariantList pending_world_entities;
  static inline QVariantMap pending_world_lighting;
  static inline QString pending_project_path;
  static inline QVariantMap pending_editor_snapshot;

  // One block from a record (capitalised keys, or the same keys in lower case),
  // added as a child of `parent`.
  static engine::MeshNode* build_block(engine::Node* parent, const QVariantMap& record);
  // Every dictionary of the list, in order; other elements are skipped.
  static QList<engine::MeshNode*> build_world_from_data(engine::Node* parent, const QVariantList& records);
  // The same, taking the list and dropping each record once its block stands,
  // so that the blocks reuse the memory the records held.
  static QList<engine::MeshNode*> build_world_from_data(engine::Node* parent, QVariantList&& records);
  // The block's material from a colour text, a transparency and a material
  // name; stores `color` and `transparency` as metadata. The shape name does
  // not change the result.
  static void apply_material(engine::MeshNode* block, const QString& color, double transparency, const QString& shape_name,
                             const QString& material = QStringLiteral("Plastic"));
  // The block's collision (see BlockNodeFactory::add_collider).
  static void add_collider(engine::MeshNode* block, const QString& shape_name = QStringLiteral("Cube"), bool collides = true);

  static QVariantMap block_to_data(engine::MeshNode* block);
  // One record per direct mesh child of `parent`, in child order.
  static QVariantList collect_blocks_from_nodes(engine::Node* parent);
  // The blocks of a world file, in order: each record is emptied once its
  // block stands.
  static QList<engine::MeshNode*> build_world(engine::Node* parent, std::span<WorldFile::Block> blocks);
  static QList<engine::MeshNode*> build_world(engine::Node* parent, std::vector<WorldFile::Block>&& blocks);
  // Frees the direct mesh children that carry an `id` (at the end of the frame).
  static void clear_world(engine::Node* parent);

  static QVariantList read_blocks_from_json(const QString& path);
  static QVariantList read_scripts_from_json(const QString& path);

  // Distance beyond which a block of this size is not drawn; 0 for no limit.
  static float visibility_range_for(const engine::vec3& size);

  // --- sculptures: the mesh cache both faces share, and the game's bakes
  static constexpr int SCULPT_CACHE_VERSION = SculptureMeshCache::VERSION;
  static QString sculpture_cache_path(const QVariantList& ops, bool single_color, const glm::dvec3& pivot);
  static engine::MeshPtr load_cached_sculpture(const QString& path);
  static void save_cached_sculpture(const QString& path, const engine::MeshPtr& mesh);
  static void _prune_sculpture_cache(const QString& folder);
  static QHash<QString, engine::MeshPtr>& _sculpture_mesh_cache();
  // Started by build_world_from_data for the sculptures it built; it does not wait.
  static engine::Task<> _rebuild_sculpture_runtime(engine::MeshNode* block);
  static engine::Task<> _rebuild_sculptures_serial(const QList<engine::MeshNode*>& blocks);
  static void _refresh_runtime_collision(engine::MeshNode* block);
  static void _apply_runtime_sculpture_material(engine::MeshNode* block);
  // `drop`, when given, is the list itself: each record is emptied once built.
  static QList<engine::MeshNode*> _build_world(engine::Node* parent, const QVariantList& records, QVariantList* drop);
};
