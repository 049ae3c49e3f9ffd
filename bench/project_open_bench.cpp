// Opens a generated 50,000-block project into the Studio's world model, and
// recovers the world from a crash backup of it, each two ways in the same
// run, taking turns: through one dictionary per block (a store with no world
// model behind it parses the file whole; the world is built from its
// entries) and with the blocks read straight into records.
// Prints the milliseconds until the world stands and the heap the read file
// holds before it is built, as the records' ratio to the dictionaries'
// (target: at most 1.0).

#include "support/project_blocks.h"
#include "support/world_model_world.h"
#include "editor_model/backup_reader.h"
#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "engine/core/console.h"
#include "engine/core/file_util.h"
#include "engine/core/json.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>

namespace {

constexpr int BLOCKS = 50000;
constexpr int ROUNDS = 5;

// The generated project's blocks, with the keys a Studio save also writes.
QVariantList make_blocks(int n) {
  QVariantList list = make_project_blocks(n);
  for (int i = 0; i < n; ++i) {
    QVariantMap b = list[i].toMap();
    b.insert("Material", i % 3 ? "Plastic" : "Wood");
    b.insert("CanCollide", true);
    b.insert("_meta", QVariantMap());
    list[i] = b;
  }
  return list;
}

qint64 heap_in_use() { return qint64(mallinfo2().uordblks); }

struct Figure {
  double ms = 1e18;
  double read_ms = 1e18;
  qint64 held = 0;
};

// One round into f: its best times, and the heap the read form holds.
void measure(Figure& f, WorldModelWorld& w, const std::function<void()>& read, const std::function<void()>& build) {
  {
    w.gm->load_blocks_from_data({{QStringLiteral("blocks"), QVariantList()}});
    for (int i = 0; i < 3; ++i) w.tree.step(1.0 / 60.0);
    malloc_trim(0);
    const qint64 before = heap_in_use();
    QElapsedTimer t;
    t.start();
    read();
    f.read_ms = std::min(f.read_ms, double(t.nsecsElapsed()) / 1e6);
    f.held = heap_in_use() - before;
    build();
    f.ms = std::min(f.ms, double(t.nsecsElapsed()) / 1e6);
    if (w.gm->block_count() != BLOCKS) std::printf("WRONG: %d blocks built\n", w.gm->block_count());
  }
}

void report(const char* what, const Figure& maps, const Figure& records) {
  std::printf("%s, %d blocks:\n", what, BLOCKS);
  std::printf("  until the world stands: dictionaries %8.1f ms, records %8.1f ms, ratio %.2f (target 1.00)\n", maps.ms,
              records.ms, records.ms / maps.ms);
  std::printf("  of which the file read:  dictionaries %8.1f ms, records %8.1f ms\n", maps.read_ms, records.read_ms);
  std::printf("  heap the read file holds: dictionaries %6.1f MB, records %6.1f MB, ratio %.2f (target 1.00)\n",
              double(maps.held) / 1e6, double(records.held) / 1e6, double(records.held) / double(maps.held));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  engine::Console::set_echo(false);
  WorldModelWorld w;
  const QString file = w.home.dir.path() + QStringLiteral("/open.zvproj");
  const QString backup = w.home.dir.path() + QStringLiteral("/undo_backup.json");
  {
    ProjectManager writer;
    writer.update_blocks(make_blocks(BLOCKS));
    writer.update_entities({});
    if (!writer.save_project_as(file)) return 1;
    const QVariantMap doc{{"meta", QVariantMap{{"name", "undo_backup (edit)"}}},
                          {"project_path", file},
                          {"blocks", writer.get_blocks()},
                          {"entities", QVariantList()},
                          {"scripts", QVariantList()}};
    if (!engine::write_file_atomic(backup, engine::Json::write(doc, engine::Json::Indent::TwoSpaces))) return 1;
  }

  // The two ways take turns, so that the machine's load falls on both alike.
  // A store with no world model behind it reads dictionaries, as every open did.
  auto* plain = new ProjectManager();
  w.hub_node->add_child(plain);
  Figure open_maps, open_records;
  for (int r = 0; r < ROUNDS; ++r) {
    measure(
        open_maps, w, [&] { plain->load_project(file); },
        [&] {
          w.gm->load_blocks_from_data(plain->current_project_data);
          plain->current_project_data.clear();
        });
    measure(
        open_records, w, [&] { w.pm->load_project(file); },
        [&] { w.gm->load_blocks_from_data(w.pm->current_project_data); });
  }
  report("project open", open_maps, open_records);

  QVariantMap parsed;
  std::optional<BackupFile> typed;
  Figure backup_maps, backup_records;
  for (int r = 0; r < ROUNDS; ++r) {
    measure(
        backup_maps, w, [&] { parsed = engine::Json::parse_or_null(*engine::read_file(backup)).toMap(); },
        [&] {
          w.gm->restore_world_snapshot(parsed);
          parsed.clear();
        });
    measure(
        backup_records, w, [&] { typed = BackupFile::parse(*engine::read_file(backup)); },
        [&] {
          w.gm->restore_world(std::move(typed->world));
          typed.reset();
        });
  }
  report("crash backup recovery", backup_maps, backup_records);
  return 0;
}
