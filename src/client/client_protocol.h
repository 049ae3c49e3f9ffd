#pragma once

// Registration of the "zolvar" URL scheme with the operating system, per user:
// a registry file imported with reg.exe on Windows, a desktop entry made the
// scheme's default handler on Linux, nothing on macOS.

#include <QByteArray>
#include <QString>
#include <QStringList>

class ClientProtocol {
public:
  static constexpr const char* SCHEME = "zolvar";
  static constexpr const char* PROG_ID = "Zolvar.Play";
  static constexpr const char* SCHEME_DESCRIPTION = "URL:Zolvar Game Link";
  static constexpr const char* PROG_DESCRIPTION = "Zolvar game link";
  static constexpr const char* DESKTOP_FILE = "zolvar-play.desktop";
  static constexpr const char* REG_FILE = "play-link.reg";

  static bool is_registered();
  static bool is_current();
  // Registers the scheme for the running executable; whether it worked.
  static bool register_scheme();

  // --- Linux
  // $XDG_DATA_HOME/applications, or ~/.local/share/applications.
  static QString applications_dir();
  static QString desktop_entry_path();
  // The command of the desktop entry's Exec line for this executable.
  static QString linux_command();
  static QString linux_command_for(const QString& program);
  static QString desktop_entry_text(const QString& command);
  // One argument of an Exec line: quoted, then escaped as a desktop-entry
  // string ("\" doubled again), "%" doubled so it stays a plain character.
  static QString quote_exec_argument(const QString& path);

  // --- Windows
  static QString windows_open_command(const QString& exe_path);
  static QString windows_icon(const QString& exe_path, const QString& icon_path);
  // The registry file: UTF-16LE with a byte-order mark, CRLF line ends.
  static QByteArray registry_file(const QString& open_command, const QString& icon);
  static QString registry_tool();
  // Runs the registry tool; prints the failure when the exit code is not 0.
  static bool run_reg(const QStringList& arguments);
  // Lower case, no double quotes, "/" as "\".
  static QString normalise_command(const QString& command);
};
