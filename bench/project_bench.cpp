// Saves and loads a generated 20,000-block project through the project store,
// and captures and restores undo steps of a 2,000-block world; prints the
// milliseconds of each and the ratio to a baseline measured in the same run
// (plain JSON writing/reading of the document, the world model's snapshots).

#include "support/project_blocks.h"
#include "support/world_model_world.h"
#include "editor_model/editor_undo_manager.h"
#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "editor_model/undo_history.h"
#include "engine/core/console.h"
#include "engine/core/json.h"

#include <QApplication>
#include "engine/core/scene_tree.h"
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

QVariantList make_blocks(int n) { return make_project_blocks(n); }

double best_ms(int runs, const std::function<void()>& fn) {
  double best = 1e18;
  for (int r = 0; r < runs; ++r) {
    QElapsedTimer t;
    t.start();
    fn();
    best = std::min(best, double(t.nsecsElapsed()) / 1e6);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  engine::Console::set_echo(false);
  QTemporaryDir dir;
  const QString file = dir.path() + QStringLiteral("/bench.zvproj");
  const QString raw_file = dir.path() + QStringLiteral("/raw.json");

  ProjectManager pm;
  pm.update_blocks(make_blocks(20000));
  pm.update_entities({});
  if (!pm.save_project_as(file)) return 1;
  const QVariantMap doc = pm.current_project_data;

  const double save_ms = best_ms(5, [&] { pm.save_project(); });
  const double raw_save_ms = best_ms(5, [&] {
    QFile f(raw_file);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(engine::Json::write(doc, engine::Json::Indent::Tab));
  });
  const double load_ms = best_ms(5, [&] { pm.load_project(file); });
  const double raw_load_ms = best_ms(5, [&] {
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    volatile bool ok = engine::Json::parse(f.readAll()).ok;
    (void)ok;
  });
  std::printf("save 20000 blocks: %.2f ms (plain JSON write %.2f ms, ratio %.2f)\n", save_ms, raw_save_ms,
              save_ms / raw_save_ms);
  std::printf("load 20000 blocks: %.2f ms (plain JSON read %.2f ms, ratio %.2f)\n", load_ms, raw_load_ms,
              load_ms / raw_load_ms);

  // Undo at 2,000 blocks on the real world model: one edit step (a snapshot
  // before and after the change) and one undo plus redo (restores reconcile the
  // block nodes).
  BareWorldModel w;
  engine::SceneTree& tree = w.tree;
  GameMain* gm = w.gm;
  for (int i = 0; i < 2000; ++i) gm->add_block(QStringLiteral("Cube"), engine::vec3(float(i % 50), 0.0f, float(i / 50)));
  tree.step(1.0 / 60.0);
  EditorUndoManager::Shell shell;
  EditorUndoManager::bind_world_model(shell, gm);
  shell.hub_block_count = [gm] { return gm->block_count(); };
  EditorUndoManager manager(nullptr, shell);
  manager.now_msec = [] { return qint64(0); };  // no crash backup inside the timing
  manager._last_backup_msec = 0;

  engine::MeshNode* first = gm->get_blocks()[0];
  int step = 0;
  const double capture_ms = best_ms(10, [&] {
    manager.push_undo(QStringLiteral("move"));
    gm->update_block_property(first, QStringLiteral("x"), double(++step));
    manager.finish_undo();
  });
  const double snapshot_ms = best_ms(10, [&] { (void)gm->get_world_snapshot(); });
  const double restore_ms = best_ms(5, [&] {
                              manager.undo_last();
                              tree.step(1.0 / 60.0);
                              manager.redo_last();
                              tree.step(1.0 / 60.0);
                            }) / 2.0;
  std::printf("undo step capture at 2000 blocks: %.2f ms (two world snapshots %.2f ms, ratio %.2f); "
              "undo restore: %.2f ms\n",
              capture_ms, 2.0 * snapshot_ms, capture_ms / (2.0 * snapshot_ms), restore_ms);
  std::printf("history: %s\n", qPrintable(UndoHistory::debug_info()));
  return 0;
}
