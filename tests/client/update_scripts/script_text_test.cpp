// The generated texts: quoting, line ends, the fixed files they name, and
// whole scripts against reviewed fixture texts.

#include "client/update_scripts.h"
#include "support/console_capture.h"
#include "support/test_util.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Face = UpdateScriptInputs::Face;

// Gives a complete set of inputs that yields a script; tests then spoil or replace single fields.
// The second argument holds both kinds of quote, a dollar sign and blanks, so that a quoting slip
// shows in the text. The pid is only printed into the script, as these texts are not run here.
UpdateScriptInputs linux_inputs(Face face, const QString& exe) {
  UpdateScriptInputs in;
  in.face = face;
  in.update_dir = QStringLiteral("/home/ana/.local/share/zolvar/update");
  in.staging_dir = in.update_dir + QStringLiteral("/stage");
  in.package_path = in.update_dir + QStringLiteral("/client.zip");
  in.running_executable = exe;
  in.pid = 4321;
  in.arguments = {QStringLiteral("--client"), QStringLiteral("it's $HOME \"x\"")};
  return in;
}

// Leaves face at its default. The running executable lies inside an .app bundle, and both that
// path and the update folder contain blanks, so unquoted paths would fall apart in the script.
UpdateScriptInputs macos_inputs() {
  UpdateScriptInputs in;
  in.update_dir = QStringLiteral("/Users/ana/Library/Application Support/zolvar/update");
  in.staging_dir = in.update_dir + QStringLiteral("/stage");
  in.package_path = in.update_dir + QStringLiteral("/client.zip");
  in.running_executable = QStringLiteral("/Applications/Zolvar Client.app/Contents/MacOS/Zolvar");
  in.pid = 4321;
  in.arguments = {QStringLiteral("--client"), QStringLiteral("it's $HOME \"x\"")};
  return in;
}

// Paths are given with forward slashes; the installer script is expected to show them with
// backslashes, as in the $log line checked further down. The publisher matters for the installer
// form, which is refused without one.
UpdateScriptInputs windows_inputs(Face face) {
  UpdateScriptInputs in;
  in.face = face;
  in.update_dir = QStringLiteral("C:/Users/ana/AppData/Roaming/zolvar/update");
  in.staging_dir = in.update_dir + QStringLiteral("/stage");
  in.package_path = in.update_dir + QStringLiteral("/client.zip");
  in.running_executable = QStringLiteral("C:/Program Files/Zolvar/Zolvar.exe");
  in.pid = 4321;
  in.arguments = {QStringLiteral("--client"), QStringLiteral("it's $HOME \"x\"")};
  in.publisher = QStringLiteral("Zolvar Software");
  return in;
}

// Splits a Windows command line the way the C runtime does for argv[1..].
QStringList split_windows_command_line(const QString& line) {
  QStringList out;
  int i = 0;
  const int n = int(line.size());
  // Each pass skips the blanks and then collects one argument. Trailing blanks lead to the break
  // below and add nothing.
  while (true) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= n) break;
    // Added to the list even when it stays empty, so that a pair of quotes with nothing between
    // them counts as an empty argument.
    QString arg;
    bool quoted = false;
    while (i < n && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      // Backslashes are special only in front of a quote, so the whole run is counted before
      // anything is added. Two and a quote give one backslash, and the quote opens or closes a
      // quoted part. Three and a quote give one backslash and a literal quote. In front of another
      // character, or at the end, the run is kept as it is.
      int slashes = 0;
      while (i < n && line[i] == '\\') {
        ++slashes;
        ++i;
      }
      if (i < n && line[i] == '"') {
        arg += QString(slashes / 2, '\\');
        if (slashes % 2) {
          arg += '"';
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        arg += QString(slashes, '\\');
        // After a run of backslashes the next character may be a blank that ends the argument, or
        // the line may be over. Both must be left to the outer conditions; taking the character
        // regardless would swallow the separator or read past the end.
        if (i < n && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
      }
    }
    out << arg;
  }
  return out;
}

