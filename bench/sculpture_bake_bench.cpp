// Sculpture bakes of 2, 8 and 32 operands (a row of overlapping cubes,
// spheres and cylinders with every fourth operand carving), in one look
// (uniform) and in one look per operand (by parts): cold, and from the cache
// file (memory cache emptied first). Prints milliseconds of each and the ratios
// to the targets: a cache hit under 5 ms, a cold uniform bake of 8 operands
// under 250 ms. Frames are not waited for: this is the work of the bake alone.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "engine/core/console.h"
#include "support/private_home.h"
#include "support/timing.h"
#include "world/sculpture_bake.h"
#include "world/sculpture_mesh_cache.h"

namespace {

constexpr double HIT_TARGET_MS = 5.0;
constexpr double COLD_UNIFORM_8_TARGET_MS = 250.0;

QVariantList operands(int n, bool by_parts) {
  static const char* shapes[] = {"Cube", "Sphere", "Cylinder"};
  static const char* colors[] = {"#FF8C00", "#3A7BD5", "#5FA84A", "#C9C3B6", "#B0523A"};
  QVariantList ops;
  for (int i = 0; i < n; ++i) {
    const bool carve = i % 4 == 3;
    const QVariantMap b{{"type", carve ? "Sphere" : shapes[i % 3]},
                        {"x", i * 0.7},
                        {"y", (i % 2) * 0.3},
                        {"z", 0.0},
                        {"size_x", 1.2},
                        {"size_y", carve ? 0.9 : 1.2},
                        {"size_z", 1.2},
                        {"rot_y", i * 0.3},
                        {"material", "Plastic"},
                        {"color", by_parts ? colors[i % 5] : "#FFFFFF"},
                        {"transparency", 0.0}};
    ops.append(QVariantMap{{"op", carve ? "subtract" : "union"}, {"block", b}});
  }
  return ops;
}

SculptureBake::Result bake(const QVariantList& ops) {
  engine::Task<SculptureBake::Result> t =
      SculptureBake::bake(ops, false, glm::dvec3(0.0), SculptureBake::Face::Studio, nullptr, {});
  return t.await_resume();
}

}  // namespace

int main(int argc, char** argv) {
  PrivateHome home;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication app(argc, argv);
  engine::Console::set_echo(false);

  double cold_uniform_8 = 0.0, worst_hit = 0.0;
  std::printf("%-8s %-8s %10s %10s %10s %9s\n", "operands", "look", "cold_ms", "bake_ms", "hit_ms", "surfaces");
  for (int n : {2, 8, 32}) {
    for (bool parts : {false, true}) {
      const QVariantList ops = operands(n, parts);
      std::vector<double> cold, hit;
      SculptureBake::Result last;
      for (int round = 0; round < 3; ++round) {
        SculptureMeshCache::memory().clear();
        QDir(SculptureMeshCache::folder()).removeRecursively();
        cold.push_back(time_ms([&] { last = bake(ops); }));
        const QString path = SculptureMeshCache::path(ops, false, glm::dvec3(0.0));
        SculptureMeshCache::memory().clear();
        engine::MeshPtr loaded;
        hit.push_back(time_ms([&] { loaded = SculptureMeshCache::load(path); }));
        if (!loaded) std::printf("cache miss for %d operands!\n", n);
        if (round == 0 && qEnvironmentVariableIsSet("ZV_BENCH_SIZES"))
          std::printf("  file %lld bytes, %d triangles\n", QFileInfo(path).size(), int(loaded->triangle_soup().size() / 3));
      }
      const double c = median(cold), h = median(hit);
      std::printf("%-8d %-8s %10.1f %10.1f %10.2f %9d\n", n, SculptureBake::kind_name(last.kind), c, last.bake_ms, h,
                  last.mesh ? last.mesh->surface_count() : 0);
      if (n == 8 && !parts) cold_uniform_8 = c;
      worst_hit = std::max(worst_hit, h);
    }
  }
  std::printf("cold uniform bake of 8 operands: %.1f ms, ratio to the %.0f ms target %.3f\n", cold_uniform_8,
              COLD_UNIFORM_8_TARGET_MS, cold_uniform_8 / COLD_UNIFORM_8_TARGET_MS);
  std::printf("slowest cache hit: %.2f ms, ratio to the %.0f ms target %.3f\n", worst_hit, HIT_TARGET_MS,
              worst_hit / HIT_TARGET_MS);
  return 0;
}
