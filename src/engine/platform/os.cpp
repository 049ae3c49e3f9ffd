#include "engine/platform/os.h"

#include "engine/core/console.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QNetworkInterface>
#include <optional>

namespace engine {

namespace {
std::optional<QStringList>& command_line_override() {
  static std::optional<QStringList> o;
  return o;
}
Os::UrlOpener& url_opener() {
  static Os::UrlOpener o;
  return o;
}
QStringList raw_args() {
  if (command_line_override()) return *command_line_override();
  QStringList a = QCoreApplication::arguments();
  if (!a.isEmpty()) a.removeFirst();
  return a;
}
}  // namespace

QString Os::name() {
#if defined(Q_OS_WIN)
  return QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
  return QStringLiteral("macOS");
#elif defined(Q_OS_LINUX)
  return QStringLiteral("Linux");
#else
  return QSysInfo::kernelType();
#endif
}

qint64 Os::process_id() { return QCoreApplication::applicationPid(); }

QString Os::executable_path() { return QCoreApplication::applicationFilePath(); }

QStringList Os::cmdline_args() {
  const QStringList a = raw_args();
  const int sep = a.indexOf(QStringLiteral("--"));
  return sep < 0 ? a : a.mid(0, sep);
}

QStringList Os::cmdline_user_args() {
  const QStringList a = raw_args();
  const int sep = a.indexOf(QStringLiteral("--"));
  return sep < 0 ? QStringList() : a.mid(sep + 1);
}

QStringList Os::all_args() { return cmdline_args() + cmdline_user_args(); }

void Os::set_command_line(const QStringList& arguments) { command_line_override() = arguments; }
void Os::reset_command_line() { command_line_override().reset(); }

QString Os::get_environment(const QString& name) { return qEnvironmentVariable(name.toLocal8Bit().constData()); }
bool Os::has_environment(const QString& name) { return qEnvironmentVariableIsSet(name.toLocal8Bit().constData()); }
void Os::set_environment(const QString& name, const QString& value) {
  qputenv(name.toLocal8Bit().constData(), value.toLocal8Bit());
}
void Os::unset_environment(const QString& name) { qunsetenv(name.toLocal8Bit().constData()); }

bool Os::open_url(const QString& url) { return open_url(QUrl(url, QUrl::StrictMode)); }

bool Os::open_url(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  const bool web = (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
  const bool file = scheme == QLatin1String("file") && url.isLocalFile();
  if (!url.isValid() || (!web && !file)) {
    print_warning(QStringLiteral("⚠️ Os: refused to open %1").arg(url.toDisplayString()));
    return false;
  }
  if (url_opener()) return url_opener()(url);
  const bool ok = QDesktopServices::openUrl(url);
  if (!ok) print_warning(QStringLiteral("⚠️ Os: could not open %1").arg(url.toDisplayString()));
  return ok;
}

void Os::set_url_opener(UrlOpener opener) { url_opener() = std::move(opener); }

QStringList Os::local_addresses() {
  QStringList out;
  for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
    QHostAddress plain = a;
    plain.setScopeId(QString());
    out << plain.toString();
  }
  return out;
}

}  // namespace engine