// A file that cannot be opened reads as empty text, so a missing fixture shows up as a mismatch in
// expect_fixture.
QString read_text(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Compares with a reviewed fixture; ZV_WRITE_FIXTURES=1 writes it instead.
void expect_fixture(const QString& name, QString text) {
  // Fixtures are kept with plain line feeds for both shells. A wrong line end therefore goes
  // unnoticed here and is caught by the LineEndsPerShell test instead.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  const QString path = zvtest::fixture(QStringLiteral("update_scripts/") + name);
  // In this mode nothing is compared, so a run with the variable set says nothing about whether
  // the texts are right.
  if (qEnvironmentVariable("ZV_WRITE_FIXTURES") == QLatin1String("1")) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
    return;
  }
  EXPECT_EQ(read_text(path).toStdString(), text.toStdString()) << "fixture " << path.toStdString();
}

// With -n the shell parses the file and runs none of it. The result is 0 when the syntax is
// accepted and -1 when the file cannot be written. The call waits for the shell, so the temporary
// folder is still there while it reads.
int sh_syntax_check(const QString& text) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("check.sh"));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return -1;
  f.write(text.toUtf8());
  f.close();
  return QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-n"), path});
}

}  // namespace

TEST(UpdateScriptQuoting, ShellAndPowerShellLiterals) {
  struct Case {
    QString text, shell, powershell;
  };
  // A single-quoted shell string cannot hold a single quote, so the string is closed, an escaped
  // quote added and the string opened again: it's becomes 'it'\''s'. PowerShell doubles the quote
  // instead: 'it''s'. Dollar signs, backticks and backslashes stay untouched, as neither shell
  // gives them a meaning inside single quotes. Empty text must still give a pair of quotes, or the
  // argument would vanish.
  const Case cases[] = {
      {QStringLiteral("it's $HOME \"x\""), QStringLiteral("'it'\\''s $HOME \"x\"'"),
       QStringLiteral("'it''s $HOME \"x\"'")},
      {QString(), QStringLiteral("''"), QStringLiteral("''")},
      {QStringLiteral("''"), QStringLiteral("''\\'''\\'''"), QStringLiteral("''''''")},
      {QStringLiteral("$(rm -rf ~) `x` \\"), QStringLiteral("'$(rm -rf ~) `x` \\'"),
       QStringLiteral("'$(rm -rf ~) `x` \\'")},
      // PowerShell closes a single-quoted string at typographic quotes too.
      {QString::fromUtf8("Ana\u2019s \u2018x\u201B\u201A"), QString::fromUtf8("'Ana\u2019s \u2018x\u201B\u201A'"),
       QString::fromUtf8("'Ana\u2019\u2019s \u2018\u2018x\u201B\u201B\u201A\u201A'")},
      // A line break inside a PowerShell literal would take the file's CR LF.
      {QStringLiteral("a\nb"), QStringLiteral("'a\nb'"), QStringLiteral("('a' + [char]10 + 'b')")},
      {QStringLiteral("\r\n"), QStringLiteral("'\r\n'"), QStringLiteral("('' + [char]13 + [char]10)")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UpdateScripts::shell_quote(c.text), c.shell) << c.text.toStdString();
    EXPECT_EQ(UpdateScripts::powershell_quote(c.text), c.powershell) << c.text.toStdString();
  }
}

TEST(UpdateScriptQuoting, ShellWordsReachAProgramUnchanged) {
  const QStringList words = {QStringLiteral("it's $HOME \"x\""), QString(), QStringLiteral("a  b"),
                             QStringLiteral("'"), QStringLiteral("$(echo no)\nline two"), QStringLiteral("*")};
  QStringList quoted;
  for (const QString& w : words) quoted << UpdateScripts::shell_quote(w);
  // The quoted words go through the shell's own parser.
  QProcess run;
  // printf ends each word with a zero byte. No argument can contain one, so the output splits
  // without doubt even though one of the words has a line break in it.
  run.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("printf '%s\\0' ") + quoted.join(QLatin1Char(' '))});
  ASSERT_TRUE(run.waitForFinished(5000));
  QStringList back = QString::fromUtf8(run.readAllStandardOutput()).split(QChar(0));
  // The last zero byte leaves one empty piece behind it. Just that piece goes; the empty word in
  // the middle of the list has to remain.
  back.removeLast();
  EXPECT_EQ(back, words);
}

