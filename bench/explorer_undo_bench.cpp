// The scene explorer after an edit or an undo in a large world: 50,000
// blocks (10,000 of them in 200 models). A block is deleted through the edits
// door and the delete undone and redone; two blocks are grouped, a block is
// renamed and one added, each undone; two blocks are joined into a
// sculpture, the union undone and the sculpture separated; each time the explorer puts right the
// rows the announcement names. Times each until the explorer shows it,
// against a frame-sized target, beside the full listing over frames that
// each of them cost before.

#include "support/private_home.h"
#include "support/timing.h"
#include "support/world_model_world.h"
#include "editor_model/editor_undo_manager.h"
#include "editor_model/undo_history.h"
#include "engine/core/console.h"
#include "engine/scene/mesh_node.h"
#include "studio/edit/edits.h"
#include "studio/panels/scene_explorer.h"

#include <QApplication>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

// Wires a world model, an undo manager, the edits door and an explorer together, then times edits
// and their undos through that chain. An edit or a played undo step reaches the explorer as the
// changed signal, whose handler updates the named rows before the timed call returns. After the
// timed steps the code looks up the rows concerned and folds the result into one flag. That flag
// and the count of refused updates are printed at the end and do not affect the exit code.
constexpr int MODELS = 200;
constexpr int BLOCKS_PER_MODEL = 50;
constexpr int LOOSE = 40000;
constexpr int ROUNDS = 9;
constexpr double TARGET_MS = 50.0;

void report(const char* what, double ms, double target) {
  std::printf("%-42s %9.2f ms  target %6.1f ms  ratio %.3f (under 1 meets it)\n", what, ms, target, ms / target);
}

