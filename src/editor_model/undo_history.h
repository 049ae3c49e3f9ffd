#pragma once

#include <QString>
#include <QVariantMap>

// Whole-world undo: each step holds a deep copy of the world before an edit and
// one after it. Process-wide state, shared by the shell and the viewport tools.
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

  static bool can_undo();
  static bool can_redo();
  // Move the cursor and give a deep copy of the snapshot to restore; empty when
  // there is nothing to undo or redo.
  static QVariantMap undo();
  static QVariantMap redo();
  // The snapshot undo() or redo() would give, without moving the cursor, so a
  // caller that refuses to restore it keeps the history in step with the world.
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
