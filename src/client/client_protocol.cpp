/*
 * Builds the text that ties zolvar links to this executable and hands it to the system's own
 * tools. On Linux the path is quoted into an Exec command, placed in a desktop entry and made the
 * default with xdg-mime; on Windows the open command and icon go into a temporary registry file
 * that reg.exe imports. is_current rebuilds the command for the running executable and looks for
 * it in what is registered, so a moved program counts as outdated. Every step that fails is
 * reported as false, except the refresh of the desktop database, whose result is ignored.
 */
#include "client/client_protocol.h"

#include "engine/core/console.h"
#include "engine/core/file_util.h"
#include "engine/core/paths.h"
#include "engine/core/resources.h"
#include "engine/platform/os.h"
#include "engine/platform/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Backslashes must be doubled before quotes are escaped. In the other order the backslash added
// for a quote would be doubled too, and the quote would end the registry string early.
QString reg_escape(const QString& s) {
  QString out = s;
  out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  out.replace(QLatin1Char('"'), QStringLiteral("\\\""));
  return out;
}
QString native_backslashes(const QString& path) {
  QString p = path;
  p.replace(QLatin1Char('/'), QLatin1Char('\\'));
  return p;
}
}  // namespace

// ---------------------------------------------------------------- Linux

QString ClientProtocol::applications_dir() {
  // An empty XDG_DATA_HOME is treated like an unset one.
  QString data_home = engine::Os::get_environment(QStringLiteral("XDG_DATA_HOME"));
  if (data_home.isEmpty()) data_home = engine::Os::get_environment(QStringLiteral("HOME")) + QStringLiteral("/.local/share");
  return data_home + QStringLiteral("/applications");
}

QString ClientProtocol::desktop_entry_path() { return applications_dir() + QLatin1Char('/') + QLatin1String(DESKTOP_FILE); }

// Two layers of escaping, applied in the reverse of the order in which a desktop reads them. The
// path /opt/a$b first becomes "/opt/a\$b" and then "/opt/a\\$b"; a single backslash in a path ends
// up as four.
QString ClientProtocol::quote_exec_argument(const QString& path) {
  // Quoting rule of an Exec argument.
  QString quoted;
  for (QChar c : path) {
    if (c == QLatin1Char('\\')) quoted += QStringLiteral("\\\\");
    else if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')) quoted += QLatin1Char('\\') + QString(c);
    else quoted += c;
  }
  quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
  // The whole value is a desktop-entry string: its own escapes come on top,
  // and "%" would otherwise start a field code.
  QString out;
  for (QChar c : quoted) {
    if (c == QLatin1Char('\\')) out += QStringLiteral("\\\\");
    else if (c == QLatin1Char('\n')) out += QStringLiteral("\\n");
    else if (c == QLatin1Char('\t')) out += QStringLiteral("\\t");
    else if (c == QLatin1Char('\r')) out += QStringLiteral("\\r");
    else if (c == QLatin1Char('%')) out += QStringLiteral("%%");
    else out += c;
  }
  return out;
}

QString ClientProtocol::linux_command_for(const QString& program) {
  const QString launcher = engine::Os::get_environment(QStringLiteral("ZOLVAR_LAUNCHER"));
  // A launcher named by the environment wins, but only while it is an existing file; a stale path
  // falls through to the executable.
  if (!launcher.isEmpty() && QFileInfo(launcher).isFile()) {
    return quote_exec_argument(launcher) + QStringLiteral(" --play-link=%u");
  }
  QString exe = program;
  if (exe.endsWith(QLatin1String(".bin"))) {
    // A program ending in .bin is replaced by the wrapper beside it when there is one: game.bin
    // becomes game.x86_64, and stays game.bin otherwise.
    const QString wrapper = exe.left(exe.size() - 4) + QStringLiteral(".x86_64");
    if (QFileInfo(wrapper).isFile()) exe = wrapper;
  }
  // The field code is added after quoting. Passed through quote_exec_argument, its percent sign
  // would be doubled and the desktop would hand over the literal text instead of the link.
  return quote_exec_argument(exe) + QStringLiteral(" --play-link=%u");
}

QString ClientProtocol::linux_command() { return linux_command_for(engine::Os::executable_path()); }