TEST(UpdateScriptQuoting, WindowsCommandLineSplitsBackIntoTheSameArguments) {
  // Each row is a whole argument list. The hard case is a path with a blank and a closing
  // backslash: the blank calls for quotes, and the backslash then has to be doubled, or it would
  // escape the closing quote and join the next argument on.
  const QStringList cases[] = {
      {QStringLiteral("it's $HOME \"x\""), QStringLiteral("--client")},
      {QString(), QStringLiteral("a b"), QStringLiteral("tab\there")},
      {QStringLiteral("C:\\Program Files\\"), QStringLiteral("back\\\\slash\\\"quote"), QStringLiteral("\\\\")},
      {QStringLiteral("plain"), QStringLiteral("C:\\dir\\file.txt"), QStringLiteral("\"")},
  };
  for (const QStringList& args : cases) {
    const QString line = UpdateScripts::windows_command_line(args);
    EXPECT_EQ(split_windows_command_line(line), args) << line.toStdString();
  }
  // The round trip would also accept needless quotes, so the exact text is checked once: plain
  // words stay bare, and a backslash with no quote after it is not doubled.
  EXPECT_EQ(UpdateScripts::windows_command_line({QStringLiteral("--client"), QStringLiteral("C:\\x")}),
            QStringLiteral("--client C:\\x"));
  EXPECT_EQ(UpdateScripts::windows_command_line({}), QString());
}

TEST(UpdateScriptText, LineEndsPerShell) {
  const QString shells[] = {
      UpdateScripts(linux_inputs(Face::CLIENT, QStringLiteral("/opt/z/z.bin")))._shell_script(QStringLiteral("/opt/z")),
      UpdateScripts(macos_inputs())._macos_script(),
  };
  for (const QString& text : shells) {
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.startsWith(QStringLiteral("#!/bin/sh\n")));
    EXPECT_TRUE(text.endsWith(QLatin1Char('\n')));
    EXPECT_FALSE(text.contains(QLatin1Char('\r')));
  }
  for (bool msi : {false, true}) {
    for (Face face : {Face::CLIENT, Face::STUDIO}) {
      const QString text = UpdateScripts(windows_inputs(face))._powershell_script(QStringLiteral("C:/Zolvar"), msi);
      ASSERT_FALSE(text.isEmpty());
      EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
      // Equal counts of LF, CR and CR LF mean that neither character occurs alone, in the middle
      // of the text either.
      EXPECT_EQ(text.count(QLatin1Char('\n')), text.count(QStringLiteral("\r\n")));
      EXPECT_EQ(text.count(QLatin1Char('\r')), text.count(QStringLiteral("\r\n")));
    }
  }
}

TEST(UpdateScriptText, HeaderLogAndCleanUpPerFace) {
  const QString client =
      UpdateScripts(linux_inputs(Face::CLIENT, QStringLiteral("/opt/z/z.bin")))._shell_script(QStringLiteral("/opt/z"));
  const QString studio =
      UpdateScripts(linux_inputs(Face::STUDIO, QStringLiteral("/opt/z/z.x86_64")))._shell_script(QStringLiteral("/opt/z"));
  EXPECT_TRUE(client.contains(QStringLiteral("echo \"=== client update $(date) ===\"")));
  EXPECT_TRUE(studio.contains(QStringLiteral("echo \"=== editor update $(date) ===\"")));
  // From this line on, output and errors of the script both go to the end of update.log.
  EXPECT_TRUE(client.contains(QStringLiteral("exec >>'/home/ana/.local/share/zolvar/update/update.log' 2>&1\n")));
  // The client counts .bin files as programs as well; the studio knows .x86_64 alone, which the
  // run tests confirm on real files.
  EXPECT_TRUE(client.contains(QStringLiteral("case \"$p\" in *.bin|*.x86_64) x=1 ;; esac")));
  EXPECT_TRUE(studio.contains(QStringLiteral("case \"$p\" in *.x86_64) x=1 ;; esac")));
  EXPECT_FALSE(studio.contains(QStringLiteral("*.bin")));
  // exec hands the shell's process over to the target, and the arguments follow as quoted words.
  EXPECT_TRUE(client.contains(QStringLiteral("exec \"$target\" '--client' 'it'\\''s $HOME \"x\"'\n")));
}

