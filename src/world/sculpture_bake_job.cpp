/*
 * Does the boolean work of a sculpture bake, on the caller's thread or in a small pool. Pieces are
 * combined in list order, then optionally cut into one share per uniting piece, and atomic flags
 * carry progress, cancellation and completion between threads.
 */
#include "world/sculpture_bake_job.h"

#include "engine/geometry/csg_mesh.h"

#include <QElapsedTimer>
#include <QHash>
#include <QThreadPool>

namespace {

QThreadPool& workers() {
  // Bakes of one face run one after another; a superseded one may still be
  // ending its current step beside the next.
  static QThreadPool* pool = [] {
    // Never deleted, so program exit does not wait in the pool's destructor for a running job.
    auto* p = new QThreadPool();
    p->setMaxThreadCount(2);
    p->setExpiryTimeout(5000);
    return p;
  }();
  return *pool;
}

// Weak pointers, so an entry does not keep a finished job alive. There is no lock: call supersede
// from one thread.
QHash<const void*, std::weak_ptr<SculptureBakeJob>>& running() {
  static QHash<const void*, std::weak_ptr<SculptureBakeJob>> jobs;
  return jobs;
}

}  // namespace

// Must match the increments in run(): three pieces, one subtracting, with parts make 3 + 2 = 5.
int SculptureBakeJob::steps_total() const {
  int uniting = 0;
  for (const Piece& p : pieces) uniting += p.subtract ? 0 : 1;
  return int(pieces.size()) + (parts ? uniting : 0);
}

void SculptureBakeJob::run() {
  QElapsedTimer t;
  t.start();
  engine::CsgMesh whole;
  for (const Piece& p : pieces) {
    if (cancelled.load(std::memory_order_relaxed)) break;
    const engine::CsgMesh operand = engine::CsgMesh::from_mesh(*p.shape, p.transform, p.tag);
    // Order matters: a subtraction cuts only what earlier pieces built.
    whole = p.subtract ? whole.subtracted(operand) : whole.united(operand);
    steps_done.fetch_add(1, std::memory_order_relaxed);
  }
  if (!cancelled.load(std::memory_order_relaxed)) solid = whole.to_surfaces(tag_materials);
  if (parts && !solid.empty() && !cancelled.load(std::memory_order_relaxed)) {
    // Cut from the solid as drawn (corners welded), one uniting operand at a time.
    const engine::Mesh drawn(solid);
    const engine::CsgMesh baked = engine::CsgMesh::from_mesh(drawn, engine::Transform3D(), 0);
    for (const Piece& p : pieces) {
      if (p.subtract) continue;
      if (cancelled.load(std::memory_order_relaxed)) break;
      shares.push_back(baked.intersected(engine::CsgMesh::from_mesh(*p.shape, p.transform, 0)).to_surfaces());
      steps_done.fetch_add(1, std::memory_order_relaxed);
    }
  }
  // Shifted last, because the shares are cut using the pieces' unshifted transforms.
  if (shift != engine::vec3(0.0f)) {
    for (engine::Mesh::Surface& s : solid)
      for (engine::vec3& p : s.positions) p += shift;
    for (auto& share : shares)
      for (engine::Mesh::Surface& s : share)
        for (engine::vec3& p : s.positions) p += shift;
  }
  bake_ms = double(t.nsecsElapsed()) / 1e6;
  // Set even after cancellation, so a waiting loop ends; nothing may be written after it.
  done.store(true, std::memory_order_release);
}

void SculptureBakeJob::start(const std::shared_ptr<SculptureBakeJob>& job) {
  // The lambda's shared pointer keeps the job alive if the bake is dropped.
  workers().start([job] { job->run(); });
}

void SculptureBakeJob::supersede(const void* owner, const std::shared_ptr<SculptureBakeJob>& job) {
  if (!owner) return;
  auto& jobs = running();
  if (auto it = jobs.find(owner); it != jobs.end()) {
    if (std::shared_ptr<SculptureBakeJob> older = it->lock()) older->cancelled = true;
  }
  // Ended jobs leave their entries behind: sweep them now and then.
  if (jobs.size() > 64) {
    for (auto it = jobs.begin(); it != jobs.end();) it = it->expired() ? jobs.erase(it) : std::next(it);
  }
  jobs.insert(owner, job);
}
