#pragma once

#include <QtGlobal>
#include <functional>

// Whether the world was edited since it was last loaded or saved. The world
// model raises a revision with every change; the mark is the revision that
// stood at the last load or save. While a load fills the world nothing counts.
class UnsavedChanges {
public:
  explicit UnsavedChanges(std::function<qint64()> revision = {}) : _revision(std::move(revision)) {}

  void set_revision(std::function<qint64()> revision) { _revision = std::move(revision); }
  // A world is being put in place (start-up, a load): its changes are no edits.
  void begin_load() { _loading = true; }
  // The world as it stands is the one on disk (or the one just loaded).
  void mark_clean() {
    _clean = current();
    _loading = false;
    _forced = false;
  }
  // Changed whatever the revision says (the world put back after a play
  // session still holds the edits made before it).
  void mark_changed() { _forced = true; }
  bool has_changes() const { return !_loading && (_forced || current() != _clean); }

private:
  qint64 current() const { return _revision ? _revision() : 0; }

  std::function<qint64()> _revision;
  qint64 _clean = 0;
  bool _loading = true;
  bool _forced = false;
};
