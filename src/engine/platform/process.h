#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace engine {

// External programs. Arguments always go as a list straight to the program,
// never through a shell, so no argument can smuggle in a command.
class Process {
public:
  struct Result {
    bool started = false;    // the program could be started at all
    bool timed_out = false;  // killed after the time-out
    int exit_code = -1;      // -1 when it did not exit normally
    QByteArray output;       // standard output (with standard error when merged)
    QByteArray error_output;
    QString error;           // why it failed to start or finish, else empty
    bool ok() const { return started && !timed_out && exit_code == 0; }
  };

  // Runs the program to its end on the calling thread (the main loop waits).
  static Result run(const QString& program, const QStringList& arguments, int timeout_ms = 30000,
                    bool merge_error_output = false, const QString& working_dir = QString());

  // Starts the program on its own; returns its process id, or -1 with one console line.
  static qint64 start_detached(const QString& program, const QStringList& arguments,
                               const QString& working_dir = QString());
};

}  // namespace engine
