#pragma once

#include <QtGlobal>
#include <functional>

// Whether the world was edited since it was last loaded or saved. The edits
// door tells every change of the world (note_change); the undo history's
// count of finished steps covers the edits outside the world model (the sky,
// the hour). While a load fills the world nothing counts.
class UnsavedChanges {
public:
  explicit UnsavedChanges(std::function<qint64()> steps = {}) : _steps(std::move(steps)) {}

  void set_steps(std::function<qint64()> steps) { _steps = std::move(steps); }
  // A world is being put in place (start-up, a load): its changes are no edits.
  void begin_load() { _loading = true; }
  // The world as it stands is the one on disk (or the one just loaded).
  void mark_clean() {
    _clean = steps();
    _loading = false;
    _forced = false;
    _changed = false;
  }
  // The world changed: an edit, an undo, a partner's change.
  void note_change() {
    if (!_loading) _changed = true;
  }
  // Changed whatever was told (the world put back after a play session
  // still holds the edits made before it).
  void mark_changed() { _forced = true; }
  bool has_changes() const { return !_loading && (_forced || _changed || steps() != _clean); }

private:
  qint64 steps() const { return _steps ? _steps() : 0; }

  std::function<qint64()> _steps;
  qint64 _clean = 0;
  bool _loading = true;
  bool _forced = false;
  bool _changed = false;
};
