// The local web service as a program:
//   zolvar-web-standin --data=<file.sqlite> [--port=N] [--relay=<host>:<port> --relay-token=<t>] [--session-ttl=<s>]
//                      [--takeover-after=<s>] [--token-ttl=<s>]
// or one admin command on the data file (see usage()).

#include "admin_commands.h"
#include "web_service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Kept by hand beside run_admin and the options in main; a new command or option has to be added
// here as well. It goes to stdout for --help and to stderr after a mistake.
const char* const USAGE =
    "usage: zolvar-web-standin --data=<file.sqlite> [--port=N] [--relay=<host>:<port> --relay-token=<t>]"
    " [--session-ttl=<s>] [--takeover-after=<s>] [--token-ttl=<s>]\n"
    "       zolvar-web-standin --data=<file.sqlite> <command> ...\n"
    "commands:\n"
    "  add-user <name> [--role=<role>]          the password is read from standard input\n"
    "  mute <user> [--off]\n"
    "  add-friend <user> <user>\n"
    "  add-clan <clan> <user>...\n"
    "  publish-game <owner> <name> <world file> [--description=<text>] [--image=<file>]\n"
    "  publish-game <game id>                   publishes a game that waits in review\n"
    "  add-asset <model|sound|image|script> <name> <file>\n"
    "  add-cosmetic <face|shirt|accessory> <name> <file> [--category=<category>]\n"
    "  publish-update <client|editor> <windows|linux|macos> <version> <package .zip or .msi>\n"
    "  play-code <user> <game id>               prints a one-time sign-in code for a game link\n";

// Exit code 2 marks a wrong command line, while 1 marks work that was tried and failed.
int usage() {
  std::fputs(USAGE, stderr);
  return 2;
}

void print_line(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  // Flushed per line, because output into a pipe is otherwise buffered and a program reading it
  // would see the lines late.
  std::fflush(stdout);
}

// The failure is reported here, so callers just return 1. An empty file is not a failure: it gives
// empty bytes.
std::optional<QByteArray> read_file(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
    return std::nullopt;
  }
  return f.readAll();
}

// Takes what follows the last dot: "World.v2.ZVPROJ" gives "zvproj", and a name without a dot
// gives "".
QString ext_of(const QString& path) { return QFileInfo(path).suffix().toLower(); }

// Picks the command by its name together with the number of arguments. A known name with the wrong
// count therefore falls through to usage(), as an unknown name does.
int run_admin(zvweb::AdminCommands& admin, const QStringList& a, const QCommandLineParser& p) {
  const QString command = a.value(0);
  // The list includes the command itself, so need(1) asks for two entries.
  const auto need = [&](int n) { return a.size() == n + 1; };
  zvweb::AdminResult r;
  if (command == QLatin1String("add-user") && need(1)) {
    std::string line;
    // Takes one line, without its newline; the loop below also strips the carriage return that
    // Windows line ends leave. At end of input the password is empty and goes to add_user like
    // that.
    std::getline(std::cin, line);
    QString password = QString::fromStdString(line);
    while (password.endsWith(QLatin1Char('\r'))) password.chop(1);
    r = admin.add_user(a[1], password, p.value(QStringLiteral("role")));
  } else if (command == QLatin1String("mute") && need(1)) {
    r = admin.mute(a[1], !p.isSet(QStringLiteral("off")));
  } else if (command == QLatin1String("add-friend") && need(2)) {
    r = admin.add_friend(a[1], a[2]);
  } else if (command == QLatin1String("add-clan") && a.size() >= 3) {
    // At least three entries: the command, the clan and one user. Everything from the third on is
    // a user.
    r = admin.add_clan(a[1], a.mid(2));
  } else if (command == QLatin1String("publish-game") && need(1)) {
    // publish-game has two forms told apart by count: one argument approves a waiting game, three
    // publish a new one from a file.
    r = admin.approve_game(a[1]);
  } else if (command == QLatin1String("publish-game") && need(3)) {
    const auto world = read_file(a[3]);
    if (!world) return 1;
    QByteArray image;
    const QString image_path = p.value(QStringLiteral("image"));
    // The cover is optional. Without it, empty bytes and an empty extension are passed on; a path
    // that cannot be read stops the command before anything is published.
    if (!image_path.isEmpty()) {
      const auto bytes = read_file(image_path);
      if (!bytes) return 1;
      image = *bytes;
    }
    r = admin.publish_game(a[1], a[2], *world, p.value(QStringLiteral("description")), image, ext_of(image_path));
  } else if (command == QLatin1String("add-asset") && need(3)) {
    const auto data = read_file(a[3]);
    if (!data) return 1;
    r = admin.add_asset(a[1], a[2], *data, ext_of(a[3]));
  } else if (command == QLatin1String("add-cosmetic") && need(3)) {
    const auto data = read_file(a[3]);
    if (!data) return 1;
    r = admin.add_cosmetic(a[1], a[2], *data, ext_of(a[3]), p.value(QStringLiteral("category")));
  } else if (command == QLatin1String("publish-update") && need(4)) {
    const auto data = read_file(a[4]);
    if (!data) return 1;
    r = admin.publish_update(a[1], a[2], a[3], *data, ext_of(a[4]));
  } else if (command == QLatin1String("play-code") && need(2)) {
    r = admin.play_code(a[1], a[2]);
  } else {
    return usage();
  }
  // Results go to stdout and refusals to stderr, so a script can capture a play code without
  // mixing in errors.
  if (!r.ok) {
    std::fprintf(stderr, "%s\n", r.text.toUtf8().constData());
    return 1;
  }
  print_line(r.text);
  return 0;
}

