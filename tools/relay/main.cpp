// The stand-in relay as a program: zolvar-relay-standin --token T [--port N]

#include "relay/relay_stand_in.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

// Runs one RelayStandIn until the event loop ends. The exit code tells the cases apart: 2 when no
// token is given, 1 when the port cannot be bound.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser p;
  p.addOption({QStringLiteral("token"), QStringLiteral("registration token"), QStringLiteral("token")});
  p.addOption({QStringLiteral("port"), QStringLiteral("UDP port (0: free)"), QStringLiteral("port"), QStringLiteral("0")});
  p.addOption({QStringLiteral("any"), QStringLiteral("listen on all IPv4 interfaces instead of 127.0.0.1")});
  p.addHelpOption();
  p.process(app);
  if (p.value(QStringLiteral("token")).isEmpty()) {
    std::fprintf(stderr, "--token is required\n");
    return 2;
  }
  RelayStandIn relay;
  const QHostAddress where = p.isSet(QStringLiteral("any")) ? QHostAddress(QHostAddress::AnyIPv4)
                                                            : QHostAddress(QHostAddress::LocalHost);
  // Text that is no number turns into 0 here, which asks the system for a free port just as the
  // default does.
  if (!relay.listen(p.value(QStringLiteral("token")), where, quint16(p.value(QStringLiteral("port")).toUInt()))) {
    std::fprintf(stderr, "cannot bind the UDP port\n");
    return 1;
  }
  std::printf("relay stand-in on port %u\n", unsigned(relay.port()));
  // Output to a pipe is buffered and exec() does not return while the relay runs, so without the
  // flush a program waiting to read the port would see nothing.
  std::fflush(stdout);
  return app.exec();
}
