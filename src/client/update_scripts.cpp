/*
 * Builds the text of the script that replaces an installed build once the program has quit.
 * apply_script picks a builder by platform; the builder runs its inputs through _valid and hands
 * back an empty text when no script can be made. Nothing is written to disk here, but
 * _linux_target and _windows_target look at the folders while the text is built, so the staged
 * build must be unpacked first. Paths and arguments enter the text through shell_quote or
 * powershell_quote. The sh programs near the top are pasted into the Linux script and find their
 * folders through exported variables.
 */
#include "client/update_scripts.h"

#include "engine/core/console.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Expects a folder without a trailing slash, which QDir::cleanPath sees to in the constructor and
// in the builders: /opt/zolvar and backup give /opt/zolvar/backup.
QString join_path(const QString& dir, const QString& name) { return dir + QLatin1Char('/') + name; }

// Paths keep forward slashes while this code joins and tests them, and are turned round just
// before they are quoted for PowerShell. The parameter is a copy, so the caller's path stays as it
// was.
QString windows_path(QString path) { return path.replace(QLatin1Char('/'), QLatin1Char('\\')); }

// False for a folder as well as for a missing path, so a folder that happens to carry a program's
// name is not taken as a start target.
bool is_file(const QString& path) { return QFileInfo(path).isFile(); }

// Plain line feeds matter to sh: a carriage return would become part of the interpreter's name in
// the first line and of the last word in the others.
QString shell_text(const QStringList& lines) { return lines.join(QLatin1Char('\n')) + QLatin1Char('\n'); }

// The line ends added here are the ones powershell_quote has to keep out of its literals.
QString powershell_text(const QStringList& lines) { return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"); }

// PowerShell ends a single-quoted string at any of these, not only at '.
bool is_powershell_single_quote(QChar c) {
  // powershell_quote doubles each of these characters. A path with a typographic apostrophe
  // (0x2019) would otherwise end its literal early, and the rest of the path would be read as
  // code.
  return c == QLatin1Char('\'') || c == QChar(0x2018) || c == QChar(0x2019) || c == QChar(0x201A) ||
         c == QChar(0x201B);
}

// An empty path fails under both rules, which is how _valid catches a missing one.
bool is_absolute(const QString& path, bool windows) {
  if (windows) {
    // The separator after the colon is required: C:/Zolvar passes, while C:Zolvar is relative to
    // the current folder of that drive and does not.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[/\\\\]"));
    // Two separators followed by something else start a network path, such as \\server\share. Both
    // slash directions count, since Qt paths use the forward one.
    static const QRegularExpression unc(QStringLiteral("^[/\\\\]{2}[^/\\\\]"));
    return drive.match(path).hasMatch() || unc.match(path).hasMatch();
  }
  return path.startsWith(QLatin1Char('/'));
}

// The embedded programs below run through find -exec, so that any file name
// arrives whole. A folder in the backup marks one that was already installed.
const char* const BACKUP_PROGRAM =
    "for p do\n"
    "  t=\"$ZV_INSTALL/$p\"\n"
    "  b=\"$ZV_BACKUP/$p\"\n"
    "  if [ -d \"$t\" ] && [ ! -L \"$t\" ]; then mkdir -p \"$b\" || exit 1\n"
    "  elif [ -e \"$t\" ] || [ -L \"$t\" ]; then cp -pP \"$t\" \"$b\" || exit 1\n"
    "  fi\n"
    "done";

// Deepest entries first: replaced files come back, added ones go. One entry
// that fails does not stop the others.
const char* const RESTORE_PROGRAM =
    "s=0\n"
    "for p do\n"
    "  t=\"$ZV_INSTALL/$p\"\n"
    "  b=\"$ZV_BACKUP/$p\"\n"
    "  if [ -d \"$b\" ] && [ ! -L \"$b\" ]; then :\n"
    "  elif [ -e \"$b\" ] || [ -L \"$b\" ]; then { rm -f \"$t\" && cp -pP \"$b\" \"$t\"; } || s=1\n"
    "  else rm -rf \"$t\" || s=1\n"
    "  fi\n"
    "done\n"
    "exit $s";

// Marks every program of the build runnable: what the archive marked, what
// the face's names say, and any file that starts as a binary or a script does.
// Its %1 is the face's name patterns.
const char* const MARK_PROGRAM =
    "for p do\n"
    "  s=\"$ZV_STAGE/$p\"\n"
    "  x=\n"
    "  [ -x \"$s\" ] && x=1\n"
    "  case \"$p\" in %1) x=1 ;; esac\n"
    "  if [ -z \"$x\" ]; then\n"
    "    case \"$(od -An -tx1 -N4 \"$s\" 2>/dev/null | tr -d \" \\n\")\" in 7f454c46|2321*) x=1 ;; esac\n"
    "  fi\n"
    "  if [ -n \"$x\" ]; then chmod +x \"$ZV_INSTALL/$p\" || echo \"could not mark $ZV_INSTALL/$p runnable\"; fi\n"
    "done";

// How long the new build has to show that it starts, in steps of 0.2 s.
constexpr int START_WATCH_STEPS = 25;

}  // namespace

