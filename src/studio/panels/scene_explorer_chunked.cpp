// The rebuild spread over frames: rows appear level by level, at most
// TREE_CHUNK queue entries a frame, so a large world keeps the Studio responsive.

#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/core/work_progress.h"
#include "studio/panels/scene_explorer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <deque>
#include <utility>

using engine::print;

struct SceneExplorer::Job {
  Entry entry;
  QTreeWidgetItem* parent;
};

engine::Task<> SceneExplorer::_rebuild_tree_chunked(std::function<void()> on_done) {
  QElapsedTimer total;
  total.start();
  _cancel_rename();
  _updating = true;
  _tree_chunking = true;
  int frames = 0;
  engine::SceneTree* tree = engine::SceneTree::instance();
  {
    QuietSelection quiet(this);
    _collect_fold_state();
    _take_rows_out();
  }
  const QSet<QString> folded = _collapsed_persist;
  const int generation = _generation;
  // A large world lists for seconds: the 3D view says how far it is.
  const int listed = int(entities.size() + blocks.size() + scripts.size());
  engine::ProgressScope shown(tree && listed > PROGRESS_FROM ? &tree->progress() : nullptr,
                              QStringLiteral("Listing the world's objects"), listed);
  _start_world_row();
  addTopLevelItem(_world_row);
  // World stands open with its Lighting row from the first frame on; the
  // rest fills in below it, so no lone folded World row shows meanwhile.
  _lighting_row = _make_lighting_row();
  _world_row->setExpanded(true);
  // Its own index and lists: requests stored while this runs do not move them.
  auto index = std::make_shared<ExplorerIndex>();
  _index = index;
  const QVariantList in_entities = _listing_entities = entities;
  const QVariantList in_scripts = _listing_scripts = scripts;
  const BlockList in_blocks = _listing_blocks = blocks;
  while (!index->read_some(in_entities, in_scripts, in_blocks, READ_SLICE)) {
    ++frames;
    if (tree) co_await tree->next_frame(this);
    if (generation != _generation) co_return;
  }
  const ExplorerIndex& ix = *index;
  _placed_blocks = QVector<bool>(ix.blocks.size(), false);

  std::deque<Job> queue;
  qsizetype jobs = 0;
  std::vector<Entry> children;
  auto push_children = [&](QTreeWidgetItem* row) {
    _children_of(ix, row, children);
    for (const Entry& c : children) queue.push_back({c, row});
    jobs += qsizetype(children.size());
  };
  push_children(_world_row);

  while (!queue.empty()) {
    {
      QuietSelection quiet(this);
      for (int n = 0; n < TREE_CHUNK && !queue.empty(); ++n) {
        const Job job = queue.front();
        queue.pop_front();
        if (QTreeWidgetItem* row = _place(ix, job.entry, job.parent)) push_children(row);
      }
      _reselect_rows();
    }
    shown.advance(int(_rows.size()));
    ++frames;
    if (tree) co_await tree->next_frame(this);
    // Rows cleared meanwhile (a rebuild after the flags were reset): the
    // parents queued here are gone.
    if (generation != _generation) co_return;
  }

  QElapsedTimer post;
  post.start();
  {
    QuietSelection quiet(this);
    _apply_fold_state(folded);
    if (!search_query.isEmpty()) _apply_search_filter();
  }
  _updating = false;
  _tree_chunking = false;
  print(QStringLiteral("[PERF] SceneExplorer._rebuild_tree_chunked: jobs=%1 frames=%2 post_ms=%3 total_ms=%4")
            .arg(jobs)
            .arg(frames)
            .arg(QString::number(post.nsecsElapsed() / 1e6, 'f', 1))
            .arg(QString::number(total.nsecsElapsed() / 1e6, 'f', 1)));
  _listing_entities.clear();
  _listing_scripts.clear();
  _listing_blocks.clear();
  std::vector<std::function<void()>> waiting = std::exchange(_after_relist, {});
  if (on_done) waiting.insert(waiting.begin(), std::move(on_done));
  if (std::exchange(_relist_again, false)) {
    // The lists changed while this one ran: what waits for it waits for the next.
    _rebuild_tree_chunked([waiting = std::move(waiting)] {
      for (const auto& done : waiting) done();
    });
    co_return;
  }
  for (const auto& done : waiting) done();
}
