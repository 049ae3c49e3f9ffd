#include "editor_model/backup_writer.h"

#include "editor_model/heap_trim.h"

#include "engine/core/file_util.h"
#include "engine/core/json.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

QVariantList BackupWorld::block_entries() const {
  if (records.empty()) return entries;
  QVariantList out;
  out.reserve(qsizetype(records.size()));
  for (const BlockRecord& r : records) out.append(r.to_entry());
  return out;
}

BackupWriter::BackupWriter() { _pool.setMaxThreadCount(1); }

BackupWriter::~BackupWriter() { wait(); }

QByteArray BackupWriter::encode(const Job& job) {
  const QVariantMap doc{
      {QStringLiteral("meta"), QVariantMap{{QStringLiteral("name"), QStringLiteral("undo_backup (%1)").arg(job.label)}}},
      {QStringLiteral("project_path"), job.project_path},
      {QStringLiteral("blocks"), job.world.block_entries()},
      {QStringLiteral("entities"), job.world.entities},
      {QStringLiteral("scripts"), job.world.scripts},
  };
  return engine::Json::write(doc, engine::Json::Indent::TwoSpaces);
}

void BackupWriter::write(Job job) {
  QMutexLocker lock(&_mutex);
  _next = std::move(job);
  if (_running) return;
  _running = true;
  _pool.start([this] { _run(); });
}

void BackupWriter::_run() {
  QMutexLocker lock(&_mutex);
  // A job handed in while the heap is given back finds this run still going:
  // it is written before the run ends.
  do {
    while (_next) {
      Job job = std::move(*_next);
      _next.reset();
      const quint64 generation = _generation;
      lock.unlock();
      const QByteArray bytes = encode(job);
      lock.relock();
      // A discard while encoding: the world was saved, this backup is stale.
      if (generation != _generation) continue;
      // Both files are replaced whole, so a kill at any moment leaves each
      // either as it was or complete.
      if (QFileInfo::exists(job.path)) {
        if (const std::optional<QByteArray> old = engine::read_file(job.path)) engine::write_file_atomic(job.prev_path, *old);
      }
      if (engine::write_file_atomic(job.path, bytes)) ++_written;
    }
    // The jobs' records and text are gone by now.
    lock.unlock();
    give_back_free_heap();
    lock.relock();
  } while (_next);
  _running = false;
  _idle.wakeAll();
}

void BackupWriter::discard(const QString& path) {
  QMutexLocker lock(&_mutex);
  ++_generation;
  _next.reset();
  QFile::remove(path);
}

void BackupWriter::wait() {
  QMutexLocker lock(&_mutex);
  while (_running) _idle.wait(&_mutex);
}

bool BackupWriter::busy() const {
  QMutexLocker lock(&_mutex);
  return _running;
}

int BackupWriter::written() const {
  QMutexLocker lock(&_mutex);
  return _written;
}
