/*
 * Detects that the previous run ended without a proper exit and builds a text report about it. A
 * marker file says "running" while the program lives and is refreshed by a timer; at the end it
 * becomes "closed" if an exit reason was given beforehand, else "unexpected". The next start reads
 * the old marker before writing its own, and a leftover "running" or "unexpected" one leads to the
 * report. A separate trace file collects short notes on exits, and its tail goes into the report.
 */
#include "shell/crash_guard.h"

#include "engine/core/clock.h"
#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "engine/core/variant_util.h"
#include "engine/platform/os.h"
#include "engine/ui/windows.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWidget>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <csignal>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

// Empty means that nobody has asked for an exit. _finish chooses between a closed and an
// unexpected marker by this alone, so it must be set before the guard leaves the tree.
QString CrashGuard::expected_exit_reason;
// Suppresses one report: _make_report clears it when it finds a marker it would otherwise go on to
// examine.
bool CrashGuard::scene_switch_in_progress = false;

namespace {

// Created on first use, so a source can be set before any guard exists. It stays empty until then,
// and mark_unexpected checks for that.
std::function<QStringList()>& call_stack_source() {
  static std::function<QStringList()> s;
  return s;
}

QString now_text() { return engine::Clock::local_datetime_string(); }

QString engine_version() { return QStringLiteral(ZV_VERSION " (Qt %1)").arg(QString::fromLatin1(qVersion())); }

// The scene tree decides when there is one; the platform name is only the fallback.
bool headless_display() {
  if (auto* t = engine::SceneTree::instance()) return t->is_headless();
  const QString p = QGuiApplication::platformName();
  return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

// A missing key and a null value both give an empty text, which the report shows as "?" or
// "unknown".
QString field_text(const QVariantMap& m, const char* key) {
  const QString k = QString::fromLatin1(key);
  if (!m.contains(k) || m.value(k).isNull()) return QString();
  const QVariant v = m.value(k);
  if (engine::is_integer(v)) return QString::number(engine::to_int(v));
  return v.toString();
}

}  // namespace

CrashGuard::CrashGuard() : engine::Node(QString::fromLatin1(NODE_NAME)) {}

// Covers a guard that was started but never left a tree. After exit_tree this does nothing more,
// since the marker flags are already settled.
CrashGuard::~CrashGuard() { _finish(); }

QString CrashGuard::session_path() { return engine::Paths::user_data_file(QString::fromLatin1(SESSION_PATH)); }
QString CrashGuard::trace_path() { return engine::Paths::user_data_file(QString::fromLatin1(TRACE_PATH)); }

void CrashGuard::set_call_stack_source(std::function<QStringList()> source) { call_stack_source() = std::move(source); }

void CrashGuard::expect_exit(const QString& reason) {
  expected_exit_reason = reason;
  note(QStringLiteral("expected exit: ") + reason);
}

// For an exit that was announced but did not happen. Without it, a later unplanned end would still
// pass as expected.
void CrashGuard::withdraw_exit() {
  if (expected_exit_reason.isEmpty()) return;
  note(QStringLiteral("exit withdrawn: ") + expected_exit_reason);
  expected_exit_reason.clear();
}

// Rewrites the whole trace each time and keeps its newest characters, so the oldest line left may
// be cut in the middle.
void CrashGuard::note(const QString& text) {
  QString trace;
  if (auto data = engine::read_file(trace_path())) trace = QString::fromUtf8(*data);
  trace += now_text() + QStringLiteral("  ") + text + QLatin1Char('\n');
  if (trace.size() > TRACE_MAX_CHARS) trace = trace.right(TRACE_MAX_CHARS);
  engine::write_file_atomic(trace_path(), trace.toUtf8());
}

// A marker that cannot be parsed yields no report, so the file is replaced as a whole and not
// written in place.
bool CrashGuard::_write_marker(const QVariantMap& marker) {
  return engine::write_file_atomic(session_path(), engine::Json::write(marker, engine::Json::Indent::TwoSpaces));
}

void CrashGuard::start() {
  if (_started) return;
  _started = true;
  // Headless runs often end without a window close, so their exit counts as expected from the
  // start.
  if (headless_display()) expect_exit(QStringLiteral("headless run"));
  // Must come before the new marker, which overwrites the file the report is made from.
  _pending_report = _make_report();
  write_running_marker();
}

// Serves both the first write and each heartbeat. The start time is kept from the first call,
// while last_seen moves on.
void CrashGuard::write_running_marker() {
  const QString now = now_text();
  if (_started_at.isEmpty()) _started_at = now;
  QVariantMap m;
  m.insert(QStringLiteral("state"), QStringLiteral("running"));
  m.insert(QStringLiteral("started"), _started_at);
  m.insert(QStringLiteral("last_seen"), now);
  m.insert(QStringLiteral("engine"), engine_version());
  m.insert(QStringLiteral("pid"), engine::Os::process_id());
  // After a failed write the flags stay as they were; if no marker was ever written, the closing
  // methods then have nothing to do.
  if (!_write_marker(m)) return;
  _session_marker_written = true;
  _clean_notified = false;
}

// The flags change before the write, so of close_marker and mark_unexpected only the first call
// takes effect, until write_running_marker arms them again.
void CrashGuard::close_marker() {
  if (!_session_marker_written || _clean_notified) return;
  _clean_notified = true;
  _session_marker_written = false;
  _write_marker(QVariantMap{{QStringLiteral("state"), QStringLiteral("closed")}});
}

void CrashGuard::mark_unexpected() {
  if (!_session_marker_written || _clean_notified) return;
  _clean_notified = true;
  _session_marker_written = false;
  // A direct call can come while a reason is set; that reason is then recorded.
  const QString reason =
      expected_exit_reason.isEmpty() ? QStringLiteral("engine exit (no quit was requested)") : expected_exit_reason;
  QVariantMap m;
  m.insert(QStringLiteral("state"), QStringLiteral("unexpected"));
  m.insert(QStringLiteral("started"), _started_at);
  m.insert(QStringLiteral("last_seen"), now_text());
  m.insert(QStringLiteral("reason"), reason);
  m.insert(QStringLiteral("engine"), engine_version());
  m.insert(QStringLiteral("pid"), engine::Os::process_id());
  _write_marker(m);
  note(QStringLiteral("UNEXPECTED EXIT: ") + reason);
  // The first pair of parentheses fetches the stored function and the second runs it.
  QStringList stack = call_stack_source() ? call_stack_source()() : QStringList();
  // Keeps the last six entries: of 10, mid(4) leaves those at 4 to 9.
  if (stack.size() > 6) stack = stack.mid(stack.size() - 6);
  note(QStringLiteral("stack: ") + stack.join(QStringLiteral(" | ")));
}

void CrashGuard::clear_crash_log() {
  _pending_report.clear();
  close_marker();
}

// Runs from exit_tree and again from the destructor. The timer stops first, so that no refresh
// follows the final marker.
void CrashGuard::_finish() {
  if (_heartbeat) _heartbeat->stop();
  if (expected_exit_reason.isEmpty()) {
    mark_unexpected();
  } else {
    close_marker();
  }
}

// A system may end a suspended program without telling it, so the marker is closed now and such an
// end is not reported as a crash.
void CrashGuard::on_paused() {
  _suspended = true;
  close_marker();
}

void CrashGuard::on_resumed() {
  _suspended = false;
  // A reason given before the pause must not excuse an end after it.
  expected_exit_reason.clear();
  write_running_marker();
}

void CrashGuard::enter_tree() {
  start();
  if (!_heartbeat) {
    _heartbeat = tree()->create_timer(
        HEARTBEAT_SECONDS,
        [this] {
          // A refresh must not turn a closed or unexpected marker back into "running".
          if (_session_marker_written && !_clean_notified) write_running_marker();
        },
        this, true, true);
  }
  if (qApp) {
    // A filter on the application object sees the events of all windows, including those created
    // later.
    qApp->installEventFilter(this);
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // The connection outlives exit_tree, so entering a tree again must not add a second one.
    if (gui && !_state_connection) {
      _state_connection = connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationSuspended) on_paused();
        else if (s == Qt::ApplicationActive && _suspended) on_resumed();
      });
    }
  }
}

