/*
 * Bakes a list of uniting and subtracting operands into one mesh. The operands become a
 * SculptureBakeJob with shapes and materials already looked up; the job does the boolean work,
 * inline or on a worker, and the bake coroutine turns its surfaces into the final mesh. Whether
 * the result is single, uniform or split into parts is settled beforehand by comparing material
 * signatures. Shapes and looks come from function-local caches used on the calling side, and a
 * mesh with surfaces is saved to the sculpture mesh cache at the end.
 */
#include "world/sculpture_bake.h"

#include "engine/core/scene_tree.h"
#include "engine/core/work_progress.h"
#include "engine/geometry/primitives.h"
#include "engine/math/color_text.h"
#include "world/block_look_cache.h"
#include "world/sculpture_bake_job.h"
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

// The sphere is the only shape whose tessellation depends on the face; the other branches ignore
// it.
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
    // The turn maps the profile's x axis onto z, so its high corner (0.5, 0.5) ends up at z = 0.5.
    // Being a pure rotation, it serves the normals as well.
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

// The last step of every bake that made something: into the cache.
SculptureBake::Result finished(SculptureBake::Result r, const QVariantList& ops, bool single, const glm::dvec3& pivot,
                               const QElapsedTimer& total) {
  // Saved before the time is read, so total_ms includes writing the cache. A mesh without surfaces
  // is not stored.
  if (r.mesh && r.mesh->surface_count() > 0) SculptureMeshCache::save(SculptureMeshCache::path(ops, single, pivot), r.mesh);
  r.total_ms = elapsed_ms(total);
  return r;
}

}  // namespace

// The cache has no lock, so call this from one thread. Jobs get their shapes while they are being
// built and do not come back here from the worker.
MeshPtr SculptureBake::shape_mesh(const QString& type, Face face) {
  static QHash<QString, MeshPtr> cache;
  const QString key = (face == Face::Game ? QStringLiteral("g:") : QStringLiteral("s:")) + type;
  auto it = cache.constFind(key);
  if (it != cache.constEnd()) return *it;
  // Every type without a shape of its own is a box: one entry for them all.
  static const QStringList shaped = {QStringLiteral("Sphere"), QStringLiteral("Cylinder"), QStringLiteral("Wedge"),
                                     QStringLiteral("Torus")};
  if (!shaped.contains(type)) {
    // One box serves both faces because its geometry is the same for either, whichever asks first.
    static const MeshPtr box = make_shape(QStringLiteral("Cube"), face);
    return box;
  }
  MeshPtr m = make_shape(type, face);
  cache.insert(key, m);
  return m;
}

// The Studio face passes a unit size, so there operands that differ only in size get the same
// look. Transparency is turned into opacity: 0.25 becomes 0.75.
engine::StandardMaterialPtr SculptureBake::operand_material(const SculptureOperand& op, Face face) {
  const vec3 size = face == Face::Game ? vec3(op.size) : vec3(1.0f);
  return looks().material(op.material_name(), engine::ColorText::parse(op.color_text()), 1.0 - op.transparency(), size);
}

// Has to cover everything operand_material reads from the operand. Anything left out would let
// operands with different looks pass as uniform, and all of them would get the first one's
// material. Numbers are rounded, so game sizes 1.0001 and 1.0002 both read "1.000" and count as
// equal.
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

namespace {

// The job for the operands; `tagged` gives each uniting piece a surface of its own.
std::shared_ptr<SculptureBakeJob> job_for(const std::vector<SculptureOperand>& ops, SculptureBake::Face face,
                                          bool tagged) {
  auto job = std::make_shared<SculptureBakeJob>();
  job->pieces.reserve(ops.size());
  // Tags count uniting pieces only and index tag_materials: for unite, subtract, unite the uniting
  // pieces get 0 and 1, and two materials are stored. Both must grow together.
  int tag = 0;
  for (const SculptureOperand& op : ops) {
    SculptureBakeJob::Piece p;
    p.shape = SculptureBake::shape_mesh(op.type, face);
    p.transform = op.transform();
    p.subtract = op.subtract;
    if (tagged && !op.subtract) {
      p.tag = tag++;
      // Pointers only: the worker hands them on and never reads a material.
      job->tag_materials.push_back(SculptureBake::operand_material(op, face));
    }
    job->pieces.push_back(std::move(p));
  }
  return job;
}

}  // namespace