// The cleaned paths carry no doubled or trailing slashes and no dot segments, so /opt/zolvar//new/
// is kept as /opt/zolvar/new. The install folder is not among the inputs; the builders that take
// one clean it themselves. Empty paths are left empty for _valid to report.
UpdateScripts::UpdateScripts(UpdateScriptInputs inputs) : _in(std::move(inputs)) {
  // The pointers refer to the members of _in, so the loop changes the stored inputs in place.
  for (QString* p : {&_in.update_dir, &_in.staging_dir, &_in.package_path, &_in.running_executable})
    if (!p->isEmpty()) *p = QDir::cleanPath(*p);
}

// Inside single quotes sh expands nothing, so $, backticks, backslashes and line breaks pass
// through unchanged. A quote has to close the string, add an escaped quote and open it again: it's
// becomes 'it'\''s'. Empty text gives '', which still counts as one argument.
QString UpdateScripts::shell_quote(const QString& text) {
  QString out = text;
  out.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// Text without line breaks gives one plain literal. Otherwise the result is a sum in parentheses:
// a, CR, LF, b becomes ('a' + [char]13 + [char]10 + 'b').
QString UpdateScripts::powershell_quote(const QString& text) {
  // Line breaks stay out of the literal: the file's own line ends would
  // otherwise change them.
  QStringList parts;
  QString run;
  // True while a literal is still due before the next line break or the end. It starts true so
  // that text beginning with a line break yields '' first: PowerShell takes the type of a sum from
  // its left operand, and a leading [char] would not join strings.
  bool open = true;
  for (QChar c : text) {
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      if (open) parts << QLatin1Char('\'') + run + QLatin1Char('\'');
      parts << (c == QLatin1Char('\r') ? QStringLiteral("[char]13") : QStringLiteral("[char]10"));
      run.clear();
      // Prevents an empty literal between two adjacent breaks, or after a break that ends the
      // text.
      open = false;
      continue;
    }
    open = true;
    run += c;
    if (is_powershell_single_quote(c)) run += c;
  }
  // Empty text arrives here with open still true and becomes ''.
  if (open || parts.isEmpty()) parts << QLatin1Char('\'') + run + QLatin1Char('\'');
  if (parts.size() == 1) return parts.first();
  return QLatin1Char('(') + parts.join(QStringLiteral(" + ")) + QLatin1Char(')');
}

// Follows the quoting rules of the Microsoft C runtime. The result is one string, which
// _powershell_head then quotes a second time for PowerShell.
QString UpdateScripts::windows_command_line(const QStringList& arguments) {
  static const QRegularExpression needs_quotes(QStringLiteral("[ \\t\\n\\v\"]"));
  QStringList words;
  for (const QString& a : arguments) {
    // An empty argument must be written as a pair of quotes, or it would vanish from the list.
    // Words without blanks or quotes go in as they are, backslashes included.
    if (!a.isEmpty() && !a.contains(needs_quotes)) {
      words << a;
      continue;
    }
    // Backslashes only count before a quote: there they are doubled.
    QString w = QStringLiteral("\"");
    // Backslashes are held back until the next character shows what they mean. Before a quote, n
    // of them become 2n+1, so a\"b is written "a\\\"b"; before another character they stay n.
    int slashes = 0;
    for (QChar c : a) {
      if (c == QLatin1Char('\\')) {
        ++slashes;
        continue;
      }
      if (c == QLatin1Char('"'))
        w += QString(slashes * 2 + 1, QLatin1Char('\\')) + c;
      else
        w += QString(slashes, QLatin1Char('\\')) + c;
      slashes = 0;
    }
    w += QString(slashes * 2, QLatin1Char('\\')) + QLatin1Char('"');
    words << w;
  }
  return words.join(QLatin1Char(' '));
}

// Stops at the first problem, so a refused script leaves one console line. The caller lists just
// the paths its script uses; the MSI builder, for one, leaves out the staging folder.
bool UpdateScripts::_valid(const QStringList& paths, bool windows) const {
  for (const QString& p : paths) {
    if (!is_absolute(p, windows)) {
      engine::print_error(p.isEmpty() ? QStringLiteral("[update] apply script not made: a path is missing")
                                      : QStringLiteral("[update] apply script not made: the path '%1' is not absolute").arg(p));
      return false;
    }
  }
  // Zero and negative numbers address process groups in kill. With 0 the wait loop would test the
  // script's own group, which exists as long as the script does, and would not end.
  if (_in.pid <= 0) {
    engine::print_error(QStringLiteral("[update] apply script not made: no process id to wait for"));
    return false;
  }
  return true;
}

