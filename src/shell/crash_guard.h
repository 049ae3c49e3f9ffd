#pragma once

// Tells an orderly end of the program from any other: a session marker that
// says "running" while the program runs, "closed" after an announced exit and
// "unexpected" after an unannounced one; the next start turns a "running" or
// "unexpected" marker into a crash report. One started instance lives under
// the root as "CrashGuard"; the class-wide operations need no instance.

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class CrashGuard : public engine::Node {
  Q_OBJECT
public:
  static constexpr const char* NODE_NAME = "CrashGuard";
  static constexpr const char* SESSION_PATH = "session_state.json";
  static constexpr const char* TRACE_PATH = "exit_trace.txt";
  static constexpr const char* LOG_DIR = "logs";
  static constexpr const char* CLIENT_LOG_PATH = "client.log";
  // The platform's log of the current run, left out of the previous-log search.
  static constexpr const char* CURRENT_RUN_LOG = "zolvar.log";
  static constexpr int LOG_TAIL_CHARS = 12000;
  static constexpr int CLIENT_LOG_TAIL_CHARS = 6000;
  static constexpr int TRACE_MAX_CHARS = 8000;
  static constexpr int TRACE_REPORT_BYTES = 4000;
  static constexpr double HEARTBEAT_SECONDS = 15.0;
  // A "running" marker of a live process counts only while it is refreshed.
  static constexpr double LIVE_MARKER_MAX_AGE_SECONDS = 4 * HEARTBEAT_SECONDS;

  CrashGuard();
  ~CrashGuard() override;

  // --- class-wide
  static QString expected_exit_reason;
  static bool scene_switch_in_progress;
  static void expect_exit(const QString& reason);
  // An announced exit did not happen after all (the person cancelled it).
  static void withdraw_exit();
  static void note(const QString& text);
  static void begin_scene_switch() { scene_switch_in_progress = true; }
  static void end_scene_switch() { scene_switch_in_progress = false; }
  static QString session_path();
  static QString trace_path();
  // The script call stack, newest last (set by the scripting layer).
  static void set_call_stack_source(std::function<QStringList()> source);

  // --- instance
  void start();
  QString read_crash_report() const { return _pending_report; }
  QString read_crash_log() const { return _pending_report; }
  void clear_crash_log();
  bool has_pending_report() const { return !_pending_report.trimmed().isEmpty(); }
  bool is_started() const { return _started; }

  // Marker writes and notifications (public for the shell and tests).
  void write_running_marker();
  void close_marker();
  void mark_unexpected();
  void on_paused();
  void on_resumed();

  void enter_tree() override;
  void exit_tree() override;

  // Reads a file's last max_bytes as UTF-8, then keeps at most max_chars characters.
  static QString read_tail(const QString& path, qint64 max_bytes, int max_chars);
  // Whether another process with this id runs now.
  static bool process_alive(qint64 pid);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QString _make_report();
  QString _previous_log() const;
  void _finish();
  static bool _write_marker(const QVariantMap& marker);

  bool _started = false;
  QString _started_at;
  bool _session_marker_written = false;
  bool _clean_notified = false;
  bool _suspended = false;
  QString _pending_report;
  engine::TimerHandle _heartbeat;
  QMetaObject::Connection _state_connection;
};
