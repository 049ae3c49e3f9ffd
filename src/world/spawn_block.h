#pragma once

#include "engine/physics/shape.h"
#include "engine/scene/mesh.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/texture.h"

#include <QList>
#include <QString>

namespace engine {
class Node;
class MeshNode;
}  // namespace engine

// The spawn pad: a flat block on which players appear, with an icon on top.
class SpawnBlock {
public:
  static constexpr double THICKNESS = 0.1;
  static constexpr double DECAL_OFFSET = 0.006;
  static constexpr double WHITE_CUTOFF = 0.75;
  static inline const QString TEXTURE_NAME = QStringLiteral("spawn");
  static inline const QString TEXTURE_PATH = QStringLiteral("textures/spawn.png");

  // The icon quad "Decal", added under the pad; it keeps DECAL_OFFSET (world
  // units) above the pad's top face whatever the pad's height.
  static engine::MeshNode* attach_decal(engine::MeshNode* block);
  static engine::StandardMaterialPtr make_decal_material();
  // Dark marks of the icon image become black ink, the light background
  // clear. Null (and a warning) when the image is missing; tried again next time.
  static engine::TexturePtr load_texture();
  // The ink image of an icon picture (what load_texture shows).
  static engine::Image ink_image(const engine::Image& source);
  // The first live mesh node of the list whose `type` metadata is "SpawnBlock".
  static engine::MeshNode* find_first_spawn(const QList<engine::Node*>& nodes);

  static engine::MeshPtr make_mesh();
  static engine::Shape make_collision_shape();
};