// Chooses what the Linux script starts after the copy. Staged names win over installed ones,
// because the staging folder shows what the install will hold by then.
QString UpdateScripts::_linux_target(const QString& install_dir) const {
  const QString exe = _in.running_executable;
  const QString name = QFileInfo(exe).fileName();
  QStringList candidates;
  // The two faces accept different names. The studio tries the name it runs under first, so a
  // renamed program stays preferred if the new build has it too.
  if (_studio()) {
    if (name.endsWith(QLatin1String(".x86_64"))) candidates << name;
    candidates << QStringLiteral("Zolvar.x86_64") << QStringLiteral("ZolvarEditor.x86_64");
  } else {
    // A client running as a .bin file moves on to the launcher beside it: Zolvar-Client.bin gives
    // Zolvar-Client.x86_64. The length test skips a file named just .bin, which would leave no
    // base name.
    if (name.size() > 4 && name.endsWith(QLatin1String(".bin")))
      candidates << name.chopped(4) + QStringLiteral(".x86_64");
    candidates << QStringLiteral("Zolvar-Client.x86_64") << QStringLiteral("ZolvarClient.x86_64");
  }
  // The test looks in the staging folder, but the path returned lies in the install folder: the
  // file will have been copied there when the script starts it.
  for (const QString& c : candidates)
    if (is_file(join_path(_in.staging_dir, c))) return join_path(install_dir, c);
  // With no known name staged, a client that already runs from an .x86_64 file keeps it, whatever
  // other launchers are installed.
  if (!_studio() && name.endsWith(QLatin1String(".x86_64"))) return exe;
  for (const QString& c : candidates)
    if (is_file(join_path(install_dir, c))) return join_path(install_dir, c);
  return exe;
}

// Looks at the install folder as it stands while the script is being built, before the copy or the
// installer has run. The first name found wins, and the running executable is the fallback.
QString UpdateScripts::_windows_target(const QString& install_dir) const {
  const QStringList names = _studio() ? QStringList{QStringLiteral("Zolvar.exe"), QStringLiteral("ZolvarEditor.exe")}
                                      : QStringList{QStringLiteral("ZolvarClient.exe")};
  for (const QString& n : names)
    if (is_file(join_path(install_dir, n))) return join_path(install_dir, n);
  return _in.running_executable;
}

// The date is left as a command substitution, so the log shows when the script ran and not when it
// was made.
QString UpdateScripts::_header_command() const {
  return _studio() ? QStringLiteral("echo \"=== editor update $(date) ===\"")
                   : QStringLiteral("echo \"=== client update $(date) ===\"");
}

// kill -0 sends no signal; it succeeds as long as the process exists. The interval is formatted
// with a decimal point whatever the system's locale, as sleep needs it.
QString UpdateScripts::_wait_command(double every) const {
  return QStringLiteral("while kill -0 %1 2>/dev/null; do sleep %2; done").arg(_in.pid).arg(every);
}

