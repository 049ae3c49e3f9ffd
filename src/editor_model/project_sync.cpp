/*
 * Counts changes to blocks, entities and scripts, and passes them to the store unless a bulk
 * section is open. Entities and scripts go over at once as lists, while block changes only set
 * flags that one callback at the end of the frame acts on. The store also holds the blocks source,
 * registered with this object as its owner. save() does not wait for that callback: it hands over
 * all three lists itself before writing.
 */
#include "editor_model/project_sync.h"

#include "editor_model/project_manager.h"
#include "engine/core/console.h"
#include "engine/core/json.h"
#include "engine/core/variant_util.h"

#include <QFile>
#include <utility>

using engine::print;

namespace {

const QString K_BLOCKS = QStringLiteral("blocks");

int block_count_of(const QVariantMap& document) {
  auto it = document.constFind(K_BLOCKS);
  return (it != document.constEnd() && engine::is_list(*it)) ? int(it->toList().size()) : 0;
}

}  // namespace

ProjectSync::~ProjectSync() {
  // _store is a QPointer, so it reads null here if the store was destroyed first.
  if (_store) _store->clear_blocks_source(this);
}

void ProjectSync::set_store(ProjectManager* store) {
  if (_store == store) return;
  if (_store) _store->clear_blocks_source(this);
  _store = store;
  if (_store) _store->set_blocks_source(this, _sources.blocks);
}

void ProjectSync::blocks_changed() {
  ++_blocks_revision;
  // The revision has already risen, but nothing is queued during a bulk section, so the store
  // learns of the change only from a notification or save after it.
  if (_bulk_depth > 0 || !_store) return;
  _block_change_queued = true;
  _schedule_drop();
}

void ProjectSync::blocks_loaded() {
  if (_store) _schedule_drop();
}

void ProjectSync::_schedule_drop() {
  _block_drop_queued = true;
  // Ten changes in one frame give one callback; the flags carry the rest.
  if (_block_drop_scheduled) return;
  _block_drop_scheduled = true;
  _sources.at_frame_end([this] { flush_blocks(); });
}

void ProjectSync::flush_blocks() {
  // Cleared first, so that a change raised during the flush can schedule a callback of its own.
  _block_drop_scheduled = false;
  // After a direct call, the callback still pending from before finds nothing queued and ends
  // here.
  if (!_block_drop_queued) return;
  _block_drop_queued = false;
  const bool changed = std::exchange(_block_change_queued, false);
  if (!_store) return;
  // A change makes the document, as handing it the blocks always did.
  if (changed) _store->update_blocks(QVariantList());
  _store->drop_handed_blocks();
}

void ProjectSync::entities_changed() {
  ++_entities_revision;
  if (_bulk_depth > 0 || !_store) return;
  _store->update_entities(_sources.entities());
}

void ProjectSync::scripts_changed() {
  ++_scripts_revision;
  if (_bulk_depth > 0 || !_store) return;
  _store->update_scripts(_sources.scripts());
}

bool ProjectSync::end_bulk() {
  if (_bulk_depth > 0) --_bulk_depth;
  return _bulk_depth == 0;
}

bool ProjectSync::save(int blocks_in_scene) {
  if (!_store) {
    print(QStringLiteral("⚠️ No ProjectManager - cannot save (blocks in scene: %1)").arg(blocks_in_scene));
    return false;
  }
  const QString path = _store->get_project_path();
  if (path.isEmpty()) {
    // The close path announces a save before calling here; say plainly that the
    // world was not written rather than leave that announcement standing.
    if (blocks_in_scene > 0)
      print(QStringLiteral("⚠️ Nothing saved: the world has no project file (blocks in scene: %1). "
                           "Use File -> Save As to keep it.")
                .arg(blocks_in_scene));
    return false;
  }
  const QVariantList records = _sources.blocks();
  if (records.isEmpty()) {
    const int in_doc = block_count_of(_store->current_project_data);
    if (in_doc > 0) {
      print(QStringLiteral("🛑 SAVE BLOCKED: blocks in scene = 0, but project has %1 block(s). The file was NOT "
                           "overwritten to avoid destroying the world. If an empty world is really intended, use "
                           "File -> New Project.")
                .arg(in_doc));
      return false;
    }
    // The document can be empty while the file is not: with 0 blocks in the document and 12 in the
    // file, the save stops here. A path with no file yet fails to open and passes. f closes with
    // this block, before save_project() runs.
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
      const QVariant parsed = engine::Json::parse(f.readAll()).value;
      if (engine::is_map(parsed)) {
        const int in_file = block_count_of(parsed.toMap());
        if (in_file > 0) {
          print(QStringLiteral("🛑 SAVE BLOCKED: blocks in scene = 0, but file has %1 block(s). The file was NOT "
                               "overwritten.")
                    .arg(in_file));
          return false;
        }
      }
    }
  }
  _store->update_blocks(records);
  _store->update_scripts(_sources.scripts());
  _store->update_entities(_sources.entities());
  return _store->save_project();
}
