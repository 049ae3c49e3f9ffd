#pragma once

#include "editor_model/backup_world.h"

#include <QMutex>
#include <QString>
#include <QThreadPool>
#include <QWaitCondition>
#include <optional>

// Encodes and writes crash backups on a worker thread, so a big world costs
// the frame only the taking of its records. A newer backup supersedes one
// not yet started; the file is replaced atomically, the one it replaces kept
// as the previous backup.
class BackupWriter {
public:
  struct Job {
    QString path;
    QString prev_path;
    QString label;
    QString project_path;
    BackupWorld world;
  };

  BackupWriter();
  ~BackupWriter();

  void write(Job job);
  // Drops a backup not yet written and removes the file: once this returns
  // no write of an earlier job lands.
  void discard(const QString& path);
  // Blocks until every job handed in is written (or dropped).
  void wait();
  bool busy() const;
  // How many jobs reached the disk; tests and the shell's idle check.
  int written() const;

  // The bytes of a backup file.
  static QByteArray encode(const Job& job);

private:
  void _run();
  mutable QMutex _mutex;
  QWaitCondition _idle;
  std::optional<Job> _next;
  bool _running = false;
  quint64 _generation = 0;
  int _written = 0;
  QThreadPool _pool;
};