// The script's state variable steers it. It stays copied when backup and copy both succeed,
// becomes untouched when the backup fails and nothing was changed, and failed when the copy broke
// off and was rolled back. In the last two cases the staging folder and the package remain and the
// old program is started. The package goes after a successful copy, but the staging folder and the
// backup wait until the new build has been seen to start, because the rollback walks the staging
// folder to learn which files to undo.
QString UpdateScripts::_shell_script(const QString& install_dir_in) const {
  const QString install_dir = QDir::cleanPath(install_dir_in);
  // The target names are looked up further down, so nothing is read from disk for inputs that are
  // refused here.
  if (!_valid({_in.update_dir, _in.staging_dir, _in.package_path, install_dir, _in.running_executable}, false))
    return {};
  // The same quoted arguments follow the new build's start and the final exec of the old one.
  QStringList args;
  for (const QString& a : _in.arguments) args << shell_quote(a);
  // These become the case patterns of the marking program. A star in a case pattern also matches
  // slashes, so ./bin/tool.x86_64 is caught in a subfolder too.
  const QString names = _studio() ? QStringLiteral("*.x86_64") : QStringLiteral("*.bin|*.x86_64");
  // Used after a failed copy and after a failed start. The program sits between single quotes, so
  // none of the embedded programs may contain one. With -depth the contents come before their
  // folder, so an added folder goes after its files. The exit status tells whether the backup may
  // be deleted: one failed entry makes it non-zero, and the backup is kept.
  const QString restore =
      QStringLiteral("(cd \"$ZV_STAGE\" && find . -depth ! -name . -exec sh -c '%1' sh {} +)").arg(QLatin1String(RESTORE_PROGRAM));
  // The path the program was running from, not the result of _linux_target: after a rollback the
  // newly chosen name may not exist in the install folder.
  const QString old_build = shell_quote(_in.running_executable);
  // The new build starts in the background and is watched for up to 25 steps of 0.2 s, about 5 s.
  // Still running by then counts as success. If it ended earlier, wait supplies its exit code: 0
  // is accepted, as are 129, 130 and 143, which are 128 plus the signals 1, 2 and 15. Another
  // code, such as 127 for a command not found, leads to the rollback. The exec in the last line is
  // reached just when the old build has to run.
  return shell_text({
      QStringLiteral("#!/bin/sh"),
      QStringLiteral("exec >>%1 2>&1").arg(shell_quote(join_path(_in.update_dir, LOG_NAME))),
      _header_command(),
      _wait_command(0.2),
      QStringLiteral("sleep 0.3"),
      QStringLiteral("ZV_STAGE=") + shell_quote(_in.staging_dir),
      QStringLiteral("ZV_INSTALL=") + shell_quote(install_dir),
      QStringLiteral("ZV_BACKUP=") + shell_quote(join_path(_in.update_dir, BACKUP_DIR)),
      QStringLiteral("export ZV_STAGE ZV_INSTALL ZV_BACKUP"),
      QStringLiteral("# What the copy replaces is kept until the new build has started, so that"),
      QStringLiteral("# a failed copy or a build that does not start can be undone."),
      QStringLiteral("state=copied"),
      QStringLiteral("if ! { rm -rf \"$ZV_BACKUP\" && mkdir -p \"$ZV_BACKUP\" &&"),
      QStringLiteral("    (cd \"$ZV_STAGE\" && find . ! -name . -exec sh -c '%1' sh {} +); }; then")
          .arg(QLatin1String(BACKUP_PROGRAM)),
      QStringLiteral("  state=untouched"),
      QStringLiteral("  echo \"update failed: could not back up the installed files; nothing was copied\""),
      // Each replaced file is unlinked first: a program still running from the
      // install (another window of it) keeps its old copy instead of failing the copy.
      QStringLiteral("elif ! cp -pPR --remove-destination \"$ZV_STAGE/.\" \"$ZV_INSTALL/\"; then"),
      QStringLiteral("  state=failed"),
      QStringLiteral("  echo \"update failed: could not copy the new build into $ZV_INSTALL; restoring the installed build\""),
      QStringLiteral("  if ") + restore + QStringLiteral("; then"),
      QStringLiteral("    rm -rf \"$ZV_BACKUP\""),
      QStringLiteral("  else"),
      QStringLiteral("    echo \"update failed: some files could not be restored; they are kept in $ZV_BACKUP\""),
      QStringLiteral("  fi"),
      QStringLiteral("fi"),
      QStringLiteral("if [ \"$state\" = copied ]; then"),
      QStringLiteral("  (cd \"$ZV_STAGE\" && find . -type f -exec sh -c '%1' sh {} +)")
          .arg(QString::fromLatin1(MARK_PROGRAM).arg(names)),
      QStringLiteral("  rm -f %1").arg(shell_quote(_in.package_path)),
      QStringLiteral("  target=") + shell_quote(_linux_target(install_dir)),
      QStringLiteral("else"),
      QStringLiteral("  echo \"the staging folder and the package are kept; starting the installed build\""),
      QStringLiteral("  target=") + old_build,
      QStringLiteral("fi"),
      QStringLiteral("cd \"$ZV_INSTALL\" || :"),
      QStringLiteral("if [ \"$state\" = copied ]; then"),
      QStringLiteral("  # The new build must come up: one that ends at once with a failure gives way"),
      QStringLiteral("  # to the installed build again. Ended by a hang-up, an interrupt or a request"),
      QStringLiteral("  # to terminate, it was stopped on purpose and stays."),
      (QStringList{QStringLiteral("  \"$target\"")} + args).join(QLatin1Char(' ')) + QStringLiteral(" &"),
      QStringLiteral("  child=$!"),
      QStringLiteral("  n=0"),
      QStringLiteral("  while [ $n -lt %1 ] && kill -0 $child 2>/dev/null; do sleep 0.2; n=$((n+1)); done")
          .arg(START_WATCH_STEPS),
      QStringLiteral("  if kill -0 $child 2>/dev/null; then rc=0; else wait $child; rc=$?; fi"),
      QStringLiteral("  case $rc in 0|129|130|143)"),
      QStringLiteral("    rm -rf \"$ZV_STAGE\" \"$ZV_BACKUP\""),
      QStringLiteral("    exit 0 ;;"),
      QStringLiteral("  esac"),
      QStringLiteral("  echo \"update failed: the new build did not start (exit $rc); restoring the installed build\""),
      QStringLiteral("  if ") + restore + QStringLiteral("; then"),
      QStringLiteral("    rm -rf \"$ZV_STAGE\" \"$ZV_BACKUP\""),
      QStringLiteral("  else"),
      QStringLiteral("    echo \"update failed: some files could not be restored; they are kept in $ZV_BACKUP\""),
      QStringLiteral("  fi"),
      QStringLiteral("  target=") + old_build,
      QStringLiteral("fi"),
      (QStringList{QStringLiteral("exec \"$target\"")} + args).join(QLatin1Char(' ')),
  });
}

