#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;

// The ordinary ends by signal (SIGTERM at shutdown or `kill`, SIGINT from a
// terminal, SIGHUP at logout) reach the main loop as a request to quit, so
// that they end like any orderly exit instead of as a crash.
class QuitSignals : public QObject {
  Q_OBJECT
public:
  // on_signal runs on the main loop with the signal's name ("SIGTERM").
  explicit QuitSignals(std::function<void(const QString& name)> on_signal, QObject* parent = nullptr);
  ~QuitSignals() override;

  static QString name_of(int signal_number);

private:
  void _read();

  std::function<void(const QString&)> _on_signal;
  QSocketNotifier* _notifier = nullptr;
};