bool read_relay(const QString& text, zvweb::WebOptions* o) {
  // The last colon splits host from port, so the colons inside a bracketed IPv6 host stay in the
  // host.
  const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
  bool ok = false;
  const int port = text.mid(colon + 1).toInt(&ok);
  // Text without a colon gives -1 and text with an empty host gives 0; both are refused. The
  // options are written only after every check has passed.
  if (colon <= 0 || !ok || port < 1 || port > 65535) return false;
  o->relay_host = text.left(colon);
  o->relay_port = port;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser p;
  p.addOption({QStringLiteral("data"), QStringLiteral("the SQLite data file"), QStringLiteral("file")});
  p.addOption({QStringLiteral("port"), QStringLiteral("TCP port on 127.0.0.1 (0: a free one)"), QStringLiteral("port"),
               QStringLiteral("0")});
  p.addOption({QStringLiteral("relay"), QStringLiteral("relay server handed to sessions"), QStringLiteral("host:port")});
  p.addOption({QStringLiteral("relay-token"), QStringLiteral("the relay's registration token"), QStringLiteral("token")});
  p.addOption({QStringLiteral("session-ttl"), QStringLiteral("seconds a session lives without a heartbeat"),
               QStringLiteral("seconds"), QStringLiteral("60")});
  p.addOption({QStringLiteral("takeover-after"), QStringLiteral("seconds a host is silent before a guest may take over"),
               QStringLiteral("seconds"), QStringLiteral("30")});
  p.addOption({QStringLiteral("token-ttl"), QStringLiteral("seconds a sign-in token lasts"), QStringLiteral("seconds"),
               QStringLiteral("2592000")});
  p.addOption({QStringLiteral("role"), QStringLiteral("add-user: the account's role"), QStringLiteral("role")});
  p.addOption({QStringLiteral("off"), QStringLiteral("mute: lift the mute")});
  p.addOption({QStringLiteral("description"), QStringLiteral("publish-game: the description"), QStringLiteral("text")});
  p.addOption({QStringLiteral("image"), QStringLiteral("publish-game: a cover picture"), QStringLiteral("file")});
  p.addOption({QStringLiteral("category"), QStringLiteral("add-cosmetic: the accessory's category"),
               QStringLiteral("category")});
  p.addOption({QStringLiteral("help"), QStringLiteral("this text")});
  // parse is used rather than process, which would print its own messages and exit by itself. Help
  // is answered before --data is demanded, so it works alone.
  if (p.parse(app.arguments()) && p.isSet(QStringLiteral("help"))) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  if (!p.parse(app.arguments())) {
    std::fprintf(stderr, "%s\n", qPrintable(p.errorText()));
    return usage();
  }
  const QString data_path = p.value(QStringLiteral("data"));
  if (data_path.isEmpty()) return usage();

  zvweb::WebOptions options;
  bool ok = false;
  const uint port = p.value(QStringLiteral("port")).toUInt(&ok);
  // The range is checked before narrowing to 16 bits. Otherwise 65536 would turn into 0, which
  // asks for any free port.
  if (!ok || port > 65535) return usage();
  options.port = quint16(port);
  options.session_ttl = p.value(QStringLiteral("session-ttl")).toInt(&ok);
  if (!ok || options.session_ttl < 1) return usage();
  options.takeover_after = p.value(QStringLiteral("takeover-after")).toInt(&ok);
  // 0 is allowed here, unlike the two lifetimes, which must be at least one second.
  if (!ok || options.takeover_after < 0) return usage();
  options.token_ttl = p.value(QStringLiteral("token-ttl")).toLongLong(&ok);
  if (!ok || options.token_ttl < 1) return usage();
  // A relay without its token is refused at start. A token given without --relay is ignored.
  if (p.isSet(QStringLiteral("relay"))) {
    if (!read_relay(p.value(QStringLiteral("relay")), &options)) return usage();
    options.relay_token = p.value(QStringLiteral("relay-token"));
    if (options.relay_token.isEmpty()) {
      std::fputs("--relay needs --relay-token\n", stderr);
      return 2;
    }
  }

  zvweb::WebService service(options);
  QString error;
  // Both modes need the data file, so it is opened before they part. The option checks above
  // therefore apply to admin commands as well.
  if (!service.open(data_path, &error)) {
    std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(data_path), qPrintable(error));
    return 1;
  }
  // Any positional argument makes this a one-off admin run that ends without listening on a port.
  if (!p.positionalArguments().isEmpty()) {
    zvweb::AdminCommands admin(service.data(), service.options());
    return run_admin(admin, p.positionalArguments(), p);
  }
  // Connected before listening, so that the first request is logged too.
  QObject::connect(&service, &zvweb::WebService::request_logged, &service, &print_line);
  if (!service.listen(&error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  // Printed only once listening has succeeded, so a program that starts this one can wait for the
  // line before sending requests.
  print_line(QStringLiteral("web service on ") + service.base_url());
  return app.exec();
}