// Takes no install folder: the bundle to replace is worked out from the running executable. The
// new bundle is first copied beside the installed one as .new, so that the swap itself consists of
// renames within one folder. If the second rename fails, the old bundle is moved back.
QString UpdateScripts::_macos_script() const {
  // The bundle holds Contents/MacOS/<executable>; anything else is no bundle
  // and must not be swapped out.
  const QFileInfo exe(_in.running_executable);
  const QDir macos_dir = exe.absoluteDir();
  // Two levels up from the executable's folder: /Applications/Zolvar.app/Contents/MacOS/Zolvar
  // leads to /Applications/Zolvar.app.
  const QString bundle = QDir::cleanPath(macos_dir.absolutePath() + QStringLiteral("/../.."));
  if (macos_dir.dirName() != QLatin1String("MacOS") ||
      QFileInfo(macos_dir.absolutePath()).dir().dirName() != QLatin1String("Contents") ||
      !bundle.endsWith(QLatin1String(".app"))) {
    engine::print_error(QStringLiteral("[update] apply script not made: '%1' is not inside an .app bundle")
                            .arg(_in.running_executable));
    return {};
  }
  // Still needed after the bundle test, because absoluteDir completes a relative path from the
  // current folder and could let it get that far.
  if (!_valid({_in.update_dir, _in.staging_dir, _in.package_path, _in.running_executable}, false)) return {};
  // Runs at the end whether or not the swap worked, as $app names the new bundle or the old one by
  // then. The -n asks for a fresh instance, and what follows --args goes to the program.
  QStringList open_command{QStringLiteral("open -n \"$app\" --args")};
  for (const QString& a : _in.arguments) open_command << shell_quote(a);
  // An .old bundle is moved back before leftovers are deleted; in the other order, a swap that had
  // stopped half-way would lose its last installed copy. In the loop over staged bundles the
  // folder is quoted but *.app is not, so the shell expands it. Without a match the pattern stays
  // as text, the folder test fails and staged remains empty.
  return shell_text({
      QStringLiteral("#!/bin/sh"),
      QStringLiteral("exec >>%1 2>&1").arg(shell_quote(join_path(_in.update_dir, LOG_NAME))),
      _header_command(),
      _wait_command(0.2),
      QStringLiteral("sleep 0.5"),
      QStringLiteral("app=") + shell_quote(bundle),
      QStringLiteral("# A swap that stopped half-way left the installed bundle aside."),
      QStringLiteral("if [ ! -e \"$app\" ] && [ -d \"$app.old\" ]; then mv \"$app.old\" \"$app\"; fi"),
      QStringLiteral("rm -rf \"$app.new\" \"$app.old\""),
      QStringLiteral("staged="),
      QStringLiteral("for d in %1*.app; do").arg(shell_quote(_in.staging_dir + QLatin1Char('/'))),
      QStringLiteral("  if [ -d \"$d\" ]; then staged=$d; break; fi"),
      QStringLiteral("done"),
      QStringLiteral("installed=no"),
      QStringLiteral("if [ -z \"$staged\" ]; then"),
      QStringLiteral("  echo \"update failed: no .app bundle in the staging folder\""),
      QStringLiteral("elif ditto \"$staged\" \"$app.new\" ||"),
      QStringLiteral("    { echo \"ditto failed; copying plainly\"; rm -rf \"$app.new\"; cp -pPR \"$staged\" \"$app.new\"; }; then"),
      QStringLiteral("  chmod +x \"$app.new/Contents/MacOS/\"* 2>/dev/null"),
      QStringLiteral("  # The new bundle takes the old one's place by renames; the old one goes last."),
      QStringLiteral("  if [ ! -e \"$app\" ] || mv \"$app\" \"$app.old\"; then"),
      QStringLiteral("    if mv \"$app.new\" \"$app\"; then"),
      QStringLiteral("      installed=yes"),
      QStringLiteral("      rm -rf \"$app.old\""),
      QStringLiteral("    elif [ -e \"$app.old\" ]; then"),
      QStringLiteral("      mv \"$app.old\" \"$app\""),
      QStringLiteral("    fi"),
      QStringLiteral("  fi"),
      QStringLiteral("fi"),
      QStringLiteral("if [ \"$installed\" = yes ]; then"),
      QStringLiteral("  rm -rf %1 %2").arg(shell_quote(_in.staging_dir), shell_quote(_in.package_path)),
      QStringLiteral("else"),
      QStringLiteral("  echo \"update failed: the installed bundle is kept, and so are the staging folder and the package\""),
      QStringLiteral("  rm -rf \"$app.new\""),
      QStringLiteral("fi"),
      open_command.join(QLatin1Char(' ')),
  });
}

