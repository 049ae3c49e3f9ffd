#include "world/sculpture_bake.h"

#include "engine/core/scene_tree.h"
#include "engine/geometry/primitives.h"
#include "engine/math/color_text.h"
#include "world/block_look_cache.h"
#include "world/sculpture_mesh_cache.h"

#include <QElapsedTimer>
#include <QHash>
#include <algorithm>

using engine::MeshPtr;
using engine::vec2;
using engine::vec3;

namespace {

BlockLookCache& looks() {
  static BlockLookCache cache(1024);
  return cache;
}

MeshPtr make_shape(const QString& type, SculptureBake::Face face) {
  if (type == QLatin1String("Sphere")) {
    return face == SculptureBake::Face::Game ? engine::Primitives::sphere(0.5f, 1.0f, 24, 12)
                                             : engine::Primitives::sphere(0.5f, 1.0f, 12, 6);
  }
  if (type == QLatin1String("Cylinder")) return engine::Primitives::cylinder(0.5f, 0.5f, 1.0f, 24, 1);
  if (type == QLatin1String("Torus")) return engine::Primitives::torus(0.35f, 0.55f, 24, 16);
  if (type == QLatin1String("Wedge")) {
    // The wedge block's own solid: the triangle of its side, extruded across
    // x, so a carved or united wedge keeps the slope the user saw.
    const MeshPtr prism = engine::Primitives::prism({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}}, 1.0f);
    const engine::Transform3D turn(engine::basis_from_euler_yxz(vec3(0.0f, -engine::PI * 0.5f, 0.0f)), vec3(0.0f));
    std::vector<engine::Mesh::Surface> surfaces = prism->surfaces();
    for (engine::Mesh::Surface& s : surfaces) {
      for (vec3& p : s.positions) p = turn.xform(p);
      for (vec3& n : s.normals) n = turn.xform_dir(n);
    }
    return engine::Mesh::create(std::move(surfaces));
  }
  return engine::Primitives::box(vec3(1.0f));
}

QString fixed(double v, int decimals) { return QString::number(v, 'f', decimals); }

double elapsed_ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

std::vector<engine::Mesh::Surface> shifted_surfaces(const MeshPtr& mesh, const vec3& offset) {
  std::vector<engine::Mesh::Surface> out = mesh->surfaces();
  for (engine::Mesh::Surface& s : out) {
    for (vec3& p : s.positions) p += offset;
  }
  return out;
}

// The last step of every bake that made something: into the cache.
SculptureBake::Result finished(SculptureBake::Result r, const QVariantList& ops, bool single, const glm::dvec3& pivot,
                               const QElapsedTimer& total) {
  if (r.mesh && r.mesh->surface_count() > 0) SculptureMeshCache::save(SculptureMeshCache::path(ops, single, pivot), r.mesh);
  r.total_ms = elapsed_ms(total);
  return r;
}

}  // namespace

MeshPtr SculptureBake::shape_mesh(const QString& type, Face face) {
  static QHash<QString, MeshPtr> cache;
  const QString key = (face == Face::Game ? QStringLiteral("g:") : QStringLiteral("s:")) + type;
  auto it = cache.constFind(key);
  if (it != cache.constEnd()) return *it;
  // Every type without a shape of its own is a box: one entry for them all.
  static const QStringList shaped = {QStringLiteral("Sphere"), QStringLiteral("Cylinder"), QStringLiteral("Wedge"),
                                     QStringLiteral("Torus")};
  if (!shaped.contains(type)) {
    static const MeshPtr box = make_shape(QStringLiteral("Cube"), face);
    return box;
  }
  MeshPtr m = make_shape(type, face);
  cache.insert(key, m);
  return m;
}

engine::CsgMesh SculptureBake::operand_csg(const SculptureOperand& op, Face face, int tag) {
  return engine::CsgMesh::from_mesh(*shape_mesh(op.type, face), op.transform(), tag);
}

engine::StandardMaterialPtr SculptureBake::operand_material(const SculptureOperand& op, Face face) {
  const vec3 size = face == Face::Game ? vec3(op.size) : vec3(1.0f);
  return looks().material(op.material_name(), engine::ColorText::parse(op.color_text()), 1.0 - op.transparency(), size);
}

QString SculptureBake::material_signature(const SculptureOperand& op, Face face) {
  QString s = op.material_name() + QLatin1Char('|') + op.color_text() + QLatin1Char('|') + fixed(op.transparency(), 4);
  if (face == Face::Game) {
    s += QLatin1Char('|') + fixed(op.size.x, 3) + QLatin1Char(',') + fixed(op.size.y, 3) + QLatin1Char(',') +
         fixed(op.size.z, 3);
  }
  return s;
}