// Runs the whole job on the calling thread. The time is added to *bake_ms rather than assigned, so
// the caller must initialise it and can total several bakes.
MeshPtr SculptureBake::bake_union(const std::vector<SculptureOperand>& ops, Face face, bool with_materials,
                                  double* bake_ms) {
  const std::shared_ptr<SculptureBakeJob> job = job_for(ops, face, with_materials);
  job->run();
  if (bake_ms) *bake_ms += job->bake_ms;
  return engine::Mesh::create(std::move(job->solid));
}

bool SculptureBake::runs_apart(const std::vector<SculptureOperand>& ops, Face face) {
  // A handful of triangles bakes in well under a millisecond: not worth a thread.
  int triangles = 0;
  for (const SculptureOperand& op : ops) {
    for (const engine::Mesh::Surface& s : shape_mesh(op.type, face)->surfaces()) triangles += s.element_count() / 3;
  }
  // Exactly the limit still runs inline. At 12 triangles per operand, 13 operands make 156 and
  // stay here, while 14 make 168 and go to a worker.
  return triangles > INLINE_TRIANGLES;
}

// No boolean work is done: subtracting operands are skipped, so holes do not show, and overlapping
// operands keep their inner faces.
MeshPtr SculptureBake::preview(const std::vector<SculptureOperand>& ops, bool single_color, glm::dvec3 pivot,
                               Face face) {
  const vec3 shift = -vec3(pivot);
  std::vector<engine::Mesh::Surface> surfaces;
  for (const SculptureOperand& op : ops) {
    if (op.subtract) continue;
    const engine::Transform3D xf = op.transform();
    // Under an uneven scale normals need the inverse transpose to stay perpendicular to their
    // faces; they are normalised afterwards because it changes their length.
    const engine::mat3 normals = glm::transpose(glm::inverse(xf.basis));
    const engine::MaterialPtr look = single_color ? nullptr : operand_material(op, face);
    // Taken by value, since the positions are edited and the shape is shared by every operand of
    // its type.
    for (engine::Mesh::Surface s : shape_mesh(op.type, face)->surfaces()) {
      for (vec3& p : s.positions) p = xf.xform(p) + shift;
      for (vec3& n : s.normals) n = glm::normalize(normals * n);
      s.material = look;
      surfaces.push_back(std::move(s));
    }
  }
  return engine::Mesh::create(std::move(surfaces));
}

// Surfaces are copied first, so the mesh passed in keeps its materials; a null mesh comes back as
// null.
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

