#pragma once

#include "engine/math/color.h"
#include "engine/math/math.h"
#include "engine/scene/material.h"
#include "engine/scene/standard_material.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace engine {
class Environment;
}

// The block materials: turns a material name into the look of a block's
// standard material (tiled texture projected on the block, surface values,
// baked bricks).
class Materials {
public:
  // Menu order; the menu index is the position here.
  static const QStringList LIST;
  static const QMap<QString, QString> TEXTURE_FILES;
  static const QMap<QString, QString> MORTAR_FILES;
  // Tile factor; 1.0 for names not listed.
  static const QMap<QString, double> TEXTURE_SCALE;
  static constexpr engine::Color BRICK_MORTAR_COLOR{0.72f, 0.71f, 0.68f, 1.0f};
  static constexpr int BRICKS_CACHE_MAX = 64;
  // On a material with baked bricks: the tint baked in, as lower-case hex
  // (the albedo colour is then white).
  static constexpr const char* BAKED_TINT_META = "zv_baked_tint";

  // Completes the caller's material (albedo colour, alpha, blending and culling
  // already set) and returns it. Plain mode sets the surface values only.
  static engine::StandardMaterialPtr apply(const engine::StandardMaterialPtr& material, const QString& name,
                                           const engine::vec3& block_size = engine::vec3(1.0f), bool plain = false);
  // Renews the texture scale of a textured triplanar material after a resize.
  static bool refresh_uv_scale(const engine::MaterialPtr& material, const engine::vec3& block_size);
  static bool is_valid(const QString& name);
  // Blocks shine by emission alone: switches the environment's glow effect off.
  static void disable_glow(engine::Environment* environment);

  // The brick cache, keyed "rrggbbaa|sx,sy,sz".
  static QString bricks_cache_key(const engine::Color& tint, const engine::vec3& block_size);
  static int bricks_cache_size();
  static bool bricks_cache_contains(const QString& key);

private:
  static void set_surface_params(engine::StandardMaterial& m, const QString& name);
  static void set_projection(engine::StandardMaterial& m, const engine::vec3& block_size, double tile);
  // False when either image is missing.
  static bool bake_bricks(engine::StandardMaterial& m, const engine::vec3& block_size);
};