// Copies the scripts into the list type the explorer takes. It runs for each update, so its cost
// is part of the timed steps.
QVariantList script_list(GameMain* gm) {
  QVariantList out;
  for (const QVariantMap& s : gm->get_scripts()) out << s;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  PrivateHome home;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  engine::Console::set_echo(false);
  BareWorldModel w;
  {
    // The load data lives in its own scope, so these lists are gone before anything is timed.
    QVariantList blocks, entities;
    for (int m = 0; m < MODELS; ++m) {
      const QString model = QStringLiteral("m%1").arg(m);
      entities << QVariantMap{{"Id", model}, {"Type", "Model"}, {"Name", QStringLiteral("Model %1").arg(m)}};
      for (int b = 0; b < BLOCKS_PER_MODEL; ++b) {
        blocks << QVariantMap{{"Id", QStringLiteral("b%1_%2").arg(m).arg(b)}, {"Type", "Cube"}, {"ParentId", model},
                              {"X", double(b)}, {"Z", double(m)}};
      }
    }
    // Loose blocks lie at z = -1 and below, clear of the models at z = 0 to 199: i = 250 gives x =
    // 0, z = -2.
    for (int i = 0; i < LOOSE; ++i) {
      blocks << QVariantMap{{"Id", QStringLiteral("loose%1").arg(i)}, {"Type", i % 3 ? "Cube" : "Sphere"},
                            {"X", double(i % 250)}, {"Z", double(-1 - i / 250)}};
    }
    w.gm->load_blocks_from_data({{"blocks", blocks}, {"entities", entities}});
  }
  w.tree.step(1.0 / 60.0);
  const int total = w.gm->block_count();

  EditorUndoManager::Shell shell;
  EditorUndoManager::bind_world_model(shell, w.gm);
  shell.hub_block_count = [&] { return w.gm->block_count(); };
  shell.ensure_connector = [] { return true; };
  // The manager needs a callback into the edits and the edits need the manager, so the callback
  // goes through this pointer. It is null until the edits exist, so nothing may be undone or
  // redone before it is set.
  Edits* door = nullptr;
  shell.world_played = [&](const WorldEditIds& ids) { door->announce_played(ids); };
  EditorUndoManager manager(nullptr, shell);
  // A clock that stands still, so by its reading the backup interval below never runs out.
  manager.now_msec = [] { return qint64(0); };
  manager.backup_interval_ms = 1000000000;  // no crash backup inside a timed step
  Edits edits([&] { return w.gm; }, Edits::Undo::of(&manager));
  door = &edits;

  SceneExplorer explorer;
  explorer.resize(320, 600);
  explorer.show();
  int refused = 0;
  // The lambda is connected directly and so runs inside the emit, which puts the explorer's work
  // in the time of the edit. A refused update is only counted; no full listing follows it, so the
  // row checks see what the named update alone achieved.
  QObject::connect(&edits, &Edits::changed, [&](const EditChange& c) {
    if (!explorer.update_named(w.gm->get_entities(), script_list(w.gm), w.gm->blocks, c.added + c.removed + c.changed)) {
      ++refused;
    }
  });

  // The full listing over frames, as every undo ran it before.
  bool listed = false;
  int frames = 0;
  const double full_ms = time_ms([&] {
    explorer.update_all_chunked(w.gm->get_entities(), script_list(w.gm), w.gm->blocks, [&] { listed = true; });
    // Waits for the old rows to be freed as well as for the new ones to be listed, so the figure
    // covers the whole job.
    while (!listed || explorer.is_freeing_rows()) {
      w.tree.step(1.0 / 60.0);
      ++frames;
    }
  });
  QApplication::processEvents();

  std::vector<double> del_ms, undo_ms, redo_ms;
  bool back = true;
  for (int round = 0; round < ROUNDS; ++round) {
    // Starts each round with an empty history, so the undo below can only take back this round's
    // delete.
    UndoHistory::clear();
    // A loose block and a model's block in turn.
    const QString id = round % 2 ? QStringLiteral("b%1_7").arg(round) : QStringLiteral("loose%1").arg(LOOSE / 2 + round);
    // Even rounds delete a loose block and odd ones a model's block: round 0 takes loose20000,
    // round 1 takes b1_7.
    del_ms.push_back(time_ms([&] { edits.remove_block(id); }));
    QApplication::processEvents();
    undo_ms.push_back(time_ms([&] { manager.undo_last(); }));
    // Once a check fails the flag stays false, so a single wrong row in any round shows in the
    // last line.
    back = back && explorer.row_of(id) != nullptr;
    QApplication::processEvents();
    redo_ms.push_back(time_ms([&] { manager.redo_last(); }));
    back = back && explorer.row_of(id) == nullptr;
    // Undoes the redone delete without timing it, so the block is back before the next round.
    manager.undo_last();
    w.tree.step(1.0 / 60.0);
  }

  // Group, rename and Add, each undone (a rename takes no step: it is renamed back).
  std::vector<double> group_ms, ungroup_undo_ms, rename_ms, add_ms, add_undo_ms;
  // True only when both rows exist and one is directly inside the other. An empty parent id stands
  // for the world row.
  auto row_under = [&](const QString& id, const QString& parent) {
    QTreeWidgetItem* row = explorer.row_of(id);
    QTreeWidgetItem* up = parent.isEmpty() ? explorer.world_row() : explorer.row_of(parent);
    return row && up && row->parent() == up;
  };
  for (int round = 0; round < ROUNDS; ++round) {
    UndoHistory::clear();
    // A fresh pair each round, loose100 and loose101 up to loose116 and loose117, clear of the
    // blocks used by the other loops.
    const QString a = QStringLiteral("loose%1").arg(100 + 2 * round), b = QStringLiteral("loose%1").arg(101 + 2 * round);
    QString model;
    group_ms.push_back(time_ms([&] { model = edits.group_blocks({a, b}); }));
    back = back && row_under(a, model) && row_under(b, model);
    QApplication::processEvents();
    ungroup_undo_ms.push_back(time_ms([&] { manager.undo_last(); }));
    back = back && explorer.row_of(model) == nullptr && row_under(a, QString());
    QApplication::processEvents();

    const QString named = QStringLiteral("b%1_3").arg(round);
    rename_ms.push_back(time_ms([&] { edits.rename({EditTarget::Block, named}, QStringLiteral("Renamed")); }));
    back = back && explorer.row_of(named) && explorer.row_of(named)->text(0) == QLatin1String("Renamed");
    // Goes through the same door but is not timed. The explorer follows this rename too.
    edits.rename({EditTarget::Block, named}, QStringLiteral("Brick"));
    QApplication::processEvents();

    // Cleared again, so that the undo below takes back the add and not something from the
    // grouping.
    UndoHistory::clear();
    QString added;
    add_ms.push_back(time_ms([&] { added = edits.add_block(QStringLiteral("Cube"), engine::vec3(0, 0, 5), QString()); }));
    back = back && row_under(added, QString());
    QApplication::processEvents();
    add_undo_ms.push_back(time_ms([&] { manager.undo_last(); }));
    back = back && explorer.row_of(added) == nullptr;
    w.tree.step(1.0 / 60.0);
  }

  // Sculpting: two blocks joined (the bake runs over frames), the union
  // undone, done again and the sculpture separated.
  std::vector<double> union_ms, union_undo_ms, separate_ms;
  for (int round = 0; round < ROUNDS; ++round) {
    UndoHistory::clear();
    // The pairs run from loose300 and loose301 to loose316 and loose317. A round ends with its
    // pair separated and not restored, so the next one needs blocks of its own.
    const QString a = QStringLiteral("loose%1").arg(300 + 2 * round), b = QStringLiteral("loose%1").arg(301 + 2 * round);
    bool joined = false;
    union_ms.push_back(time_ms([&] {
      // The coroutine takes what it needs as parameters because they are kept in its frame,
      // whereas captures would die with this temporary lambda at the first suspension. The ids are
      // taken by value; the edits and the flag may be references because the loop after it waits
      // for the end.
      [](Edits& e, QStringList ids, bool& done) -> engine::Task<> {
        co_await e.sculpt_union(ids);
        done = true;
      }(edits, {a, b}, joined);
      while (!joined) w.tree.step(1.0 / 60.0);
    }));
    // The sculpture keeps the first block's id, so that row stays and the second one goes.
    back = back && explorer.row_of(a) && explorer.row_of(b) == nullptr;
    QApplication::processEvents();
    union_undo_ms.push_back(time_ms([&] { manager.undo_last(); }));
    back = back && explorer.row_of(b) != nullptr;
    // Joins the pair again, untimed, so that there is a sculpture to separate.
    manager.redo_last();
    QApplication::processEvents();
    std::optional<QStringList> parts;
    separate_ms.push_back(time_ms([&] { parts = edits.sculpt_separate({a}); }));
    // The result is tested before it is read, so an empty one counts as a failure. Two parts are
    // expected, the sculpture's row must be gone and the second part must have a row.
    back = back && parts && parts->size() == 2 && explorer.row_of(a) == nullptr && explorer.row_of(parts->value(1));
    w.tree.step(1.0 / 60.0);
  }

  std::printf("scene explorer after an edit or an undo: %d blocks (%d in %d models); median of %d rounds\n", total,
              MODELS * BLOCKS_PER_MODEL, MODELS, ROUNDS);
  // Turns the frame count into seconds as a user would wait for them: 120 frames print as 2 s.
  std::printf("full listing over frames (before: every undo ran it): %.0f ms of work over %d frames (%.0f s at 60 frames a second)\n",
              full_ms, frames, frames / 60.0);
  report("delete one block, explorer updated", median(del_ms), TARGET_MS);
  report("undo of it, explorer updated", median(undo_ms), TARGET_MS);
  report("redo of it, explorer updated", median(redo_ms), TARGET_MS);
  report("group two blocks, explorer updated", median(group_ms), TARGET_MS);
  report("undo of the group, explorer updated", median(ungroup_undo_ms), TARGET_MS);
  report("rename a block, explorer updated", median(rename_ms), TARGET_MS);
  report("add a block, explorer updated", median(add_ms), TARGET_MS);
  report("undo of the add, explorer updated", median(add_undo_ms), TARGET_MS);
  report("union of two blocks, explorer updated", median(union_ms), TARGET_MS);
  report("undo of the union, explorer updated", median(union_undo_ms), TARGET_MS);
  report("separate the sculpture, explorer updated", median(separate_ms), TARGET_MS);
  std::printf("rows right after each edit, undo and redo: %s; updates refused: %d\n", back ? "yes" : "NO", refused);
  return 0;
}