void CrashGuard::exit_tree() {
  if (qApp) qApp->removeEventFilter(this);
  if (_heartbeat) {
    _heartbeat->stop();
    _heartbeat.reset();
  }
  _finish();
}

// Notes the close before the window has answered it, and returns false so that the event goes on.
// If the window refuses, withdraw_exit has to take the reason back.
bool CrashGuard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Close) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Until a main window is registered, a parentless window of plain Window type stands in for
    // it; dialogs have another type and do not count.
    const bool main = engine::ui::Windows::main_window()
                          ? engine::ui::Windows::is_main_window(w)
                          : (w && w->isWindow() && !w->parentWidget() && w->windowType() == Qt::Window);
    if (main) {
      expect_exit(QStringLiteral("window close"));
    }
  }
  return false;
}

bool CrashGuard::process_alive(qint64 pid) {
  // To kill, zero and negative numbers mean process groups, so they must not reach it.
  if (pid <= 0) return false;
#if defined(Q_OS_LINUX)
  // Signal 0 sends nothing and only tests for existence. EPERM means that the process exists but
  // belongs to another user.
  if (::kill(pid_t(pid), 0) != 0 && errno != EPERM) return false;
  // A killed process its parent has not reaped yet still answers the probe.
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  // Without the stat file, the answer of the probe stands.
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray line = stat.readAll();
  // The process name stands in parentheses and may itself hold spaces or ")". In "42 (a) b) S 1"
  // the last ")" is at 8, so the state is read at 10, "S".
  const qsizetype close = line.lastIndexOf(')');
  const char state = close >= 0 && close + 2 < line.size() ? line.at(close + 2) : '?';
  return state != 'Z' && state != 'X';
#elif defined(Q_OS_UNIX)
  return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#elif defined(Q_OS_WIN)
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
  if (!h) return false;
  DWORD code = 0;
  // A process that has ended can still be opened while someone holds a handle to it, so the exit
  // code is checked too.
  const bool alive = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
  CloseHandle(h);
  return alive;
#else
  return false;
#endif
}

