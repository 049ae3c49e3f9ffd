#pragma once

#include "editor_model/project_manager.h"

#include <QPointer>
#include <QVariantList>
#include <functional>

// The world model's hand-over to the project document: revisions raised by
// every change notification, entity and script copies handed over at once,
// bulk sync that holds every notification to its last end, and the save with
// its guards against an empty world. The blocks are never copied ahead: the
// document takes their file entries from the records when it writes them,
// and a block change (once a frame however many came) only drops blocks
// handed to it before.
class ProjectSync {
public:
  struct Sources {
    // Every block's record, cleaned for the document.
    std::function<QVariantList()> blocks;
    std::function<QVariantList()> entities;
    std::function<QVariantList()> scripts;
    // Runs a function at the end of the current frame.
    std::function<void(std::function<void()>)> at_frame_end;
  };

  explicit ProjectSync(Sources sources) : _sources(std::move(sources)) {}
  ~ProjectSync();
  ProjectSync(const ProjectSync&) = delete;
  ProjectSync& operator=(const ProjectSync&) = delete;

  void set_store(ProjectManager* store);
  ProjectManager* store() const { return _store; }

  void blocks_changed();
  // Blocks were loaded (from the document or elsewhere): the document drops
  // its own copy at the end of the frame. No change is counted.
  void blocks_loaded();
  // The blocks of the file the store just opened, as records, while the
  // document is that file's; else null.
  const LoadedBlocks* loaded_blocks(const QVariantMap& document) const {
    return _store ? _store->loaded_blocks(this, document) : nullptr;
  }
  void flush_blocks();
  void entities_changed();
  void scripts_changed();
  // A block change that waits for the next notification or save.
  void count_block_change() { ++_blocks_revision; }

  void begin_bulk() { ++_bulk_depth; }
  // Lowers the depth; true when it is 0 afterwards (also after an unmatched call).
  bool end_bulk();
  bool in_bulk() const { return _bulk_depth > 0; }

  qint64 blocks_revision() const { return _blocks_revision; }
  qint64 entities_revision() const { return _entities_revision; }
  qint64 scripts_revision() const { return _scripts_revision; }

  // Hands the store the whole world and saves the project file; false when
  // there is no store or no file, or when an empty world would overwrite blocks.
  bool save(int blocks_in_scene);

private:
  Sources _sources;
  QPointer<ProjectManager> _store;
  qint64 _blocks_revision = 0;
  qint64 _entities_revision = 0;
  qint64 _scripts_revision = 0;
  int _bulk_depth = 0;
  bool _block_drop_queued = false;
  bool _block_change_queued = false;
  bool _block_drop_scheduled = false;
  void _schedule_drop();
};
