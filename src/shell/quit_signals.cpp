/*
 * Carries SIGTERM, SIGINT and SIGHUP from the signal handler to the event loop through a socket
 * pair. The handler writes the signal's number as one byte, the notifier wakes on the other end,
 * and _read turns each byte into a name for the callback. The descriptors belong to the process
 * and outlive an instance.
 */
#include "shell/quit_signals.h"

#include <QSocketNotifier>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#if defined(Q_OS_UNIX)
// The handler may only write to a descriptor; the main loop reads it.
int g_fds[2] = {-1, -1};
constexpr int SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void on_quit_signal(int number) {
  const unsigned char byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &byte, 1);
}
#endif

}  // namespace

QuitSignals::QuitSignals(std::function<void(const QString& name)> on_signal, QObject* parent)
    : QObject(parent), _on_signal(std::move(on_signal)) {
#if defined(Q_OS_UNIX)
  // A pair left by an earlier instance is used again. On failure _notifier stays null, which tells
  // the destructor that no handler was installed.
  if (g_fds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_fds) != 0) return;
  ::fcntl(g_fds[0], F_SETFL, O_NONBLOCK);
  ::fcntl(g_fds[1], F_SETFL, O_NONBLOCK);
  _notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
  connect(_notifier, &QSocketNotifier::activated, this, &QuitSignals::_read);
  // Installed last, so that the descriptors are ready when the first signal arrives.
  struct sigaction action = {};
  action.sa_handler = on_quit_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : SIGNALS) ::sigaction(number, &action, nullptr);
#endif
}

QuitSignals::~QuitSignals() {
#if defined(Q_OS_UNIX)
  if (!_notifier) return;
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int number : SIGNALS) ::sigaction(number, &action, nullptr);
#endif
}

QString QuitSignals::name_of(int number) {
#if defined(Q_OS_UNIX)
  switch (number) {
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGINT: return QStringLiteral("SIGINT");
    case SIGHUP: return QStringLiteral("SIGHUP");
    default: break;
  }
#endif
  return QStringLiteral("signal %1").arg(number);
}

void QuitSignals::_read() {
#if defined(Q_OS_UNIX)
  unsigned char byte = 0;
  // Reads until the non-blocking descriptor is empty, as several signals may share one wake-up.
  while (::read(g_fds[1], &byte, 1) == 1) {
    if (_on_signal) _on_signal(name_of(byte));
  }
#endif
}