// Two limits apply: bytes read, then characters kept. A file of 1000 bytes with a limit of 400 is
// read from 600. That point may split a UTF-8 character, which then decodes to a replacement sign.
QString CrashGuard::read_tail(const QString& path, qint64 max_bytes, int max_chars) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  if (f.size() > max_bytes) f.seek(f.size() - max_bytes);
  QString text = QString::fromUtf8(f.readAll());
  if (text.size() > max_chars) text = text.right(max_chars);
  return text;
}

QString CrashGuard::_make_report() {
  const auto data = engine::read_file(session_path());
  if (!data) return QString();
  const auto parsed = engine::Json::parse(*data);
  if (!parsed.ok || !engine::is_map(parsed.value)) return QString();
  const QVariantMap m = parsed.value.toMap();
  const QString state = field_text(m, "state");
  // Any other state, "closed" above all, means that the last run ended properly.
  if (state != QLatin1String("running") && state != QLatin1String("unexpected")) return QString();
  if (scene_switch_in_progress) {
    scene_switch_in_progress = false;
    return QString();
  }
  // A Studio and the Client it started share the marker: a "running" marker of
  // another process that still runs (and still refreshes it) is no crash.
  if (state == QLatin1String("running")) {
    const qint64 pid = engine::to_int(m.value(QStringLiteral("pid")), 0);
    const QDateTime seen = QDateTime::fromString(field_text(m, "last_seen"), Qt::ISODate);
    // The age check guards against a pid that the system has since given to another program. An
    // unreadable time counts as stale, and the absolute value allows for a clock set back.
    const bool fresh = seen.isValid() && qAbs(seen.secsTo(QDateTime::currentDateTime())) <= LIVE_MARKER_MAX_AGE_SECONDS;
    // A marker with our own pid comes from an earlier process that had the same number, so it is
    // still reported.
    if (pid > 0 && pid != engine::Os::process_id() && fresh && process_alive(pid)) return QString();
  }
  auto or_q = [](const QString& v) { return v.isEmpty() ? QStringLiteral("?") : v; };
  QStringList lines;
  lines << QStringLiteral("Started:  ") + or_q(field_text(m, "started"));
  lines << QStringLiteral("Last seen:") + or_q(field_text(m, "last_seen"));
  lines << QStringLiteral("State:    ") + state;
  const QString reason = field_text(m, "reason");
  lines << QStringLiteral("Reason:   ") + (reason.isEmpty() ? QStringLiteral("unknown") : reason);
  lines << QStringLiteral("Engine:   ") + or_q(field_text(m, "engine"));
  lines << QStringLiteral("PID:      ") + or_q(field_text(m, "pid"));
  lines << QStringLiteral("Platform: ") + engine::Os::name();
  const QString trace = read_tail(trace_path(), TRACE_REPORT_BYTES, TRACE_REPORT_BYTES).trimmed();
  if (!trace.isEmpty()) {
    lines << QString() << QStringLiteral("---------- exit trace ----------") << trace;
  }
  lines << QString();
  const QString log = _previous_log();
  if (log.trimmed().isEmpty()) {
    lines << QStringLiteral("(the previous session log is empty or was not written)");
  } else {
    lines << QStringLiteral("---------- last log (%1 chars) ----------").arg(log.size()) << log;
  }
  return lines.join(QLatin1Char('\n'));
}

// Looks for the newest non-blank log file of an earlier run, then falls back on the client log.
QString CrashGuard::_previous_log() const {
  const QDir dir(engine::Paths::user_data_file(QString::fromLatin1(LOG_DIR)));
  QString newest;
  QDateTime newest_time;
  const QFileInfoList files = dir.entryInfoList(QDir::Files);
  for (const QFileInfo& fi : files) {
    if (!fi.fileName().endsWith(QLatin1String(".log")) || fi.fileName() == QLatin1String(CURRENT_RUN_LOG)) continue;
    // With equal times, the file later in the listing wins.
    if (newest.isEmpty() || fi.lastModified() >= newest_time) {
      newest = fi.absoluteFilePath();
      newest_time = fi.lastModified();
    }
  }
  if (!newest.isEmpty()) {
    const QString text = read_tail(newest, LOG_TAIL_CHARS, LOG_TAIL_CHARS);
    if (!text.trimmed().isEmpty()) return text;
  }
  const auto data = engine::read_file(engine::Paths::user_data_file(QString::fromLatin1(CLIENT_LOG_PATH)));
  if (!data) return QString();
  QString text = QString::fromUtf8(*data);
  // Drops the newest section of the shared log, which starts at the last header: with that header
  // at 900, the first 900 characters remain. The length limit comes afterwards, so it is spent on
  // the older text only.
  const int header = text.lastIndexOf(QLatin1String("=== Zolvar Client "));
  if (header > 0) text.truncate(header);
  if (text.size() > CLIENT_LOG_TAIL_CHARS) text = text.right(CLIENT_LOG_TAIL_CHARS);
  return text.trimmed();
}
