// Tree walks of the script object model over a 10,000-instance world host.
// Prints microseconds per walk, and the ratio to the bare cost of asking the
// host for every record and child list once.

#include "zollua/objects/world_host.h"
#include "zollua/objects/zollua_api.h"
#include "zollua/zol_object.h"
#include "zollua/zol_table.h"

#include <QHash>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// An indexed host: every operation is a hash lookup, no list scans.
class IndexedHost : public WorldHost {
public:
  // Children keep the order in which they are added, and an empty parent id stands for the top
  // level. Only the type "Block" gets a meta record, so models have none.
  void add(const QString& id, const QString& name, const QString& type, const QString& parent) {
    _records.insert(id, QVariantMap{{"Id", id}, {"Name", name}, {"Type", type}, {"ParentId", parent}});
    _children[parent].append(id);
    if (type == QLatin1String("Block")) _meta.insert(id, std::make_shared<QVariantMap>(QVariantMap{{"x", 0}}));
  }
  // QHash::value gives an empty map for an id that was never added, so the optional returned here
  // always holds a value.
  std::optional<QVariantMap> zollua_get_instance(const QString& id) override { return _records.value(id); }
  std::optional<QStringList> zollua_get_children(const QString& id) override { return _children.value(id); }
  std::shared_ptr<ZolRecord> zollua_get_block_meta(const QString& id) override {
    const std::shared_ptr<QVariantMap> m = _meta.value(id);
    return m ? ZolMapRecord::of(m) : nullptr;
  }

  QHash<QString, QVariantMap> _records;
  QHash<QString, QStringList> _children;
  QHash<QString, std::shared_ptr<QVariantMap>> _meta;
};

// Gives the mean over all runs, not the best one: 40,000 us for 20 runs comes out as 2,000. reps
// must be above zero.
template <class F>
double micros(F&& f, int reps) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) f();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(t1 - t0).count() / reps;
}

}  // namespace

int main() {
  IndexedHost host;
  // 100 models at the top level, each with 99 blocks: 10,000 instances.
  int count = 0;
  for (int m = 0; m < 100; ++m) {
    const QString mid = QStringLiteral("m%1").arg(m);
    host.add(mid, QStringLiteral("Model%1").arg(m), QStringLiteral("Model"), QString());
    ++count;
    for (int b = 0; b < 99; ++b) {
      host.add(QStringLiteral("b%1_%2").arg(m).arg(b), QStringLiteral("Part%1_%2").arg(m).arg(b),
               QStringLiteral("Block"), mid);
      ++count;
    }
  }
  // root is a plain pointer taken from world, so world has to stay in scope for as long as the
  // walks run. It is also passed as the first argument of each call.
  ZolValue world = ZolLuaAPI::create_world_target(&host);
  ZolObject* root = world.object();
  const int reps = 20;

  const double bare = micros(
      [&] {
        size_t n = 0;
        for (const QString& top : *host.zollua_get_children(QString())) {
          n += host.zollua_get_instance(top)->size();
          for (const QString& c : *host.zollua_get_children(top)) n += host.zollua_get_instance(c)->size();
        }
        // Reading the sum gives the lookups a visible use, so that the optimiser cannot drop them.
        if (n == 0) std::puts("");
      },
      reps);

  // Each run overwrites this with the size of the table it got; it is printed next to count so
  // that a walk that skips instances shows up.
  int64_t listed = 0;
  const double descendants = micros(
      [&] {
        ZolValue t = root->zol_call_method(QStringLiteral("GetDescendants"), {world});
        listed = t.table()->size();
      },
      reps);
  // Part99_98 is the last block added under the last model, so a walk in child order passes
  // everything else before it matches.
  const double find_last = micros(
      [&] { root->zol_call_method(QStringLiteral("FindFirstChild"), {world, ZolValue::text("Part99_98"), ZolValue::boolean(true)}); },
      reps);
  // Every name made above begins with "Model" or "Part", so this one matches nothing and the
  // search cannot stop early.
  const double find_missing = micros(
      [&] { root->zol_call_method(QStringLiteral("FindFirstChild"), {world, ZolValue::text("Nope"), ZolValue::boolean(true)}); },
      reps);

  std::printf("instances: %d (listed %lld)\n", count, static_cast<long long>(listed));
  std::printf("host records and lists once: %.0f us\n", bare);
  std::printf("GetDescendants: %.0f us (%.1fx)\n", descendants, descendants / bare);
  std::printf("FindFirstChild recursive, last instance: %.0f us (%.1fx)\n", find_last, find_last / bare);
  std::printf("FindFirstChild recursive, no match: %.0f us (%.1fx)\n", find_missing, find_missing / bare);
  return 0;
}
