#pragma once

#include <QtGlobal>
#include <vector>

namespace engine {

// The records of one kind of node in a RenderScene. Slots are reused after
// removal; a change only queues the slot, and sync() has each queued node
// write its record once, however often it changed since.
template <class Record, class Source>
class RecordTable {
public:
  int add(Source* source, quint64 owner) {
    int slot;
    if (!_free.empty()) {
      slot = _free.back();
      _free.pop_back();
      _records[size_t(slot)] = Record();
    } else {
      slot = int(_records.size());
      _records.emplace_back();
      _sources.push_back(nullptr);
      _dirty.push_back(false);
    }
    _records[size_t(slot)].owner = owner;
    _sources[size_t(slot)] = source;
    ++_live;
    mark(slot);
    return slot;
  }

  // The slot's record is emptied; `revision` tells readers it changed.
  void remove(int slot, quint64 revision) {
    if (!valid(slot)) return;
    _records[size_t(slot)] = Record();
    _records[size_t(slot)].revision = revision;
    _sources[size_t(slot)] = nullptr;
    _dirty[size_t(slot)] = false;
    _free.push_back(slot);
    --_live;
  }

  void mark(int slot) {
    if (!valid(slot) || _dirty[size_t(slot)]) return;
    _dirty[size_t(slot)] = true;
    _queue.push_back(slot);
  }

  // write(source, record) for every queued slot still in use.
  template <class Write> void sync(Write&& write) {
    // A slot may have been freed (and even reused) after being queued.
    for (int slot : _queue) {
      if (!_sources[size_t(slot)] || !_dirty[size_t(slot)]) continue;
      _dirty[size_t(slot)] = false;
      write(*_sources[size_t(slot)], _records[size_t(slot)]);
    }
    _queue.clear();
  }

  bool valid(int slot) const { return slot >= 0 && slot < int(_records.size()) && _sources[size_t(slot)]; }
  Source* source(int slot) const { return valid(slot) ? _sources[size_t(slot)] : nullptr; }
  const Record* record(int slot) const { return valid(slot) ? &_records[size_t(slot)] : nullptr; }
  // For fields the scene itself keeps (the slot must be valid).
  Record& at(int slot) { return _records[size_t(slot)]; }
  const std::vector<Record>& records() const { return _records; }
  int live() const { return _live; }

private:
  std::vector<Record> _records;
  std::vector<Source*> _sources;
  std::vector<bool> _dirty;
  std::vector<int> _queue;
  std::vector<int> _free;
  int _live = 0;
};

}  // namespace engine