// Both Windows scripts begin with these lines and rely on the names set here: $install, $target,
// $package, $arguments and Start-Zolvar.
QStringList UpdateScripts::_powershell_head(const QString& install_dir) const {
  // The Stop preference turns cmdlet errors into exceptions, without which the catch blocks
  // further down would not see them. Start-Zolvar has two branches because Start-Process refuses
  // an empty argument list.
  return {
      QStringLiteral("$ErrorActionPreference = 'Stop'"),
      // Without a transcript the update still runs and the program still comes back.
      QStringLiteral("try { Start-Transcript -Path %1 -Append | Out-Null } catch { }")
          .arg(powershell_quote(windows_path(join_path(_in.update_dir, LOG_NAME)))),
      QStringLiteral("$install = ") + powershell_quote(windows_path(install_dir)),
      QStringLiteral("$target = ") + powershell_quote(windows_path(_windows_target(install_dir))),
      QStringLiteral("$package = ") + powershell_quote(windows_path(_in.package_path)),
      // Start-Process joins a list with bare spaces; one ready-made command
      // line keeps arguments with spaces or quotes whole.
      QStringLiteral("$arguments = ") + powershell_quote(windows_command_line(_in.arguments)),
      QStringLiteral("function Start-Zolvar([string]$exe) {"),
      QStringLiteral("  if ($arguments) {"),
      QStringLiteral("    Start-Process -FilePath $exe -WorkingDirectory $install -ArgumentList $arguments"),
      QStringLiteral("  } else {"),
      QStringLiteral("    Start-Process -FilePath $exe -WorkingDirectory $install"),
      QStringLiteral("  }"),
      QStringLiteral("}"),
  };
}

