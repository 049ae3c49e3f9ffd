/*
 * Keeps the running entries, at most one per key, and emits changed after each real change.
 */
#include "engine/core/work_progress.h"

namespace engine {

void WorkProgress::begin(const void* key, const QString& text, int total) {
  // Restarting a key moves its entry to the end, where latest() looks, and signals twice.
  end(key);
  _entries.append(Entry{key, text, 0, total});
  Q_EMIT changed();
}

void WorkProgress::advance(const void* key, int done) {
  for (Entry& e : _entries) {
    if (e.key != key || e.done == done) continue;
    e.done = done;
    Q_EMIT changed();
    // Leaves the loop at once, since a slot may have altered the list.
    return;
  }
}

void WorkProgress::show(const void* key, const QString& text, int done, int total) {
  for (Entry& e : _entries) {
    if (e.key != key) continue;
    if (e.text == text && e.done == done && e.total == total) return;
    e.text = text;
    e.done = done;
    e.total = total;
    Q_EMIT changed();
    return;
  }
  _entries.append(Entry{key, text, done, total});
  Q_EMIT changed();
}

void WorkProgress::end(const void* key) {
  for (qsizetype i = 0; i < _entries.size(); ++i) {
    if (_entries[i].key != key) continue;
    _entries.removeAt(i);
    Q_EMIT changed();
    return;
  }
}

}  // namespace engine
