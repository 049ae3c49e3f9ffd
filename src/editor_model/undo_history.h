#pragma once

#include <QString>
#include <QVariantMap>

class UndoJournal;
struct WorldEdit;

// The undo steps of the Studio. A step opened on a journal holds what the
// edit changed and is played back through it; a step opened with snapshots
// holds the world before the edit and after it. Process-wide state, shared by
// the shell and the viewport tools.
class UndoHistory {
public:
  static constexpr int MAX_DEPTH = 50;

  UndoHistory() = delete;

  static void set_max_depth(int depth);
  static int max_depth();
  // Drops every step and the open one; the limit stays.
  static void clear();

  static void begin(const QString& label, const QVariantMap& snapshot);
  static bool has_pending();
  static QString pending_label();
  static void end(const QVariantMap& snapshot);
  static void force_close(const QVariantMap& snapshot);

  // A step whose journal notes what changes until the step closes. Opening
  // over an open step closes that one first.
  static void begin(const QString& label, UndoJournal& journal);
  // The open step is one of a journal: it closes without a snapshot.
  static bool pending_is_recorded();
  // Closes the open step of a journal (force: a dangling one, said so).
  static void end_recorded(bool force = false);
  // The edits of the next undo or redo when they are journal steps, else null.
  static const WorldEdit* peek_undo_edit();
  static const WorldEdit* peek_redo_edit();
  // Plays the step back or again through its journal and moves the cursor;
  // false (nothing moves) when there is no such step or its journal is gone.
  static bool undo_recorded();
  static bool redo_recorded();
  // The steps of a journal that goes away stay, never to be played.
  static void forget(const UndoJournal* journal);

  static bool can_undo();
  static bool can_redo();
  // Move the cursor and give a deep copy of the snapshot to restore; empty when
  // there is nothing to undo or redo. A journal step is played through its
  // journal here, and the world as it then stands is given.
  static QVariantMap undo();
  static QVariantMap redo();
  // The snapshot undo() or redo() would give, without moving the cursor, so a
  // caller that refuses to restore it keeps the history in step with the world.
  // A journal step is played there and back for it.
  static QVariantMap peek_undo();
  static QVariantMap peek_redo();

  static void begin_restore();
  static void end_restore();
  static bool is_restoring();

  static int step_count();
  static int cursor();
  static QString debug_info();

  // Blocks, entities and scripts of a snapshot together.
  static int snapshot_size(const QVariantMap& snapshot);
  static int block_count(const QVariantMap& snapshot);
};