engine::StandardMaterialPtr SculptureBake::single_color_material(const QString& color, double transparency,
                                                                 const QString& material) {
  return looks().material(material.isEmpty() ? QStringLiteral("Plastic") : material,
                          engine::ColorText::parse(color.isEmpty() ? QStringLiteral("#FFFFFF") : color),
                          1.0 - transparency, vec3(1.0f));
}

MeshPtr SculptureBake::bake_union(const std::vector<SculptureOperand>& ops, Face face, bool with_materials,
                                  double* bake_ms) {
  QElapsedTimer t;
  t.start();
  engine::CsgMesh solid;
  std::vector<engine::MaterialPtr> materials;
  for (size_t i = 0; i < ops.size(); ++i) {
    const SculptureOperand& op = ops[i];
    if (op.subtract) {
      solid = solid.subtracted(operand_csg(op, face, 0));
      continue;
    }
    int tag = 0;
    if (with_materials) {
      tag = int(materials.size());
      materials.push_back(operand_material(op, face));
    }
    solid = solid.united(operand_csg(op, face, tag));
  }
  MeshPtr mesh = solid.to_mesh(materials);
  if (bake_ms) *bake_ms += elapsed_ms(t);
  return mesh;
}

MeshPtr SculptureBake::with_one_material(const MeshPtr& mesh, const engine::MaterialPtr& material) {
  if (!mesh) return mesh;
  std::vector<engine::Mesh::Surface> surfaces = mesh->surfaces();
  for (engine::Mesh::Surface& s : surfaces) s.material = material;
  return engine::Mesh::create(std::move(surfaces));
}

const char* SculptureBake::kind_name(Kind k) {
  switch (k) {
    case Kind::Single: return "single";
    case Kind::Uniform: return "uniform";
    case Kind::Parts: return "parts";
    default: return "none";
  }
}

engine::Task<SculptureBake::Result> SculptureBake::bake(QVariantList ops_list, bool single_color, glm::dvec3 pivot,
                                                        Face face, engine::SceneTree* tree,
                                                        QPointer<engine::Node> anchor, QObject* context) {
  QElapsedTimer total;
  total.start();
  Result result;
  const std::vector<SculptureOperand> ops = SculptureOperand::read_list(ops_list);
  result.ops = int(ops_list.size());
  const bool anchored = !anchor.isNull();
  const vec3 shift = -vec3(pivot);

  if (tree) co_await tree->next_frame(context, frames_before_bake(face));
  if (anchored && anchor.isNull()) co_return result;
  const bool tree_materials = face == Face::Game && !single_color;
  const MeshPtr baked = bake_union(ops, face, tree_materials, &result.bake_ms);
  if (!baked || baked->surface_count() == 0) {
    result.total_ms = elapsed_ms(total);
    co_return result;
  }

  if (single_color) {
    result.mesh = with_one_material(baked->translated(shift), nullptr);
    result.kind = Kind::Single;
    co_return finished(std::move(result), ops_list, single_color, pivot, total);
  }

  std::vector<const SculptureOperand*> uniting;
  for (const SculptureOperand& op : ops) {
    if (!op.subtract) uniting.push_back(&op);
  }
  bool uniform = !uniting.empty();
  if (uniform) {
    const QString first = material_signature(*uniting.front(), face);
    for (const SculptureOperand* op : uniting) {
      if (material_signature(*op, face) != first) {
        uniform = false;
        break;
      }
    }
  }
  if (uniform) {
    result.mesh = with_one_material(baked->translated(shift), operand_material(*uniting.front(), face));
    result.kind = Kind::Uniform;
    co_return finished(std::move(result), ops_list, single_color, pivot, total);
  }

  // Each uniting operand takes the piece of the finished solid inside its own volume.
  const engine::CsgMesh whole = engine::CsgMesh::from_mesh(*baked, engine::Transform3D(), 0);
  std::vector<engine::Mesh::Surface> surfaces;
  for (const SculptureOperand* op : uniting) {
    if (tree) co_await tree->next_frame(context, frames_before_bake(face));
    if (anchored && anchor.isNull()) co_return Result{};
    QElapsedTimer t;
    t.start();
    const MeshPtr part = whole.intersected(operand_csg(*op, face, 0)).to_mesh();
    result.bake_ms += elapsed_ms(t);
    if (!part || part->surface_count() == 0) continue;
    const engine::MaterialPtr look = operand_material(*op, face);
    for (engine::Mesh::Surface& s : shifted_surfaces(part, shift)) {
      s.material = look;
      surfaces.push_back(std::move(s));
    }
  }
  result.mesh = engine::Mesh::create(std::move(surfaces));
  result.kind = Kind::Parts;
  co_return finished(std::move(result), ops_list, single_color, pivot, total);
}