// Copies the staged files one by one and notes each step, so that a failure can be undone from the
// notes. Unlike the Linux script, it does not watch whether the new build stays up: the backup is
// deleted as soon as the copy is complete.
QString UpdateScripts::_powershell_script(const QString& install_dir_in, bool use_msi) const {
  // Comes before the checks, since an installer package has no staging folder and would be refused
  // for the missing path.
  if (use_msi) return _powershell_msi_script(install_dir_in);
  const QString install_dir = QDir::cleanPath(install_dir_in);
  if (!_valid({_in.update_dir, _in.staging_dir, _in.package_path, install_dir, _in.running_executable}, true))
    return {};
  // Relative names are cut from the full path: with C:\stage as $root, C:\stage\data\a.pak gives
  // data\a.pak. A replaced file enters $replaced after its backup is complete, so a partial backup
  // is not copied back. A new file enters $added before it is copied, so one that broke off is
  // removed as well. $added is undone from the end, which takes contents before their folders.
  // $previous is started after a failure, because $target names the program meant for the updated
  // install.
  return powershell_text(_powershell_head(install_dir) + QStringList{
      QStringLiteral("$stage = ") + powershell_quote(windows_path(_in.staging_dir)),
      QStringLiteral("$backup = ") + powershell_quote(windows_path(join_path(_in.update_dir, BACKUP_DIR))),
      QStringLiteral("$previous = ") + powershell_quote(windows_path(_in.running_executable)),
      QStringLiteral("try {"),
      QStringLiteral("  Wait-Process -Id %1 -ErrorAction SilentlyContinue").arg(_in.pid),
      QStringLiteral("  Start-Sleep -Milliseconds 400"),
      QStringLiteral("  # What the copy replaces is kept, so that a failed copy can be undone."),
      QStringLiteral("  $replaced = New-Object System.Collections.Generic.List[object]"),
      QStringLiteral("  $added = New-Object System.Collections.Generic.List[string]"),
      QStringLiteral("  $copied = $false"),
      QStringLiteral("  try {"),
      QStringLiteral("    if (Test-Path -LiteralPath $backup) { Remove-Item -LiteralPath $backup -Recurse -Force }"),
      QStringLiteral("    $root = (Get-Item -LiteralPath $stage).FullName.TrimEnd('\\')"),
      QStringLiteral("    foreach ($item in Get-ChildItem -LiteralPath $root -Recurse -Force) {"),
      QStringLiteral("      $rel = $item.FullName.Substring($root.Length + 1)"),
      QStringLiteral("      $dest = Join-Path $install $rel"),
      QStringLiteral("      if ($item.PSIsContainer) {"),
      QStringLiteral("        if (-not (Test-Path -LiteralPath $dest)) {"),
      QStringLiteral("          [void][System.IO.Directory]::CreateDirectory($dest)"),
      QStringLiteral("          $added.Add($dest)"),
      QStringLiteral("        }"),
      QStringLiteral("      } else {"),
      QStringLiteral("        if (Test-Path -LiteralPath $dest) {"),
      QStringLiteral("          $kept = Join-Path $backup $rel"),
      QStringLiteral("          [void][System.IO.Directory]::CreateDirectory((Split-Path -Parent $kept))"),
      QStringLiteral("          [System.IO.File]::Copy($dest, $kept, $true)"),
      QStringLiteral("          $replaced.Add(@($kept, $dest))"),
      QStringLiteral("        } else {"),
      QStringLiteral("          $added.Add($dest)"),
      QStringLiteral("        }"),
      QStringLiteral("        [System.IO.File]::Copy($item.FullName, $dest, $true)"),
      QStringLiteral("      }"),
      QStringLiteral("    }"),
      QStringLiteral("    $copied = $true"),
      QStringLiteral("  } catch {"),
      QStringLiteral("    Write-Warning ('update failed, restoring the installed build: ' + $_.Exception.Message)"),
      QStringLiteral("    $unrestored = $false"),
      QStringLiteral("    foreach ($pair in $replaced) {"),
      QStringLiteral("      try {"),
      QStringLiteral("        [System.IO.File]::Copy($pair[0], $pair[1], $true)"),
      QStringLiteral("      } catch {"),
      QStringLiteral("        $unrestored = $true"),
      QStringLiteral("        Write-Warning ('could not restore ' + $pair[1] + ': ' + $_.Exception.Message)"),
      QStringLiteral("      }"),
      QStringLiteral("    }"),
      QStringLiteral("    for ($i = $added.Count - 1; $i -ge 0; $i--) {"),
      QStringLiteral("      Remove-Item -LiteralPath $added[$i] -Recurse -Force -ErrorAction SilentlyContinue"),
      QStringLiteral("    }"),
      QStringLiteral("    if ($unrestored) {"),
      QStringLiteral("      Write-Warning ('the replaced files are kept in ' + $backup)"),
      QStringLiteral("    } else {"),
      QStringLiteral("      Remove-Item -LiteralPath $backup -Recurse -Force -ErrorAction SilentlyContinue"),
      QStringLiteral("    }"),
      QStringLiteral("  }"),
      QStringLiteral("  if ($copied) {"),
      QStringLiteral("    Remove-Item -LiteralPath $stage -Recurse -Force -ErrorAction SilentlyContinue"),
      QStringLiteral("    Remove-Item -LiteralPath $package -Force -ErrorAction SilentlyContinue"),
      QStringLiteral("    Remove-Item -LiteralPath $backup -Recurse -Force -ErrorAction SilentlyContinue"),
      QStringLiteral("    Start-Zolvar $target"),
      QStringLiteral("  } else {"),
      QStringLiteral("    Write-Warning 'the staging folder and the package are kept; starting the installed build'"),
      QStringLiteral("    Start-Zolvar $previous"),
      QStringLiteral("  }"),
      QStringLiteral("} finally {"),
      QStringLiteral("  Stop-Transcript | Out-Null"),
      QStringLiteral("  Remove-Item -LiteralPath $PSCommandPath -Force -ErrorAction SilentlyContinue"),
      QStringLiteral("}"),
  });
}