// A coroutine: its arguments are taken by value where they must outlive the caller's across a
// wait. Raw pointers such as tree are not guarded that way.
engine::Task<SculptureBake::Result> SculptureBake::bake(QVariantList ops_list, bool single_color, glm::dvec3 pivot,
                                                        Face face, engine::SceneTree* tree,
                                                        QPointer<engine::Node> anchor, QObject* context,
                                                        const void* owner) {
  QElapsedTimer total;
  total.start();
  Result result;
  const std::vector<SculptureOperand> ops = SculptureOperand::read_list(ops_list);
  result.ops = int(ops_list.size());
  // Remembered before the first wait, because a null anchor later could mean either that none was
  // given or that it has since been destroyed.
  const bool anchored = !anchor.isNull();
  const vec3 shift = -vec3(pivot);

  if (tree) co_await tree->next_frame(context, frames_before_bake(face));
  // The boolean work has not started yet, so the result carries the operand count but no mesh.
  if (anchored && anchor.isNull()) co_return result;

  // Which result the operands call for is known before any boolean work.
  std::vector<const SculptureOperand*> uniting;
  for (const SculptureOperand& op : ops) {
    if (!op.subtract) uniting.push_back(&op);
  }
  // Without a uniting operand there is no first signature to compare against, so uniform has to be
  // false.
  bool uniform = !single_color && !uniting.empty();
  if (uniform) {
    const QString first = material_signature(*uniting.front(), face);
    for (const SculptureOperand* op : uniting) {
      if (material_signature(*op, face) != first) {
        uniform = false;
        break;
      }
    }
  }
  const bool tree_materials = face == Face::Game && !single_color;
  const std::shared_ptr<SculptureBakeJob> job = job_for(ops, face, tree_materials);
  // The parts step costs one more intersection per uniting operand, so it is requested only when
  // their looks really differ.
  job->parts = !single_color && !uniform;
  job->shift = shift;

  if (!tree || !runs_apart(ops, face)) {
    job->run();
  } else {
    // The worker computes, this frame loop waits: a bake never holds a frame.
    // Left unfinished (the block or the context gone, a newer bake for the
    // same block), the job is told to stop and its outcome is dropped.
    struct StopOnExit {
      std::shared_ptr<SculptureBakeJob> job;
      ~StopOnExit() {
        if (!job->done.load(std::memory_order_acquire)) job->cancelled = true;
      }
    } stop{job};
    // Comes before start, so an older job of this owner is told to stop before the new one is
    // queued.
    SculptureBakeJob::supersede(owner, job);
    SculptureBakeJob::start(job);
    engine::ProgressScope shown(&tree->progress(),
                                QStringLiteral("Baking sculpture (%1 operands)").arg(ops.size()), job->steps_total());
    // The acquire load pairs with the release store that ends run(). Until it reads true, the
    // job's surfaces and times still belong to the worker and must not be touched here.
    while (!job->done.load(std::memory_order_acquire)) {
      co_await tree->next_frame(context);
      if (anchored && anchor.isNull()) co_return Result{};
      if (job->cancelled) co_return Result{};
      shown.advance(job->steps_done.load(std::memory_order_relaxed));
    }
  }
  // A cancelled job also reports done, possibly with only some operands applied, so the flag is
  // checked again before its surfaces are used.
  if (job->cancelled) co_return Result{};
  result.bake_ms = job->bake_ms;
  // The worker left everything local to the pivot: one pass here makes each result.
  if (job->solid.empty()) {
    result.total_ms = elapsed_ms(total);
    co_return result;
  }
  if (single_color || uniform) {
    // In single-colour mode the surfaces are left without a material.
    const engine::MaterialPtr look = single_color ? nullptr : operand_material(*uniting.front(), face);
    for (engine::Mesh::Surface& s : job->solid) s.material = look;
    result.mesh = engine::Mesh::create(std::move(job->solid));
    // The job's list can hold entries and still give a mesh without surfaces. That case returns a
    // null mesh of kind None and skips the cache.
    if (result.mesh->surface_count() == 0) {
      result.mesh = nullptr;
      result.total_ms = elapsed_ms(total);
      co_return result;
    }
    result.kind = single_color ? Kind::Single : Kind::Uniform;
    co_return finished(std::move(result), ops_list, single_color, pivot, total);
  }

  // Each uniting operand takes the piece of the finished solid inside its own volume.
  std::vector<engine::Mesh::Surface> surfaces;
  // shares[i] belongs to uniting[i] because both lists skip subtracting operands and keep the
  // order: for unite, subtract, unite, shares[1] is the third operand's piece.
  for (size_t i = 0; i < uniting.size() && i < job->shares.size(); ++i) {
    const engine::MaterialPtr look = operand_material(*uniting[i], face);
    for (engine::Mesh::Surface& s : job->shares[i]) {
      // An operand that was carved away completely leaves nothing to draw.
      if (s.indices.empty() && s.positions.empty()) continue;
      s.material = look;
      surfaces.push_back(std::move(s));
    }
  }
  result.mesh = engine::Mesh::create(std::move(surfaces));
  result.kind = Kind::Parts;
  co_return finished(std::move(result), ops_list, single_color, pivot, total);
}
