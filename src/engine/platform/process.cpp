#include "engine/platform/process.h"

#include "engine/core/console.h"

#include <QProcess>

namespace engine {

Process::Result Process::run(const QString& program, const QStringList& arguments, int timeout_ms,
                             bool merge_error_output, const QString& working_dir) {
  Result r;
  QProcess p;
  p.setProgram(program);
  p.setArguments(arguments);
  if (!working_dir.isEmpty()) p.setWorkingDirectory(working_dir);
  p.setProcessChannelMode(merge_error_output ? QProcess::MergedChannels : QProcess::SeparateChannels);
  p.start(QIODevice::ReadOnly);
  if (!p.waitForStarted(qMin(timeout_ms, 10000))) {
    r.error = p.errorString();
    return r;
  }
  r.started = true;
  if (!p.waitForFinished(timeout_ms)) {
    r.timed_out = true;
    r.error = QStringLiteral("timed out after %1 ms").arg(timeout_ms);
    p.kill();
    p.waitForFinished(1000);
  }
  r.output = p.readAllStandardOutput();
  r.error_output = p.readAllStandardError();
  if (!r.timed_out) {
    if (p.exitStatus() == QProcess::NormalExit) {
      r.exit_code = p.exitCode();
    } else {
      r.error = QStringLiteral("crashed");
    }
  }
  return r;
}

qint64 Process::start_detached(const QString& program, const QStringList& arguments,
                               const QString& working_dir) {
  qint64 pid = -1;
  QProcess p;
  p.setProgram(program);
  p.setArguments(arguments);
  if (!working_dir.isEmpty()) p.setWorkingDirectory(working_dir);
  p.setStandardInputFile(QProcess::nullDevice());
  if (!p.startDetached(&pid)) {
    print_error(QStringLiteral("❌ Process: could not start %1").arg(program));
    return -1;
  }
  return pid;
}

}  // namespace engine
