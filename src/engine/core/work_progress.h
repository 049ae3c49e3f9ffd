#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace engine {

// Long work that spans frames says here how far it is, so that a window can
// show it (a bake, a load): one entry per piece of work, keyed by whatever
// runs it. Main thread only.
class WorkProgress : public QObject {
  Q_OBJECT
public:
  struct Entry {
    const void* key = nullptr;
    QString text;
    int done = 0;
    int total = 0;
  };

  void begin(const void* key, const QString& text, int total);
  void advance(const void* key, int done);
  // Begins the entry when it is not running, else moves it on (the total may grow).
  void show(const void* key, const QString& text, int done, int total);
  void end(const void* key);
  const QList<Entry>& entries() const { return _entries; }
  // The work begun last that still runs, or null.
  const Entry* latest() const { return _entries.isEmpty() ? nullptr : &_entries.last(); }

Q_SIGNALS:
  void changed();

private:
  QList<Entry> _entries;
};

// One piece of work shown while this lives: begun when made, ended when
// gone, also when a coroutine holding it is dropped half-way.
class ProgressScope {
public:
  ProgressScope(WorkProgress* progress, const QString& text, int total) : _progress(progress) {
    if (_progress) _progress->begin(this, text, total);
  }
  ~ProgressScope() {
    if (_progress) _progress->end(this);
  }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
  void advance(int done) {
    if (_progress) _progress->advance(this, done);
  }

private:
  QPointer<WorkProgress> _progress;
};

}  // namespace engine
