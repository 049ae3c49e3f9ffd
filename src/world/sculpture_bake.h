#pragma once

#include "engine/core/task.h"
#include "engine/geometry/csg_mesh.h"
#include "engine/scene/mesh.h"
#include "engine/scene/standard_material.h"
#include "world/sculpture_operand.h"

#include <QPointer>
#include <QString>
#include <QVariantList>
#include <vector>

namespace engine {
class Node;
class SceneTree;
}  // namespace engine

// Turns a sculpture's operand list into one triangle mesh, the same steps for
// both faces; the face decides tessellation, frames waited, materials and
// their signatures. The mesh is local to the pivot.
class SculptureBake {
public:
  SculptureBake() = delete;

  enum class Face { Studio, Game };
  enum class Kind { None, Single, Uniform, Parts };

  struct Result {
    engine::MeshPtr mesh;  // null or surface-less when nothing came out
    Kind kind = Kind::None;
    int ops = 0;
    double bake_ms = 0.0;   // inside the boolean operations
    double total_ms = 0.0;  // since the bake began
  };

  static int frames_before_bake(Face face) { return face == Face::Studio ? 1 : 2; }

  // The unit shape of an operand type, shared; never change it.
  static engine::MeshPtr shape_mesh(const QString& type, Face face);
  // The operand's own look; the game scales its texture by the operand's size.
  static engine::StandardMaterialPtr operand_material(const SculptureOperand& op, Face face);
  static QString material_signature(const SculptureOperand& op, Face face);
  // The whole sculpture in one look (single-colour mode).
  static engine::StandardMaterialPtr single_color_material(const QString& color, double transparency,
                                                           const QString& material);

  // The operands combined in order, each uniting or subtracting; with
  // materials each uniting operand's faces carry its own look (the game's
  // union tree outside single-colour mode).
  static engine::MeshPtr bake_union(const std::vector<SculptureOperand>& ops, Face face, bool with_materials,
                                    double* bake_ms = nullptr);

  // The bake: union, then the single-colour, uniform or parts result. With a
  // tree it waits the face's frames, then the boolean work runs on a worker
  // while the frames go on, and the result is made on this thread; without
  // one it all runs here at once. When `anchor` was given and is gone after a
  // wait, the result is empty; when `context` goes, the bake and whoever
  // awaits it end. A later bake for the same `owner` (a block) supersedes
  // this one, whose result is then empty.
  static engine::Task<Result> bake(QVariantList ops, bool single_color, glm::dvec3 pivot, Face face,
                                   engine::SceneTree* tree, QPointer<engine::Node> anchor, QObject* context = nullptr,
                                   const void* owner = nullptr);

  // Bakes of operands with more triangles than this run on a worker.
  static constexpr int INLINE_TRIANGLES = 160;
  static bool runs_apart(const std::vector<SculptureOperand>& ops, Face face);

  // What a block shows while its bake runs: its uniting operands side by side,
  // each in its own look (none in single-colour mode), local to the pivot.
  static engine::MeshPtr preview(const std::vector<SculptureOperand>& ops, bool single_color, glm::dvec3 pivot,
                                  Face face);

  // A copy with every surface given `material` (null: none).
  static engine::MeshPtr with_one_material(const engine::MeshPtr& mesh, const engine::MaterialPtr& material);

  static const char* kind_name(Kind k);
};
