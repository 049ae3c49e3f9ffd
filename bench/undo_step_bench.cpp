// One undo step of the Studio at two world sizes: a block deleted inside an
// undo step (as the Delete key takes one), then undone, and a block dragged
// (its node moves, its record follows at the release), then undone. The
// step's cost should follow what it changed, not the world: the ratio of the
// large world's figures to the small one's is printed against the target.
// A crash backup of the world is timed on the main thread against a frame,
// and what the project document does with the world after such an undo.

#include "support/private_home.h"
#include "support/resident_memory.h"
#include "support/world_model_world.h"
#include "editor_model/editor_undo_manager.h"
#include "editor_model/undo_history.h"
#include "engine/core/console.h"
#include "engine/scene/mesh_node.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

namespace {

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

struct Cost {
  double step = 0.0;  // open the step, delete one block, close it
  double undo = 0.0;  // restore the world from before it
  double move = 0.0;  // open the step, drag one block, close it
  double move_undo = 0.0;
  double held_mb = 0.0;  // memory the full history of such steps holds
  double backup_main = 0.0;   // a crash backup's cost to the frame
  double backup_whole = 0.0;  // the same backup until its file is on disk
};

constexpr int ROUNDS = 15;

// Best of a few rounds, each on a world of n blocks.
Cost measure(int n) {
  BareWorldModel w;
  for (int i = 0; i < n; ++i) w.gm->add_block(QStringLiteral("Cube"), engine::vec3(float(i % 250), 0.0f, float(i / 250)));
  w.tree.step(1.0 / 60.0);
  EditorUndoManager::Shell shell;
  EditorUndoManager::bind_world_model(shell, w.gm);
  EditorUndoManager manager(nullptr, shell);
  manager.now_msec = [] { return qint64(0); };  // the crash backup is written once, before the rounds
  manager.dump_world_backup(QStringLiteral("bench"));
  Cost best{1e18, 1e18, 1e18, 1e18, 0.0, 1e18, 1e18};
  manager.wait_for_backup();
  manager.backup_interval_ms = 0;
  for (int round = 0; round < 3; ++round) {
    QElapsedTimer t;
    t.start();
    manager.dump_world_backup(QStringLiteral("bench"));
    best.backup_main = std::min(best.backup_main, ms(t));
    manager.wait_for_backup();
    best.backup_whole = std::min(best.backup_whole, ms(t));
  }
  // The steps below are timed on their own: no backup falls due while they run.
  manager.backup_interval_ms = EditorUndoManager::BACKUP_MIN_INTERVAL_MS;
  for (int round = 0; round < ROUNDS; ++round) {
    UndoHistory::clear();
    const QString id = w.gm->get_blocks().value(n / 2)->get_meta(QStringLiteral("id")).toString();
    QElapsedTimer t;
    t.start();
    manager.push_undo(QStringLiteral("delete"));
    w.gm->remove_block_by_id(id);
    manager.finish_undo();
    best.step = std::min(best.step, ms(t));
    t.restart();
    manager.undo_last();
    best.undo = std::min(best.undo, ms(t));
    w.tree.step(1.0 / 60.0);

    engine::MeshNode* b = w.gm->get_block_by_id(id);
    t.restart();
    manager.push_undo(QStringLiteral("move"));
    b->set_position(b->position() + engine::vec3(0.0f, 1.0f, 0.0f));
    w.gm->save_block_to_json(b);
    manager.finish_undo();
    best.move = std::min(best.move, ms(t));
    t.restart();
    manager.undo_last();
    best.move_undo = std::min(best.move_undo, ms(t));
    w.tree.step(1.0 / 60.0);
  }
  // As many one-block steps as the history keeps at this size.
  UndoHistory::clear();
  const qint64 rss = resident_bytes();
  for (int i = 0; i < UndoHistory::MAX_DEPTH; ++i) {
    manager.push_undo(QStringLiteral("delete"));
    w.gm->remove_block_by_id(w.gm->get_blocks().value(i)->get_meta(QStringLiteral("id")).toString());
    manager.finish_undo();
  }
  best.held_mb = double(resident_bytes() - rss) / (1024.0 * 1024.0);
  UndoHistory::clear();
  return best;
}

// What the project document does with the world after an undo of a one-block
// delete (at the frame's end, as the world model hands it over): best of the
// rounds, in milliseconds.
double document_after_undo(int n) {
  WorldModelWorld w;
  w.pm->create_new_project(QStringLiteral("undo%1").arg(n), w.home.dir.path());
  for (int i = 0; i < n; ++i) w.gm->add_block(QStringLiteral("Cube"), engine::vec3(float(i % 250), 0.0f, float(i / 250)));
  w.tree.step(1.0 / 60.0);
  EditorUndoManager::Shell shell;
  EditorUndoManager::bind_world_model(shell, w.gm);
  EditorUndoManager manager(nullptr, shell);
  manager.backup_interval_ms = EditorUndoManager::BACKUP_MIN_INTERVAL_MS;
  double best = 1e18;
  for (int round = 0; round < ROUNDS; ++round) {
    UndoHistory::clear();
    const QString id = w.gm->get_blocks().value(n / 2)->get_meta(QStringLiteral("id")).toString();
    manager.push_undo(QStringLiteral("delete"));
    w.gm->remove_block_by_id(id);
    manager.finish_undo();
    w.tree.step(1.0 / 60.0);
    manager.undo_last();
    QElapsedTimer t;
    t.start();
    w.gm->_flush_blocks_to_project();
    best = std::min(best, ms(t));
    w.tree.step(1.0 / 60.0);
    if (w.pm->get_blocks().size() != n) std::printf("WRONG: the document has %d blocks\n", int(w.pm->get_blocks().size()));
  }
  UndoHistory::clear();
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  PrivateHome home;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication app(argc, argv);
  engine::Console::set_echo(false);
  constexpr int SMALL = 500, LARGE = 50000;
  const Cost small = measure(SMALL);
  const Cost large = measure(LARGE);
  auto row = [](int n, double step, double undo) {
    std::printf("  %6d blocks: step %9.4f ms   undo %9.4f ms\n", n, step, undo);
  };
  std::printf("one delete as an undo step, then undone (best of %d)\n", ROUNDS);
  row(SMALL, small.step, small.undo);
  row(LARGE, large.step, large.undo);
  std::printf("one block dragged as an undo step, then undone (best of %d)\n", ROUNDS);
  row(SMALL, small.move, small.move_undo);
  row(LARGE, large.move, large.move_undo);
  std::printf("history of %d one-block steps held: %d blocks %.1f MB, %d blocks %.1f MB\n", UndoHistory::MAX_DEPTH, SMALL,
              small.held_mb, LARGE, large.held_mb);
  std::printf("crash backup (best of 3): %d blocks main thread %.2f ms, %d blocks main thread %.2f ms\n", SMALL,
              small.backup_main, LARGE, large.backup_main);
  std::printf("  %d blocks until on disk %.1f ms (all of it on the main thread before it moved to a worker)\n", LARGE,
              large.backup_whole);
  std::printf("  main thread / frame target 50 ms: %.2fx (target: at most 1x)\n", large.backup_main / 50.0);
  const double doc_small = document_after_undo(SMALL), doc_large = document_after_undo(LARGE);
  std::printf("project document after the undo of a delete: %d blocks %.4f ms, %d blocks %.4f ms\n", SMALL, doc_small,
              LARGE, doc_large);
  std::printf("ratio %d/%d blocks (world %dx; target: near 1x):\n", LARGE, SMALL, LARGE / SMALL);
  std::printf("  delete: step %.1fx   undo %.1fx\n", large.step / small.step, large.undo / small.undo);
  std::printf("  drag:   step %.1fx   undo %.1fx\n", large.move / small.move, large.move_undo / small.move_undo);
  std::printf("  project document after the undo %.1fx\n", doc_large / doc_small);
  return 0;
}
