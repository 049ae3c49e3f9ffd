/*
 * Keeps one linear list of undo steps and a cursor that parts the applied steps from the undone
 * ones. A begin opens a step, either with a snapshot of the world or on a journal that records,
 * and end or end_recorded turns it into a stored step through push_step. undo and redo move the
 * cursor and give back the stored map, or play a journal step through its journal and read the
 * world afterwards. All calls share the one State behind st(), and while its restoring flag is
 * set, no step can be opened or closed.
 */
#include "editor_model/undo_history.h"

#include "editor_model/undo_journal.h"
#include "engine/core/console.h"

#include <QElapsedTimer>
#include <QVariantList>
#include <algorithm>
#include <memory>
#include <vector>

using engine::print;

// Snapshot records are implicitly shared values: a copy is a private deep
// copy as far as any holder can tell, and unchanged blocks cost nothing per
// step. A journal step holds only what its edit changed.
namespace {
// Takes one of two forms: before and after for a snapshot step, edit and journal for a recorded
// one, told apart by whether edit is set. The journal is not owned and becomes null in forget,
// while the edit stays, so a step with an edit but no journal cannot be played. Copies of a step
// share the same edit.
struct UndoStep {
  QVariantMap before;
  QVariantMap after;
  std::shared_ptr<const WorldEdit> edit;
  UndoJournal* journal = nullptr;
  QString label;
};

// At most one step is open at a time: either pending is not empty or pending_journal is set,
// because both begin overloads close or drop an open step first.
struct State {
  int max_depth = UndoHistory::MAX_DEPTH;
  std::vector<UndoStep> steps;
  // Number of applied steps, from 0 to steps.size(). The next undo is steps[cursor - 1] and the
  // next redo steps[cursor]: with 3 steps and cursor 2, undo takes index 1 and redo index 2.
  int cursor = 0;
  QVariantMap pending;
  UndoJournal* pending_journal = nullptr;
  QString pending_label;
  bool restoring = false;
};

State& st() {
  static State s;
  return s;
}

// Drops the oldest steps and moves the cursor down with each, so it stays at the same place
// between steps. With 6 steps, cursor 5 and a limit of 4, two steps go and the cursor ends at 3.
void trim_to_limit() {
  State& s = st();
  while (int(s.steps.size()) > s.max_depth) {
    s.steps.erase(s.steps.begin());
    if (s.cursor > 0) --s.cursor;
  }
}

// The open step is gone; a journal stops noting.
void drop_pending() {
  State& s = st();
  if (UndoJournal* j = s.pending_journal) {
    // Cleared first, so the history has no open journal while close_edit runs. The edit that
    // close_edit returns is thrown away.
    s.pending_journal = nullptr;
    j->close_edit();
  }
  s.pending.clear();
  s.pending_label.clear();
}

// A new edit makes the redo steps meaningless, so everything from the cursor on is erased first.
// With 5 steps and cursor 3, indexes 3 and 4 go, the new step lands at index 3 and the cursor
// becomes 4.
void push_step(UndoStep step) {
  State& s = st();
  s.steps.erase(s.steps.begin() + s.cursor, s.steps.end());
  s.steps.push_back(std::move(step));
  trim_to_limit();
  // Taken after the trim, which may have shortened the list, so the new step is the next one to
  // undo.
  s.cursor = int(s.steps.size());
}

int list_size(const QVariantMap& m, const char* key) { return int(m.value(QLatin1String(key)).toList().size()); }

// Blocks are not compared: end asks this only when both sides have none.
bool same_records(const QVariantMap& a, const QVariantMap& b) {
  for (const char* key : {"entities", "scripts"}) {
    if (a.value(QLatin1String(key)) != b.value(QLatin1String(key))) return false;
  }
  return true;
}

double ms_since(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Null outside the list, so the peeks may pass -1 when the cursor is 0. The pointer holds only
// until the list of steps changes.
const UndoStep* step_at(int i) {
  const State& s = st();
  return i >= 0 && i < int(s.steps.size()) ? &s.steps[size_t(i)] : nullptr;
}
}  // namespace

int UndoHistory::block_count(const QVariantMap& snapshot) { return list_size(snapshot, "blocks"); }

int UndoHistory::snapshot_size(const QVariantMap& snapshot) {
  return list_size(snapshot, "blocks") + list_size(snapshot, "entities") + list_size(snapshot, "scripts");
}

// A depth of 0 becomes 1 and one of 200 becomes 50. Lowering the limit drops the surplus steps at
// once.
void UndoHistory::set_max_depth(int depth) {
  st().max_depth = std::clamp(depth, 1, MAX_DEPTH);
  trim_to_limit();
}

int UndoHistory::max_depth() { return st().max_depth; }

void UndoHistory::clear() {
  State& s = st();
  drop_pending();
  s.steps.clear();
  s.cursor = 0;
  s.restoring = false;
}

void UndoHistory::begin(const QString& label, const QVariantMap& snapshot) {
  State& s = st();
  // An empty snapshot cannot open a step, because an empty pending map is what marks that none is
  // open.
  if (s.restoring || snapshot.isEmpty()) return;
  if (s.pending_journal) end_recorded();
  // The new snapshot also serves as the after state of the step still open, so that edit is kept.
  if (!s.pending.isEmpty()) end(snapshot);
  QElapsedTimer t;
  t.start();
  s.pending = snapshot;
  s.pending_label = label;
  print(QStringLiteral("[PERF] UndoHistory.begin: label='%1' size=%2 ms=%3")
            .arg(label)
            .arg(snapshot_size(snapshot))
            .arg(ms_since(t), 0, 'f', 2));
}

void UndoHistory::begin(const QString& label, UndoJournal& journal) {
  State& s = st();
  if (s.restoring) return;
  if (s.pending_journal) end_recorded();
  if (!s.pending.isEmpty()) {
    print(QStringLiteral("📚 history: step \"%1\" dropped — opened with a snapshot, none to close it").arg(s.pending_label));
    drop_pending();
  }
  // Only the address is kept, so a journal must call forget before it is destroyed.
  s.pending_journal = &journal;
  s.pending_label = label;
  journal.open_edit();
  print(QStringLiteral("[PERF] UndoHistory.begin: label='%1' recorded").arg(label));
}

bool UndoHistory::has_pending() { return !st().pending.isEmpty() || st().pending_journal; }

bool UndoHistory::pending_is_recorded() { return st().pending_journal != nullptr; }

QString UndoHistory::pending_label() { return st().pending_label; }

void UndoHistory::end(const QVariantMap& snapshot) {
  State& s = st();
  if (s.restoring) return;
  if (s.pending_journal) {
    end_recorded();
    return;
  }
  // Without a state on both sides there is nothing to go back to or forward to, so the step is
  // dropped.
  if (s.pending.isEmpty() || snapshot.isEmpty()) {
    drop_pending();
    return;
  }
  UndoStep step;
  step.before = s.pending;
  step.label = s.pending_label;
  // Cleared before the check below, so a skipped step does not stay open.
  s.pending.clear();
  s.pending_label.clear();

  const int before_blocks = block_count(step.before);
  const int after_blocks = block_count(snapshot);
  // A world without blocks still has entities and scripts to change.
  if (before_blocks == 0 && after_blocks == 0 && same_records(step.before, snapshot)) {
    print(QStringLiteral("📚 history: step \"%1\" skipped — both states have 0 blocks").arg(step.label));
    return;
  }
  print(QStringLiteral("📚 history: step \"%1\" (blocks: %2 -> %3)").arg(step.label).arg(before_blocks).arg(after_blocks));
  QElapsedTimer t;
  t.start();
  step.after = snapshot;
  const double copy_ms = ms_since(t);
  // Copied for the last print, since step has been moved away by then.
  const QString label = step.label;
  push_step(std::move(step));
  print(QStringLiteral("[PERF] UndoHistory.end: label='%1' copy_ms=%2 size=%3 -> %4")
            .arg(label)
            .arg(copy_ms, 0, 'f', 2)
            .arg(snapshot_size(snapshot))
            .arg(debug_info()));
}

void UndoHistory::end_recorded(bool force) {
  State& s = st();
  if (s.restoring || !s.pending_journal) return;
  if (force) print(QStringLiteral("📚 history: force-closing a dangling step \"%1\"").arg(s.pending_label));
  QElapsedTimer t;
  t.start();
  UndoStep step;
  step.journal = s.pending_journal;
  step.label = s.pending_label;
  // The open step is detached before the journal closes its record, so it is gone even if the step
  // is skipped below.
  s.pending_journal = nullptr;
  s.pending_label.clear();
  auto edit = std::make_shared<WorldEdit>(step.journal->close_edit());
  const int before_blocks = edit->blocks.count_before;
  const int after_blocks = edit->blocks.count_after;
  if (before_blocks == 0 && after_blocks == 0 && !edit->entities && !edit->scripts) {
    print(QStringLiteral("📚 history: step \"%1\" skipped — both states have 0 blocks").arg(step.label));
    return;
  }
  print(QStringLiteral("📚 history: step \"%1\" (blocks: %2 -> %3)").arg(step.label).arg(before_blocks).arg(after_blocks));
  // Read before edit is moved into the step, which leaves it null.
  const size_t touched = edit->blocks.changes.size();
  step.edit = std::move(edit);
  const QString label = step.label;
  push_step(std::move(step));
  print(QStringLiteral("[PERF] UndoHistory.end: label='%1' record_ms=%2 blocks touched=%3 -> %4")
            .arg(label)
            .arg(ms_since(t), 0, 'f', 2)
            .arg(touched)
            .arg(debug_info()));
}

// Ends a step that was left open and does nothing when there is none. A recorded step needs no
// snapshot; a snapshot step with an empty one is dropped.
void UndoHistory::force_close(const QVariantMap& snapshot) {
  State& s = st();
  if (s.restoring) return;
  if (s.pending_journal) {
    end_recorded(true);
    return;
  }
  if (s.pending.isEmpty()) return;
  if (snapshot.isEmpty()) {
    drop_pending();
    return;
  }
  print(QStringLiteral("📚 history: force-closing a dangling step \"%1\"").arg(s.pending_label));
  end(snapshot);
}

bool UndoHistory::can_undo() { return st().cursor > 0; }

bool UndoHistory::can_redo() { return st().cursor < int(st().steps.size()); }

namespace {
// A journal step's world on one side: played there and read whole (costs
// the world; the Studio's own undo plays steps without it).
QVariantMap world_of(const UndoStep& step, bool before, bool stay) {
  if (!step.journal) return {};
  State& s = st();
  // The earlier value is put back at the end, so a call made between begin_restore and end_restore
  // does not clear the flag.
  const bool was = s.restoring;
  s.restoring = true;
  step.journal->play(*step.edit, before);
  QVariantMap out = step.journal->snapshot();
  // A peek plays the edit the other way again, so the world ends where it began.
  if (!stay) step.journal->play(*step.edit, !before);
  s.restoring = was;
  return out;
}
}  // namespace

QVariantMap UndoHistory::peek_undo() {
  const UndoStep* step = step_at(st().cursor - 1);
  if (!step) return {};
  // Passed as a copy, because step points into the list and the playback might change that list.
  return step->edit ? world_of(UndoStep(*step), true, false) : step->before;
}

QVariantMap UndoHistory::peek_redo() {
  const UndoStep* step = step_at(st().cursor);
  if (!step) return {};
  return step->edit ? world_of(UndoStep(*step), false, false) : step->after;
}

QVariantMap UndoHistory::undo() {
  if (!can_undo()) return {};
  State& s = st();
  const UndoStep step = s.steps[size_t(s.cursor - 1)];
  // Checked before the cursor moves, so a step that cannot be played leaves the history as it was.
  if (step.edit && !step.journal) return {};
  --s.cursor;
  return step.edit ? world_of(step, true, true) : step.before;
}

QVariantMap UndoHistory::redo() {
  if (!can_redo()) return {};
  State& s = st();
  const UndoStep step = s.steps[size_t(s.cursor)];
  if (step.edit && !step.journal) return {};
  ++s.cursor;
  return step.edit ? world_of(step, false, true) : step.after;
}

const WorldEdit* UndoHistory::peek_undo_edit() {
  const UndoStep* step = step_at(st().cursor - 1);
  return step ? step->edit.get() : nullptr;
}

const WorldEdit* UndoHistory::peek_redo_edit() {
  const UndoStep* step = step_at(st().cursor);
  return step ? step->edit.get() : nullptr;
}

// Plays only the edit and reads no snapshot, so the cost does not include copying the world. A
// snapshot step gives false and needs undo() instead.
bool UndoHistory::undo_recorded() {
  if (!peek_undo_edit()) return false;
  State& s = st();
  // Held here: the playback may not drop the step it plays.
  const UndoStep step = s.steps[size_t(s.cursor - 1)];
  if (!step.journal) return false;
  --s.cursor;
  step.journal->play(*step.edit, true);
  return true;
}

bool UndoHistory::redo_recorded() {
  if (!peek_redo_edit()) return false;
  State& s = st();
  const UndoStep step = s.steps[size_t(s.cursor)];
  if (!step.journal) return false;
  ++s.cursor;
  step.journal->play(*step.edit, false);
  return true;
}

// The open step is let go without close_edit, since the call comes from a journal that is being
// destroyed.
void UndoHistory::forget(const UndoJournal* journal) {
  State& s = st();
  if (s.pending_journal == journal) {
    s.pending_journal = nullptr;
    s.pending_label.clear();
  }
  // The steps stay in the history, never to be played again.
  for (UndoStep& step : s.steps) {
    if (step.journal == journal) step.journal = nullptr;
  }
}

void UndoHistory::begin_restore() { st().restoring = true; }

// The flag falls first, then a step still open from before the restore is discarded, because its
// starting state belongs to a world that has been replaced.
void UndoHistory::end_restore() {
  State& s = st();
  s.restoring = false;
  drop_pending();
}

bool UndoHistory::is_restoring() { return st().restoring; }

int UndoHistory::step_count() { return int(st().steps.size()); }

int UndoHistory::cursor() { return st().cursor; }

QString UndoHistory::debug_info() {
  return QString::asprintf("steps=%d cursor=%d", step_count(), cursor());
}