QString ClientProtocol::desktop_entry_text(const QString& command) {
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=Zolvar\n"
             "Comment=Open Zolvar game links\n"
             "Exec=%1\n"
             "Terminal=false\n"
             "NoDisplay=true\n"
             "StartupNotify=false\n"
             "MimeType=x-scheme-handler/zolvar;\n"
             "Categories=Game;\n")
      .arg(command);
}

// ---------------------------------------------------------------- Windows

QString ClientProtocol::windows_open_command(const QString& exe_path) {
  // The %1 is literal text for Windows, which puts the link there; no arg() call may follow on
  // this string. The quotes around it keep the link a single argument.
  return QLatin1Char('"') + native_backslashes(exe_path) + QStringLiteral("\" --play-link=\"%1\"");
}

QString ClientProtocol::windows_icon(const QString& exe_path, const QString& icon_path) {
  // Paths starting with ":" are Qt resources inside the program. QFileInfo accepts them as files,
  // but Windows cannot read them, so the executable's own icon is used instead.
  const QString target = (!icon_path.isEmpty() && !icon_path.startsWith(QLatin1Char(':')) && QFileInfo(icon_path).isFile())
                             ? QFileInfo(icon_path).absoluteFilePath()
                             : exe_path;
  // The number after the comma is the icon's index within the file, here the first.
  return QLatin1Char('"') + native_backslashes(target) + QStringLiteral("\",0");
}

// Both values already contain quotes and backslashes, so each is escaped once more as a registry
// string. "C:\Games\z.exe" with its quotes is written as "\"C:\\Games\\z.exe\"". The same command
// and icon go under the scheme's key and the program's key.
QByteArray ClientProtocol::registry_file(const QString& open_command, const QString& icon) {
  const QString cmd = QLatin1Char('"') + reg_escape(open_command) + QLatin1Char('"');
  const QString ico = QLatin1Char('"') + reg_escape(icon) + QLatin1Char('"');
  const QStringList lines = {
      QStringLiteral("Windows Registry Editor Version 5.00"),
      QString(),
      QStringLiteral("[HKEY_CURRENT_USER\\Software\\Classes\\zolvar]"),
      QStringLiteral("@=\"URL:Zolvar Game Link\""),
      QStringLiteral("\"URL Protocol\"=\"\""),
      QString(),
      QStringLiteral("[HKEY_CURRENT_USER\\Software\\Classes\\zolvar\\DefaultIcon]"),
      QStringLiteral("@=") + ico,
      QString(),
      QStringLiteral("[HKEY_CURRENT_USER\\Software\\Classes\\zolvar\\shell\\open\\command]"),
      QStringLiteral("@=") + cmd,
      QString(),
      QStringLiteral("[HKEY_CURRENT_USER\\Software\\Classes\\Zolvar.Play]"),
      QStringLiteral("@=\"Zolvar game link\""),
      QString(),
      QStringLiteral("[HKEY_CURRENT_USER\\Software\\Classes\\Zolvar.Play\\DefaultIcon]"),
      QStringLiteral("@=") + ico,
      QString(),
      QStringLiteral("[HKEY_CURRENT_USER\\Software\\Classes\\Zolvar.Play\\shell\\open\\command]"),
      QStringLiteral("@=") + cmd,
  };
  QString text;
  for (const QString& l : lines) text += l + QStringLiteral("\r\n");
  QByteArray out("\xFF\xFE", 2);
  // Writes each UTF-16 unit low byte first, so "[" (0x005B) becomes 5B 00. Characters beyond 16
  // bits are held as two units and come out correctly as a pair.
  for (QChar c : text) {
    const char16_t u = c.unicode();
    out.append(char(u & 0xFF));
    out.append(char(u >> 8));
  }
  return out;
}

QString ClientProtocol::registry_tool() {
  // Looks at fixed locations instead of searching PATH. An empty result makes the callers give up
  // with false.
  for (const char* p : {"C:/Windows/System32/reg.exe", "C:/Windows/SysWOW64/reg.exe"}) {
    if (QFileInfo(QString::fromLatin1(p)).isFile()) return QString::fromLatin1(p);
  }
  return QString();
}

bool ClientProtocol::run_reg(const QStringList& arguments) {
  const QString tool = registry_tool();
  if (tool.isEmpty()) return false;
  const auto r = engine::Process::run(tool, arguments, 30000, true);
  if (r.exit_code != 0) {
    engine::print(QStringLiteral("🔗 reg failed (%1) %2: %3")
                      .arg(r.exit_code)
                      .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(r.output)));
  }
  return r.ok();
}