// Leaves the file work to msiexec, so there is no backup or rollback of its own here. A failed
// signature check or a bad exit code throws, and the catch block starts $target just as the normal
// path does.
QString UpdateScripts::_powershell_msi_script(const QString& install_dir_in) const {
  const QString install_dir = QDir::cleanPath(install_dir_in);
  // The staging folder is left out on purpose: this script does not use it.
  if (!_valid({_in.update_dir, _in.package_path, install_dir, _in.running_executable}, true)) return {};
  // The script compares the signer's name with this text exactly, upper and lower case included,
  // so a blank name could not identify a signer. Trimming serves this test alone; the text goes
  // into the script unchanged.
  if (_in.publisher.trimmed().isEmpty()) {
    engine::print_error(QStringLiteral("[update] installer script not made: no publisher to check the signature against"));
    return {};
  }
  // The signature test stands before msiexec, so a mismatch throws before anything is installed.
  // -Wait and -PassThru belong together: the script needs the finished process to read its exit
  // code. Both the temporary copy and the package are deleted before that code is judged, so a
  // failed installation does not keep the package.
  return powershell_text(_powershell_head(install_dir) + QStringList{
      QStringLiteral("$log = ") + powershell_quote(windows_path(join_path(_in.update_dir, MSI_LOG_NAME))),
      QStringLiteral("$publisher = ") + powershell_quote(_in.publisher),
      QStringLiteral("try {"),
      QStringLiteral("  Wait-Process -Id %1 -ErrorAction SilentlyContinue").arg(_in.pid),
      QStringLiteral("  Start-Sleep -Milliseconds 400"),
      QStringLiteral("  $msi = Join-Path ([System.IO.Path]::GetTempPath()) %1")
          .arg(powershell_quote(_studio() ? STUDIO_MSI_NAME : CLIENT_MSI_NAME)),
      QStringLiteral("  Copy-Item -LiteralPath $package -Destination $msi -Force"),
      QStringLiteral("  # The package lay in a folder the user can write since it was checked;"),
      QStringLiteral("  # the copy that runs is checked again."),
      QStringLiteral("  $signature = Get-AuthenticodeSignature -LiteralPath $msi"),
      QStringLiteral("  $signer = ''"),
      QStringLiteral("  if ($signature.SignerCertificate) {"),
      QStringLiteral("    $signer = $signature.SignerCertificate.GetNameInfo([System.Security.Cryptography.X509Certificates.X509NameType]::SimpleName, $false)"),
      QStringLiteral("  }"),
      QStringLiteral("  if ($signature.Status -ne [System.Management.Automation.SignatureStatus]::Valid -or $signer -cne $publisher) {"),
      QStringLiteral("    throw ('installer signature check failed: status ' + $signature.Status + ', signer \"' + $signer + '\", expected \"' + $publisher + '\"')"),
      QStringLiteral("  }"),
      QStringLiteral("  $process = Start-Process -FilePath 'msiexec.exe' -Verb RunAs -Wait -PassThru -ArgumentList ('/i \"' + $msi + '\" /quiet /norestart /L*V \"' + $log + '\"')"),
      QStringLiteral("  Write-Host ('msiexec exit: ' + $process.ExitCode)"),
      QStringLiteral("  Remove-Item -LiteralPath $msi -Force -ErrorAction SilentlyContinue"),
      QStringLiteral("  Remove-Item -LiteralPath $package -Force -ErrorAction SilentlyContinue"),
      QStringLiteral("  # 3010: installed, a restart of the computer is pending."),
      QStringLiteral("  if ($process.ExitCode -ne 0 -and $process.ExitCode -ne 3010) {"),
      QStringLiteral("    throw ('msiexec failed: ' + $process.ExitCode)"),
      QStringLiteral("  }"),
      QStringLiteral("  Start-Zolvar $target"),
      QStringLiteral("} catch {"),
      QStringLiteral("  Write-Warning $_.Exception.Message"),
      QStringLiteral("  Start-Zolvar $target"),
      QStringLiteral("} finally {"),
      QStringLiteral("  Stop-Transcript | Out-Null"),
      QStringLiteral("  Remove-Item -LiteralPath $PSCommandPath -Force -ErrorAction SilentlyContinue"),
      QStringLiteral("}"),
  });
}

// The file name is filled in even when no script could be made, so callers must test bytes. macOS
// uses neither install_dir nor use_msi, and Linux ignores use_msi. The shell scripts get no byte
// order mark, because #! has to be the first thing in the file.
UpdateScripts::ApplyScript UpdateScripts::apply_script(Platform platform, const QString& install_dir,
                                                       bool use_msi) const {
  switch (platform) {
  case Platform::LINUX:
    return {SHELL_SCRIPT_NAME, _shell_script(install_dir).toUtf8()};
  case Platform::MACOS:
    return {SHELL_SCRIPT_NAME, _macos_script().toUtf8()};
  case Platform::WINDOWS: {
    const QString text = _powershell_script(install_dir, use_msi);
    // An empty text must stay empty: with the mark in front, a refused script would look like a
    // file of three bytes.
    return {POWERSHELL_SCRIPT_NAME, text.isEmpty() ? QByteArray() : QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8()};
  }
  }
  return {};
}