TEST(UpdateScriptText, InstallerScriptRunsTheCheckedCopyQuietlyAndLogs) {
  for (Face face : {Face::CLIENT, Face::STUDIO}) {
    const QString text = UpdateScripts(windows_inputs(face))._powershell_msi_script(QStringLiteral("C:/Program Files/Zolvar"));
    const QString msi = face == Face::CLIENT ? QStringLiteral("zolvar-client-update.msi")
                                             : QStringLiteral("zolvar-editor-update.msi");
    // The installer is copied to the temporary folder under a name of its own for each face.
    EXPECT_TRUE(text.contains(QStringLiteral("Join-Path ([System.IO.Path]::GetTempPath()) '") + msi + "'"));
    EXPECT_TRUE(text.contains(QStringLiteral("$log = 'C:\\Users\\ana\\AppData\\Roaming\\zolvar\\update\\msi-install.log'")));
    EXPECT_TRUE(text.contains(QStringLiteral("-ArgumentList ('/i \"' + $msi + '\" /quiet /norestart /L*V \"' + $log + '\"')")));
    EXPECT_TRUE(text.contains(QStringLiteral("-Verb RunAs -Wait -PassThru")));
    // Exit codes 0 and 3010 both pass. Another value throws, with the code in the message, so that
    // it can be found in the log.
    EXPECT_TRUE(text.contains(QStringLiteral("if ($process.ExitCode -ne 0 -and $process.ExitCode -ne 3010)")));
    EXPECT_TRUE(text.contains(QStringLiteral("throw ('msiexec failed: ' + $process.ExitCode)")));
    EXPECT_TRUE(text.contains(QStringLiteral("Write-Host ('msiexec exit: ' + $process.ExitCode)")));
    EXPECT_TRUE(text.contains(QStringLiteral("$publisher = 'Zolvar Software'")));
    // The signature check stands between the copy and the installer.
    const auto copy = text.indexOf(QStringLiteral("Copy-Item -LiteralPath $package -Destination $msi"));
    const auto check = text.indexOf(QStringLiteral("Get-AuthenticodeSignature -LiteralPath $msi"));
    const auto run = text.indexOf(QStringLiteral("'msiexec.exe'"));
    // indexOf gives -1 for text that is not there, and copy > 0 with the rising order rules that
    // out for all three. The order matters because the signature is read from $msi, the very file
    // that msiexec then gets; a check made before the copy would be about another file.
    EXPECT_TRUE(copy > 0 && copy < check && check < run);
  }
  // No publisher, nothing to check against: no installer script.
  UpdateScriptInputs in = windows_inputs(Face::CLIENT);
  // Two blanks, so a name made of blanks counts as no name.
  in.publisher = QStringLiteral("  ");
  zvtest::ConsoleCapture console;
  EXPECT_TRUE(UpdateScripts(in)._powershell_script(QStringLiteral("C:/Zolvar"), true).isEmpty());
  EXPECT_TRUE(console.has(QStringLiteral("no publisher")));
}

TEST(UpdateScriptText, BadInputsGiveNoScript) {
  struct Case {
    const char* what;
    std::function<void(UpdateScriptInputs&)> change;
  };
  const Case cases[] = {
      {"relative staging folder", [](UpdateScriptInputs& in) { in.staging_dir = QStringLiteral("stage"); }},
      {"empty package", [](UpdateScriptInputs& in) { in.package_path.clear(); }},
      {"empty update folder", [](UpdateScriptInputs& in) { in.update_dir.clear(); }},
      {"no process id", [](UpdateScriptInputs& in) { in.pid = 0; }},
  };
  // The inputs are built anew for each row, so one thing is wrong at a time, and the same change
  // has to stop the scripts of all three systems.
  for (const Case& c : cases) {
    UpdateScriptInputs lin = linux_inputs(Face::CLIENT, QStringLiteral("/opt/z/z.bin"));
    UpdateScriptInputs mac = macos_inputs();
    UpdateScriptInputs win = windows_inputs(Face::CLIENT);
    c.change(lin);
    c.change(mac);
    c.change(win);
    zvtest::ConsoleCapture console;
    EXPECT_TRUE(UpdateScripts(lin)._shell_script(QStringLiteral("/opt/z")).isEmpty()) << c.what;
    EXPECT_TRUE(UpdateScripts(mac)._macos_script().isEmpty()) << c.what;
    EXPECT_TRUE(UpdateScripts(win)._powershell_script(QStringLiteral("C:/Zolvar"), false).isEmpty()) << c.what;
    EXPECT_TRUE(console.has(QStringLiteral("apply script not made"))) << c.what;
  }
  // A Linux path is no Windows path and the other way round.
  EXPECT_TRUE(UpdateScripts(windows_inputs(Face::CLIENT))._shell_script(QStringLiteral("/opt/z")).isEmpty());
  EXPECT_TRUE(UpdateScripts(linux_inputs(Face::CLIENT, QStringLiteral("/opt/z/z.bin")))
                  ._powershell_script(QStringLiteral("/opt/z"), false)
                  .isEmpty());
  // A network share is accepted as the install folder, although it has no drive letter.
  EXPECT_FALSE(UpdateScripts(windows_inputs(Face::CLIENT))
                   ._powershell_script(QStringLiteral("\\\\server\\share\\Zolvar"), false)
                   .isEmpty());
}