// Lets commands be compared whatever their quoting, case or slashes: "C:/Zolvar/Play.exe"
// --play-link="%1" becomes c:\zolvar\play.exe --play-link=%1.
QString ClientProtocol::normalise_command(const QString& command) {
  QString c = command;
  c.remove(QLatin1Char('"'));
  c.replace(QLatin1Char('/'), QLatin1Char('\\'));
  return c.toLower();
}

// ---------------------------------------------------------------- per system

bool ClientProtocol::is_registered() {
#if defined(Q_OS_MACOS)
  return true;
#elif defined(Q_OS_LINUX)
  // Only tells that an entry exists; whether it starts this executable is for is_current to say.
  return QFileInfo(desktop_entry_path()).isFile();
#elif defined(Q_OS_WIN)
  const QString tool = registry_tool();
  if (tool.isEmpty()) return false;
  return engine::Process::run(tool, {QStringLiteral("query"), QStringLiteral("HKCU\\Software\\Classes\\zolvar")}).ok();
#else
  return false;
#endif
}

bool ClientProtocol::is_current() {
  if (!is_registered()) return false;
#if defined(Q_OS_MACOS)
  return true;
#elif defined(Q_OS_LINUX)
  const auto text = engine::read_file(desktop_entry_path());
  if (!text) return false;
  const QString entry = QString::fromUtf8(*text);
  // The command is rebuilt for the running program, so an entry left by a copy in another
  // directory does not match.
  return entry.contains(QLatin1String("--play-link=%u")) && entry.contains(linux_command());
#elif defined(Q_OS_WIN)
  const QString tool = registry_tool();
  if (tool.isEmpty()) return false;
  // Asks for the key's default value, which holds the open command.
  const auto r = engine::Process::run(
      tool, {QStringLiteral("query"), QStringLiteral("HKCU\\Software\\Classes\\zolvar\\shell\\open\\command"),
             QStringLiteral("/ve")});
  if (!r.ok()) return false;
  // Searches within the output rather than comparing it whole, since reg prints the key name and
  // value type around the command.
  return normalise_command(QString::fromLocal8Bit(r.output))
      .contains(normalise_command(windows_open_command(engine::Os::executable_path())));
#else
  return false;
#endif
}

bool ClientProtocol::register_scheme() {
#if defined(Q_OS_MACOS)
  return true;
#elif defined(Q_OS_LINUX)
  const QString dir = applications_dir();
  if (!QDir().mkpath(dir)) return false;
  // The entry has to be on disk before xdg-mime is told to make it the default handler.
  if (!engine::write_file_atomic(desktop_entry_path(), desktop_entry_text(linux_command()).toUtf8())) return false;
  const auto mime = engine::Process::run(QStringLiteral("xdg-mime"),
                                         {QStringLiteral("default"), QString::fromLatin1(DESKTOP_FILE),
                                          QStringLiteral("x-scheme-handler/zolvar")});
  engine::Process::run(QStringLiteral("update-desktop-database"), {dir});
  // Success depends on xdg-mime alone; a system without update-desktop-database can still
  // register.
  return mime.ok();
#elif defined(Q_OS_WIN)
  const QString tool = registry_tool();
  if (tool.isEmpty()) return false;
  const QString exe = engine::Os::executable_path();
  const QString reg_path = engine::Paths::user_data_file(QString::fromLatin1(REG_FILE));
  const QByteArray file =
      registry_file(windows_open_command(exe), windows_icon(exe, engine::Resources::path(QStringLiteral("misc/ZolvarPic.ico"))));
  // The file only carries the data to reg import, and is removed after the import whether that
  // worked or not.
  if (!engine::write_file_atomic(reg_path, file)) return false;
  const auto r = engine::Process::run(tool, {QStringLiteral("import"), QDir::toNativeSeparators(reg_path)}, 30000, true);
  QFile::remove(reg_path);
  if (r.exit_code != 0) {
    engine::print(QStringLiteral("🔗 reg import failed (%1): %2").arg(r.exit_code).arg(QString::fromLocal8Bit(r.output)));
    return false;
  }
  return true;
#else
  return false;
#endif
}
