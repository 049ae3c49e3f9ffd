#pragma once

#include <QList>
#include <QObject>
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
  void end(const void* key);
  const QList<Entry>& entries() const { return _entries; }
  // The work begun last that still runs, or null.
  const Entry* latest() const { return _entries.isEmpty() ? nullptr : &_entries.last(); }

Q_SIGNALS:
  void changed();

private:
  QList<Entry> _entries;
};

}  // namespace engine
