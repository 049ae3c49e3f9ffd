#include "editor_model/undo_history.h"

#include "engine/core/console.h"

#include <QElapsedTimer>
#include <QVariantList>
#include <algorithm>
#include <vector>

using engine::print;

// Records are implicitly shared values: a copy is a private deep copy as far
// as any holder can tell, and unchanged blocks cost nothing per step.
namespace {
struct UndoStep {
  QVariantMap before;
  QVariantMap after;
  QString label;
};

struct State {
  int max_depth = UndoHistory::MAX_DEPTH;
  std::vector<UndoStep> steps;
  int cursor = 0;
  QVariantMap pending;
  QString pending_label;
  bool restoring = false;
};

State& st() {
  static State s;
  return s;
}

void trim_to_limit() {
  State& s = st();
  while (int(s.steps.size()) > s.max_depth) {
    s.steps.erase(s.steps.begin());
    if (s.cursor > 0) --s.cursor;
  }
}

int list_size(const QVariantMap& m, const char* key) { return int(m.value(QLatin1String(key)).toList().size()); }

double ms_since(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }
}  // namespace

int UndoHistory::block_count(const QVariantMap& snapshot) { return list_size(snapshot, "blocks"); }

int UndoHistory::snapshot_size(const QVariantMap& snapshot) {
  return list_size(snapshot, "blocks") + list_size(snapshot, "entities") + list_size(snapshot, "scripts");
}

void UndoHistory::set_max_depth(int depth) {
  st().max_depth = std::clamp(depth, 1, MAX_DEPTH);
  trim_to_limit();
}

int UndoHistory::max_depth() { return st().max_depth; }

void UndoHistory::clear() {
  State& s = st();
  s.steps.clear();
  s.cursor = 0;
  s.pending.clear();
  s.pending_label.clear();
  s.restoring = false;
}

void UndoHistory::begin(const QString& label, const QVariantMap& snapshot) {
  State& s = st();
  if (s.restoring || snapshot.isEmpty()) return;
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

bool UndoHistory::has_pending() { return !st().pending.isEmpty(); }

QString UndoHistory::pending_label() { return st().pending_label; }

void UndoHistory::end(const QVariantMap& snapshot) {
  State& s = st();
  if (s.restoring) return;
  if (s.pending.isEmpty() || snapshot.isEmpty()) {
    s.pending.clear();
    s.pending_label.clear();
    return;
  }
  UndoStep step;
  step.before = s.pending;
  step.label = s.pending_label;
  s.pending.clear();
  s.pending_label.clear();

  const int before_blocks = block_count(step.before);
  const int after_blocks = block_count(snapshot);
  if (before_blocks == 0 && after_blocks == 0) {
    print(QStringLiteral("📚 history: step \"%1\" skipped — both states have 0 blocks").arg(step.label));
    return;
  }
  print(QStringLiteral("📚 history: step \"%1\" (blocks: %2 -> %3)").arg(step.label).arg(before_blocks).arg(after_blocks));
  QElapsedTimer t;
  t.start();
  step.after = snapshot;
  const double copy_ms = ms_since(t);
  s.steps.erase(s.steps.begin() + s.cursor, s.steps.end());
  const QString label = step.label;
  s.steps.push_back(std::move(step));
  trim_to_limit();
  s.cursor = int(s.steps.size());
  print(QStringLiteral("[PERF] UndoHistory.end: label='%1' copy_ms=%2 size=%3 -> %4")
            .arg(label)
            .arg(copy_ms, 0, 'f', 2)
            .arg(snapshot_size(snapshot))
            .arg(debug_info()));
}

void UndoHistory::force_close(const QVariantMap& snapshot) {
  State& s = st();
  if (s.restoring || s.pending.isEmpty()) return;
  if (snapshot.isEmpty()) {
    s.pending.clear();
    s.pending_label.clear();
    return;
  }
  print(QStringLiteral("📚 history: force-closing a dangling step \"%1\"").arg(s.pending_label));
  end(snapshot);
}

bool UndoHistory::can_undo() { return st().cursor > 0; }

bool UndoHistory::can_redo() { return st().cursor < int(st().steps.size()); }

QVariantMap UndoHistory::peek_undo() {
  if (!can_undo()) return {};
  return st().steps[size_t(st().cursor - 1)].before;
}

QVariantMap UndoHistory::peek_redo() {
  if (!can_redo()) return {};
  return st().steps[size_t(st().cursor)].after;
}

QVariantMap UndoHistory::undo() {
  if (!can_undo()) return {};
  State& s = st();
  --s.cursor;
  return s.steps[size_t(s.cursor)].before;
}

QVariantMap UndoHistory::redo() {
  if (!can_redo()) return {};
  State& s = st();
  QVariantMap out = s.steps[size_t(s.cursor)].after;
  ++s.cursor;
  return out;
}

void UndoHistory::begin_restore() { st().restoring = true; }

void UndoHistory::end_restore() {
  State& s = st();
  s.restoring = false;
  s.pending.clear();
  s.pending_label.clear();
}

bool UndoHistory::is_restoring() { return st().restoring; }

int UndoHistory::step_count() { return int(st().steps.size()); }

int UndoHistory::cursor() { return st().cursor; }

QString UndoHistory::debug_info() {
  return QString::asprintf("steps=%d cursor=%d", step_count(), cursor());
}
