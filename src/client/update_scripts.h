#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the updater knows when the new build is ready (paths absolute).
struct UpdateScriptInputs {
  enum class Face { CLIENT, STUDIO };
  Face face = Face::CLIENT;
  QString update_dir;          // the logs and the backup go here
  QString staging_dir;         // the unpacked build (archive variants)
  QString package_path;        // the downloaded archive or installer package
  QString running_executable;  // decides the target and, on macOS, the bundle
  qint64 pid = 0;              // the process the script waits for
  QStringList arguments;       // handed to the restarted program, in order
  // The signer name the installer package's signature must carry (Windows installer only).
  QString publisher;
};

// The text of the script that puts a downloaded build in place once the
// program has quit, and starts it again. A pure generator: writing and
// starting the file is the updater's business.
//
// Every variant keeps the installed build working when the copy fails: the
// shell and archive scripts back up what they replace and put it back, the
// macOS script swaps bundles by renames, and the program is started again
// either way. Invalid inputs (relative paths, no process id) give an empty
// text and one console line.
class UpdateScripts {
public:
  enum class Platform { LINUX, MACOS, WINDOWS };

  static inline const QString LOG_NAME = QStringLiteral("update.log");
  static inline const QString MSI_LOG_NAME = QStringLiteral("msi-install.log");
  static inline const QString CLIENT_MSI_NAME = QStringLiteral("zolvar-client-update.msi");
  static inline const QString STUDIO_MSI_NAME = QStringLiteral("zolvar-editor-update.msi");
  static inline const QString BACKUP_DIR = QStringLiteral("backup");
  static inline const QString SHELL_SCRIPT_NAME = QStringLiteral("apply_update.sh");
  static inline const QString POWERSHELL_SCRIPT_NAME = QStringLiteral("apply_update.ps1");

  explicit UpdateScripts(UpdateScriptInputs inputs);

  struct ApplyScript {
    QString file_name;  // saved under this name in the update folder
    QByteArray bytes;   // empty when no script can be made
  };
  // The script for the platform, encoded as its shell reads it (PowerShell
  // files carry a UTF-8 byte order mark, so that non-ASCII paths survive).
  ApplyScript apply_script(Platform platform, const QString& install_dir, bool use_msi) const;

  QString _shell_script(const QString& install_dir) const;
  QString _macos_script() const;
  QString _powershell_script(const QString& install_dir, bool use_msi) const;
  QString _powershell_msi_script(const QString& install_dir) const;
  QString _linux_target(const QString& install_dir) const;
  QString _windows_target(const QString& install_dir) const;

  // One word for sh: single quotes, an inner quote as '\''.
  static QString shell_quote(const QString& text);
  // One literal for PowerShell: single quotes, inner quotes doubled.
  static QString powershell_quote(const QString& text);
  // The arguments as one Windows command line that the program's start-up
  // code splits back into the same list.
  static QString windows_command_line(const QStringList& arguments);

private:
  bool _valid(const QStringList& paths, bool windows) const;
  bool _studio() const { return _in.face == UpdateScriptInputs::Face::STUDIO; }
  QString _header_command() const;
  QString _wait_command(double every) const;
  QStringList _powershell_head(const QString& install_dir) const;

  UpdateScriptInputs _in;
};