TEST(UpdateScriptText, ApplyScriptNamesAndEncodings) {
  const UpdateScripts lin(linux_inputs(Face::CLIENT, QStringLiteral("/opt/z/z.bin")));
  const auto sh = lin.apply_script(UpdateScripts::Platform::LINUX, QStringLiteral("/opt/z"), false);
  EXPECT_EQ(sh.file_name, QStringLiteral("apply_update.sh"));
  // Plain UTF-8 with nothing in front, since #! has to be the first bytes of the file.
  EXPECT_EQ(sh.bytes, lin._shell_script(QStringLiteral("/opt/z")).toUtf8());

  const UpdateScripts mac(macos_inputs());
  EXPECT_EQ(mac.apply_script(UpdateScripts::Platform::MACOS, QString(), false).bytes, mac._macos_script().toUtf8());

  UpdateScriptInputs in = windows_inputs(Face::CLIENT);
  // The accented letter makes the encoding matter; in a pure ASCII path a wrong code page would go
  // unnoticed.
  in.update_dir = QString::fromUtf8("C:/Users/Jos\u00e9/AppData/Roaming/zolvar/update");
  const UpdateScripts win(in);
  for (bool msi : {false, true}) {
    const auto ps = win.apply_script(UpdateScripts::Platform::WINDOWS, QStringLiteral("C:/Zolvar"), msi);
    EXPECT_EQ(ps.file_name, QStringLiteral("apply_update.ps1"));
    // Windows PowerShell reads a file without a byte order mark in the ANSI code page.
    EXPECT_TRUE(ps.bytes.startsWith("\xEF\xBB\xBF"));
    // The mark is three bytes long, and what follows must be the same text that _powershell_script
    // gives.
    EXPECT_EQ(ps.bytes.mid(3), win._powershell_script(QStringLiteral("C:/Zolvar"), msi).toUtf8());
  }
  // A refused script must give no bytes at all, not a lone byte order mark, because callers take
  // empty bytes as the sign of refusal.
  in.pid = 0;
  EXPECT_TRUE(UpdateScripts(in).apply_script(UpdateScripts::Platform::WINDOWS, QStringLiteral("C:/Zolvar"), false).bytes.isEmpty());
}

TEST(UpdateScriptText, WholeScriptsMatchTheReviewedTexts) {
  const QString linux_client =
      UpdateScripts(linux_inputs(Face::CLIENT, QStringLiteral("/opt/zolvar/Zolvar-Client.bin")))
          ._shell_script(QStringLiteral("/opt/zolvar"));
  const QString linux_studio = UpdateScripts(linux_inputs(Face::STUDIO, QStringLiteral("/opt/zolvar-studio/x.x86_64")))
                                   ._shell_script(QStringLiteral("/opt/zolvar-studio"));
  const QString macos = UpdateScripts(macos_inputs())._macos_script();
  UpdateScriptInputs archive = windows_inputs(Face::CLIENT);
  archive.running_executable = QStringLiteral("C:/Users/ana/AppData/Local/Zolvar/ZolvarClient.exe");
  const QString windows_archive =
      UpdateScripts(archive)._powershell_script(QStringLiteral("C:/Users/ana/AppData/Local/Zolvar"), false);
  // The archive form is built for the client and the installer form for the studio, so two Windows
  // fixtures cover both faces and both forms.
  const QString windows_msi =
      UpdateScripts(windows_inputs(Face::STUDIO))._powershell_script(QStringLiteral("C:/Program Files/Zolvar"), true);

  expect_fixture(QStringLiteral("linux_client.sh"), linux_client);
  expect_fixture(QStringLiteral("macos_client.sh"), macos);
  expect_fixture(QStringLiteral("windows_client_archive.ps1"), windows_archive);
  expect_fixture(QStringLiteral("windows_studio_msi.ps1"), windows_msi);
  // linux_studio has no fixture and is held only to the shell's parser. The PowerShell texts are
  // compared but not parsed.
  for (const QString& text : {linux_client, linux_studio, macos}) EXPECT_EQ(sh_syntax_check(text), 0);
}
