// The shell scripts run for real: a stand-in program they wait for, a staged
// build, and a restarted program that writes down how it was started. The
// macOS script runs with stand-ins for the system's ditto and open.

#include "client/update_scripts.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <utime.h>

namespace {

// Each entry would be damaged by a missing or doubled quoting step: the empty one would vanish,
// the line break would split its word, $HOME would be replaced, and the star would turn into file
// names.
const QStringList ARGUMENTS = {QStringLiteral("--client"), QStringLiteral("it's $HOME \"x\""), QString(),
                               QStringLiteral("two\nlines"), QStringLiteral("*")};

// Writes its arguments one file each, its folder, and whether the stand-in
// had ended when it started.
QString recorder(const QString& out_dir, const QString& label, const QString& ended_marker) {
  // The result is itself a shell script, so both paths go in quoted. The label goes in bare and
  // has to be a plain word.
  const QString out = UpdateScripts::shell_quote(out_dir);
  // printf without a line end keeps an argument byte for byte, even one that contains a line
  // break. The who file is the one that apply() looks for. The ended file says yes only if the
  // marker already existed at that moment, which is how a test can tell that the script waited.
  return QStringLiteral(
             "#!/bin/sh\n"
             "mkdir -p %1\n"
             "i=0\n"
             "for a do printf '%s' \"$a\" > %1/arg$i; i=$((i+1)); done\n"
             "echo $# > %1/count\n"
             "pwd > %1/cwd\n"
             "echo %2 > %1/who\n"
             "if [ -e %3 ]; then echo yes; else echo no; fi > %1/ended\n")
      .arg(out, label, UpdateScripts::shell_quote(ended_marker));
}

// Creates the folders on the way and replaces an existing file. The mode is set by a separate
// chmod because a mode given at creation would be cut by the process's umask. A failed ASSERT
// leaves this function only; the calling test goes on.
void write_file(const QString& path, const QByteArray& bytes, int mode = 0644) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(bytes);
  f.close();
  ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}

QByteArray read_file(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// lstat looks at a link itself and not at its target. The result keeps the permission bits alone
// and is -1 when the entry cannot be read.
int mode_of(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Every entry below a folder: its kind, content or link target, and mode.
std::map<std::string, std::string> snapshot(const QString& dir) {
  // Keyed by the path relative to the folder, so two snapshots are equal just when the same
  // entries exist with the same kind, content and file mode. Modes of folders and times are not
  // recorded, so a change in those goes unseen.
  std::map<std::string, std::string> out;
  QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info(path);
    QString what;
    // Links are asked about first because isDir follows them: a link to a folder would otherwise
    // be recorded as a folder.
    if (info.isSymLink())
      what = QStringLiteral("link ") + info.symLinkTarget();
    else if (info.isDir())
      what = QStringLiteral("dir");
    else
      what = QStringLiteral("file ") + QString::fromUtf8(read_file(path)) + QStringLiteral(" mode ") +
             QString::number(mode_of(path), 8);
    out[QDir(dir).relativeFilePath(path).toStdString()] = what.toStdString();
  }
  return out;
}

// Lays out one update below a temporary folder and runs the generated script on it. The members
// are initialised in the order they are declared, and each path is built from those above it, so
// root has to stay first and install and update have to come before the paths below them. The
// started folder and the marker lie outside install and stage, so a snapshot of those does not
// pick them up. The temporary folder is removed when the object ends.
struct UpdateRun {
  QTemporaryDir root;
  QString install = root.filePath(QStringLiteral("install"));
  QString update = root.filePath(QStringLiteral("update"));
  QString stage = update + QStringLiteral("/stage");
  QString package = update + QStringLiteral("/client.zip");
  QString ended = root.filePath(QStringLiteral("stand-in-ended"));
  QString out = root.filePath(QStringLiteral("started"));
  QString log() const { return update + QStringLiteral("/update.log"); }
  // The program that counts as running and is named to the script; a test may point it elsewhere
  // before apply().
  QString running = install + QStringLiteral("/game.bin");
  UpdateScripts::Platform platform = UpdateScripts::Platform::LINUX;
  QString tools;  // put first on the search path when set

  UpdateRun() {
    QDir().mkpath(install);
    QDir().mkpath(stage);
    // Filler and no real archive: the build is already unpacked in stage, and the package is there
    // to show whether the script removes or keeps it.
    write_file(package, QByteArray(2048, 'z'));
    // The running build: started again when the update does not take.
    write_file(install + QStringLiteral("/game.bin"), recorder(out, QStringLiteral("old"), ended).toUtf8(), 0755);
  }

  // Runs the script while a stand-in program lives; true when the restarted
  // program has written its record.
  bool apply(UpdateScriptInputs::Face face = UpdateScriptInputs::Face::CLIENT) {
    QProcess stand_in;
    // Lives for 0.6 seconds and creates the marker as its last act. It has to be started before
    // the inputs are filled in, since they carry its process id.
    stand_in.start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("sleep 0.6; : > ") + UpdateScripts::shell_quote(ended)});
    if (!stand_in.waitForStarted(5000)) return false;

    UpdateScriptInputs in;
    in.face = face;
    in.update_dir = update;
    in.staging_dir = stage;
    in.package_path = package;
    in.running_executable = running;
    in.pid = stand_in.processId();
    in.arguments = ARGUMENTS;
    // An empty script means the inputs were refused. That ends the run as a failure before
    // anything is started.
    const auto script = UpdateScripts(in).apply_script(platform, install, false);
    if (script.bytes.isEmpty()) return false;
    const QString path = update + QLatin1Char('/') + script.file_name;
    write_file(path, script.bytes);

    QProcess sh;
    if (!tools.isEmpty()) {
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      // Placed in front, so that a tool of the same name in that folder is found before the
      // system's own.
      env.insert(QStringLiteral("PATH"), tools + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
      sh.setProcessEnvironment(env);
    }
    sh.start(QStringLiteral("/bin/sh"), {path});
    // Reaped here, so that the script sees the process gone.
    const bool stand_in_done = stand_in.waitForFinished(10000);
    const bool script_done = sh.waitForFinished(20000);
    // True says that some program was restarted, not that the update took: a script that goes back
    // to the old build also ends with 0. Tests tell the two apart by started() and by the state of
    // the folders.
    return stand_in_done && script_done && sh.exitCode() == 0 && QFileInfo::exists(out + QStringLiteral("/who"));
  }

  // Reads as many files as the recorder counted. Without a count file the number is 0 and the list
  // stays empty.
  QStringList arguments_seen() const {
    QStringList got;
    const int n = read_file(out + QStringLiteral("/count")).trimmed().toInt();
    for (int i = 0; i < n; ++i) got << QString::fromUtf8(read_file(out + QStringLiteral("/arg") + QString::number(i)));
    return got;
  }
  // The label of the recorder that ran, such as old or new; empty when none did.
  QString started() const { return QString::fromUtf8(read_file(out + QStringLiteral("/who"))).trimmed(); }
};

}  // namespace

TEST(UpdateScriptLinuxRun, AppliesTheBuildAndRestartsTheTarget) {
  UpdateRun run;
  // The new build: its wrapper target, hidden files, a sub-folder, a link and
  // a file with a fixed time; modes as an archive leaves them.
  write_file(run.stage + QStringLiteral("/game.x86_64"), recorder(run.out, QStringLiteral("new"), run.ended).toUtf8(), 0644);
  // Mere text, so it could not be started. The running program is game.bin, yet the restart has to
  // pick game.x86_64 from the new build.
  write_file(run.stage + QStringLiteral("/game.bin"), "new engine", 0644);
  write_file(run.stage + QStringLiteral("/tool.x86_64"), "tool", 0600);
  write_file(run.stage + QStringLiteral("/.hidden"), "hidden", 0640);
  write_file(run.stage + QStringLiteral("/data/.cache/level.txt"), "level", 0604);
  write_file(run.stage + QStringLiteral("/data/readme.txt"), "readme");
  // The target is relative, so after the copy the same link has to lead to the file in the install
  // folder and no longer into stage.
  ASSERT_TRUE(QFile::link(QStringLiteral("data/readme.txt"), run.stage + QStringLiteral("/readme")));
  const QByteArray dated = QFile::encodeName(run.stage + QStringLiteral("/data/readme.txt"));
  // A fixed moment far in the past. It can reach the install folder only if the copy keeps file
  // times.
  struct utimbuf times {1000000000, 1000000000};
  ASSERT_EQ(::utime(dated.constData(), &times), 0);
  // Not part of the new build. The files are laid over the installed ones, so this one has to
  // survive.
  write_file(run.install + QStringLiteral("/saved.cfg"), "kept");

  ASSERT_TRUE(run.apply());

  EXPECT_EQ(run.started(), QStringLiteral("new"));
  EXPECT_EQ(run.arguments_seen(), ARGUMENTS);
  EXPECT_EQ(read_file(run.out + QStringLiteral("/ended")).trimmed(), "yes");  // it waited for the stand-in
  // The program is started from the install folder, whatever folder the script was called in.
  EXPECT_EQ(read_file(run.out + QStringLiteral("/cwd")).trimmed(), QFile::encodeName(run.install));

  EXPECT_EQ(read_file(run.install + QStringLiteral("/game.bin")), "new engine");
  EXPECT_EQ(read_file(run.install + QStringLiteral("/.hidden")), "hidden");
  EXPECT_EQ(mode_of(run.install + QStringLiteral("/.hidden")), 0640);
  EXPECT_EQ(read_file(run.install + QStringLiteral("/data/.cache/level.txt")), "level");
  EXPECT_EQ(mode_of(run.install + QStringLiteral("/data/.cache/level.txt")), 0604);
  EXPECT_EQ(QFileInfo(run.install + QStringLiteral("/readme")).symLinkTarget(), run.install + "/data/readme.txt");
  EXPECT_TRUE(QFileInfo(run.install + QStringLiteral("/readme")).isSymLink());
  EXPECT_EQ(QFileInfo(run.install + QStringLiteral("/data/readme.txt")).lastModified().toSecsSinceEpoch(), 1000000000);
  EXPECT_EQ(read_file(run.install + QStringLiteral("/saved.cfg")), "kept");
  // Executables made runnable, the rest left as they came.
  EXPECT_TRUE(mode_of(run.install + QStringLiteral("/game.x86_64")) & 0100);
  EXPECT_TRUE(mode_of(run.install + QStringLiteral("/tool.x86_64")) & 0100);
  EXPECT_TRUE(mode_of(run.install + QStringLiteral("/game.bin")) & 0100);
  // Checks the execute bits of owner, group and others, so that marking the programs does not
  // spill over to data.
  EXPECT_FALSE(mode_of(run.install + QStringLiteral("/data/readme.txt")) & 0111);

  // After a successful update the staged files, the package and the script's own backup are gone;
  // a failed copy, tested below, keeps the first two.
  EXPECT_FALSE(QFileInfo::exists(run.stage));
  EXPECT_FALSE(QFileInfo::exists(run.package));
  EXPECT_FALSE(QFileInfo::exists(run.update + QStringLiteral("/backup")));
  const QByteArray log = read_file(run.log());
  EXPECT_TRUE(log.startsWith("=== client update ")) << log.constData();
  EXPECT_TRUE(log.left(log.indexOf('\n')).endsWith(" ===")) << log.constData();
}

TEST(UpdateScriptLinuxRun, FailedCopyLeavesTheInstallAsItWasAndRestartsTheOldBuild) {
  UpdateRun run;
  // The installed build holds a folder where the package has a file.
  write_file(run.install + QStringLiteral("/assets/pack.dat"), "old pack");
  // Replaced by the new level.txt if the copy gets that far, so its content and its mode of 0600
  // both have to be brought back.
  write_file(run.install + QStringLiteral("/data/level.txt"), "old level", 0600);
  write_file(run.install + QStringLiteral("/engine.so"), "old engine", 0755);
  ASSERT_TRUE(QFile::link(QStringLiteral("engine.so"), run.install + QStringLiteral("/engine.link")));
  write_file(run.stage + QStringLiteral("/assets"), "a file now");
  write_file(run.stage + QStringLiteral("/data/level.txt"), "new level");
  write_file(run.stage + QStringLiteral("/data/extra/new.txt"), "new");
  write_file(run.stage + QStringLiteral("/engine.so"), "new engine", 0644);
  // The installed entry of this name is a link to engine.so. Going back has to restore the link
  // itself, and the copy must not have written through it into engine.so.
  write_file(run.stage + QStringLiteral("/engine.link"), "no longer a link");
  // An entry the installed build never had. Together with data/extra it shows that going back also
  // removes what was added.
  write_file(run.stage + QStringLiteral("/.added"), "new");
  write_file(run.stage + QStringLiteral("/game.x86_64"), recorder(run.out, QStringLiteral("new"), run.ended).toUtf8());
  // Taken after the whole layout stands, because the comparison below allows for no difference at
  // all.
  const auto install_before = snapshot(run.install);
  const auto stage_before = snapshot(run.stage);

  ASSERT_TRUE(run.apply());

  EXPECT_EQ(run.started(), QStringLiteral("old"));
  EXPECT_EQ(run.arguments_seen(), ARGUMENTS);
  EXPECT_EQ(snapshot(run.install), install_before);
  // The staged build and the package both outlast the failure.
  EXPECT_EQ(snapshot(run.stage), stage_before);
  EXPECT_TRUE(QFileInfo::exists(run.package));
  EXPECT_FALSE(QFileInfo::exists(run.update + QStringLiteral("/backup")));
  const QString log = QString::fromUtf8(read_file(run.log()));
  EXPECT_TRUE(log.startsWith(QStringLiteral("=== client update "))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("update failed: could not copy the new build into ") + run.install))
      << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("starting the installed build"))) << log.toStdString();
}

TEST(UpdateScriptLinuxRun, EveryProgramOfTheBuildIsMarkedRunnable) {
  // One file of the build: its staged mode, and whether each face should leave it runnable. The
  // rows cover three ways to be recognised: the first bytes, an execute bit from the archive, and
  // a name pattern, the last of which differs between the faces.
  struct Case {
    const char* name;
    QByteArray bytes;
    int staged_mode;
    bool client, studio;  // marked runnable for each face
  };
  // The ELF mark is written as two literals because E is a hex digit and would be read as part of
  // the \x7f escape. In data/ELF.txt the letters stand without that byte in front, so they do not
  // make it a program.
  const std::vector<Case> cases = {
      // An archive made without modes: the first bytes tell a program.
      {"zolvar-client", QByteArray("\x7f" "ELF\x02\x01\x01", 7) + QByteArray(64, '\0'), 0644, true, true},
      {"bin/launch", "#!/bin/sh\nexit 0\n", 0644, true, true},
      // The archive's own mark.
      {"lib/helper", "plain bytes", 0755, true, true},
      // The face's names.
      {"other.bin", "engine", 0644, true, false},
      {"tool.x86_64", "tool", 0600, true, true},
      {"data/readme.txt", "readme", 0644, false, false},
      {"data/ELF.txt", "ELF but not at the start", 0644, false, false},
  };
  for (const auto face : {UpdateScriptInputs::Face::CLIENT, UpdateScriptInputs::Face::STUDIO}) {
    const bool client = face == UpdateScriptInputs::Face::CLIENT;
    SCOPED_TRACE(client ? "client" : "studio");
    UpdateRun run;
    // The installed build's old copy of a file the package replaces.
    write_file(run.install + QStringLiteral("/zolvar-client"), "old", 0644);
    // The installed game.bin stays and is started again.
    for (const Case& c : cases) write_file(run.stage + QLatin1Char('/') + QLatin1String(c.name), c.bytes, c.staged_mode);
    ASSERT_TRUE(run.apply(face));
    // The staged files include no game.x86_64, so the installed game.bin is what the script finds
    // to start.
    EXPECT_EQ(run.started(), QStringLiteral("old"));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const QString installed = run.install + QLatin1Char('/') + QLatin1String(c.name);
      EXPECT_EQ(read_file(installed), c.bytes);
      // Only the owner's execute bit is compared, since a file staged as 0600 may gain no more
      // than that.
      EXPECT_EQ(bool(mode_of(installed) & 0100), client ? c.client : c.studio);
    }
  }
}

TEST(UpdateScriptLinuxRun, ANewBuildThatDoesNotStartGivesWayToTheOldOne) {
  struct Case {
    const char* what;
    QByteArray target;  // the staged program the script starts
  };
  // Three kinds of failed start: an exit code other than 0, a crash signal, and a file that has
  // the mark of a program but nothing runnable behind it.
  const std::vector<Case> cases = {
      {"it fails at once", "#!/bin/sh\nexit 3\n"},
      {"it crashes", "#!/bin/sh\nkill -SEGV $$\n"},
      {"it cannot be run", QByteArray("\x7f" "ELF", 4) + QByteArray(16, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UpdateRun run;
    // The staged build replaces the running program itself here, so the old one has to be put back
    // before it can be started again.
    run.running = run.install + QStringLiteral("/game.x86_64");
    write_file(run.running, recorder(run.out, QStringLiteral("old"), run.ended).toUtf8(), 0755);
    write_file(run.install + QStringLiteral("/data/level.txt"), "old level", 0600);
    write_file(run.stage + QStringLiteral("/game.x86_64"), c.target, 0755);
    write_file(run.stage + QStringLiteral("/data/level.txt"), "new level");
    write_file(run.stage + QStringLiteral("/data/added.txt"), "new");
    const auto install_before = snapshot(run.install);

    ASSERT_TRUE(run.apply());

    EXPECT_EQ(run.started(), QStringLiteral("old"));
    EXPECT_EQ(run.arguments_seen(), ARGUMENTS);
    EXPECT_EQ(snapshot(run.install), install_before);
    // Unlike after a failed copy, the staged build is dropped: it was installed completely and
    // proved unable to run.
    EXPECT_FALSE(QFileInfo::exists(run.stage));
    EXPECT_FALSE(QFileInfo::exists(run.update + QStringLiteral("/backup")));
    const QString log = QString::fromUtf8(read_file(run.log()));
    EXPECT_TRUE(log.contains(QStringLiteral("update failed: the new build did not start"))) << log.toStdString();
  }
}

TEST(UpdateScriptLinuxRun, ANewBuildStoppedOnPurposeStays) {
  UpdateRun run;
  // It comes up, and the user ends it at once.
  write_file(run.stage + QStringLiteral("/game.x86_64"),
             recorder(run.out, QStringLiteral("new"), run.ended).toUtf8() + "kill -TERM $$\n", 0755);
  ASSERT_TRUE(run.apply());
  EXPECT_EQ(run.started(), QStringLiteral("new"));
  // The program ended by TERM, not by a crash signal as in the test above, and that does not count
  // as a failed start. The new file stays in place.
  EXPECT_TRUE(read_file(run.install + QStringLiteral("/game.x86_64")).contains("kill -TERM"));
  EXPECT_FALSE(QFileInfo::exists(run.stage));
  EXPECT_FALSE(QString::fromUtf8(read_file(run.log())).contains(QStringLiteral("did not start")));
}

TEST(UpdateScriptLinuxRun, ANewBuildThatKeepsRunningIsLeftRunning) {
  UpdateRun run;
  // Still up when the watch ends; it goes by itself later.
  write_file(run.stage + QStringLiteral("/game.x86_64"),
             recorder(run.out, QStringLiteral("new"), run.ended).toUtf8() + "sleep 8\n", 0755);
  QElapsedTimer watch;
  watch.start();
  ASSERT_TRUE(run.apply());
  EXPECT_GE(watch.elapsed(), 4000);  // the script watched it before it let go
  EXPECT_EQ(run.started(), QStringLiteral("new"));
  EXPECT_FALSE(QFileInfo::exists(run.stage));
  EXPECT_FALSE(QFileInfo::exists(run.update + QStringLiteral("/backup")));
  EXPECT_FALSE(QString::fromUtf8(read_file(run.log())).contains(QStringLiteral("did not start")));
}

TEST(UpdateScriptLinuxRun, MissingStagingFolderTouchesNothing) {
  UpdateRun run;
  write_file(run.install + QStringLiteral("/data.txt"), "old");
  // Removed after the constructor has made it. The update folder itself remains, because apply()
  // writes the script there.
  QDir(run.stage).removeRecursively();
  const auto install_before = snapshot(run.install);

  // The studio face changes the title expected in the log; the program started again is the same
  // game.bin.
  ASSERT_TRUE(run.apply(UpdateScriptInputs::Face::STUDIO));

  EXPECT_EQ(run.started(), QStringLiteral("old"));
  EXPECT_EQ(snapshot(run.install), install_before);
  EXPECT_TRUE(QFileInfo::exists(run.package));
  const QString log = QString::fromUtf8(read_file(run.log()));
  EXPECT_TRUE(log.startsWith(QStringLiteral("=== editor update "))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("nothing was copied"))) << log.toStdString();
}

TEST(UpdateScriptMacRun, SwapsBundlesByRenamesAndKeepsTheOldOneOnFailure) {
  // Each row replaces the tools with small scripts and says whether the new bundle should end up
  // installed. A null cp leaves the real one in use.
  struct Case {
    const char* what;
    const char* ditto;  // the stand-in's body
    const char* cp;     // a stand-in for the plain copy, or null for the real one
    bool installed;
  };
  const Case cases[] = {
      {"ditto copies", "exec cp -pPR \"$1\" \"$2\"", nullptr, true},
      {"ditto fails, the plain copy works", "exit 1", nullptr, true},
      {"ditto and the plain copy fail", "mkdir -p \"$2\"; : > \"$2/partial\"; exit 1", "exit 1", false},
  };
  for (const Case& c : cases) {
    UpdateRun run;
    run.platform = UpdateScripts::Platform::MACOS;
    const QString app = run.root.filePath(QStringLiteral("Applications/Zolvar Client.app"));
    // The bundle lies outside the install folder that apply() passes on, so the path of the
    // running program is what tells the script which bundle to replace.
    run.running = app + QStringLiteral("/Contents/MacOS/Zolvar");
    write_file(run.running, "old build", 0755);
    write_file(app + QStringLiteral("/Contents/Info.plist"), "old plist");
    const QString staged = run.stage + QStringLiteral("/Zolvar Client.app");
    // Staged without an execute bit, as is the helper, so the script has to add it to both.
    write_file(staged + QStringLiteral("/Contents/MacOS/Zolvar"), "new build", 0644);
    write_file(staged + QStringLiteral("/Contents/MacOS/helper"), "helper", 0644);
    write_file(staged + QStringLiteral("/Contents/Resources/.hidden"), "hidden");
    run.tools = run.root.filePath(QStringLiteral("tools"));
    write_file(run.tools + QStringLiteral("/ditto"), QByteArray("#!/bin/sh\n") + c.ditto + "\n", 0755);
    if (c.cp) write_file(run.tools + QStringLiteral("/cp"), QByteArray("#!/bin/sh\n") + c.cp + "\n", 0755);
    // Writes down its arguments in place of starting the bundle, so the test can see exactly how
    // the restart was asked for.
    write_file(run.tools + QStringLiteral("/open"), recorder(run.out, QStringLiteral("open"), run.ended).toUtf8(), 0755);
    const auto app_before = snapshot(app);
    const auto stage_before = snapshot(run.stage);

    ASSERT_TRUE(run.apply()) << c.what;

    // The installed bundle's path is expected in the failure row too, as the old build sits under
    // the same name. What follows --args goes to the program.
    EXPECT_EQ(run.arguments_seen(), QStringList({QStringLiteral("-n"), app, QStringLiteral("--args")}) + ARGUMENTS)
        << c.what;
    EXPECT_EQ(read_file(run.out + QStringLiteral("/ended")).trimmed(), "yes") << c.what;
    // Names next to the bundle that must not be left over, however the swap ended.
    EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral(".new"))) << c.what;
    EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral(".old"))) << c.what;
    const QString log = QString::fromUtf8(read_file(run.log()));
    EXPECT_TRUE(log.startsWith(QStringLiteral("=== client update "))) << c.what;
    if (c.installed) {
      EXPECT_EQ(read_file(run.running), "new build") << c.what;
      EXPECT_TRUE(mode_of(run.running) & 0100) << c.what;
      EXPECT_TRUE(mode_of(app + QStringLiteral("/Contents/MacOS/helper")) & 0100) << c.what;
      EXPECT_EQ(read_file(app + QStringLiteral("/Contents/Resources/.hidden")), "hidden") << c.what;
      // The new bundle has no Info.plist, so the old one must be gone: the bundle is replaced as a
      // whole, not merged like the Linux folder.
      EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("/Contents/Info.plist"))) << c.what;
      EXPECT_FALSE(QFileInfo::exists(run.stage)) << c.what;
      EXPECT_FALSE(QFileInfo::exists(run.package)) << c.what;
    } else {
      // The old bundle must match entry for entry, and the staged one and the package have to be
      // kept as well.
      EXPECT_EQ(snapshot(app), app_before) << c.what;
      EXPECT_EQ(snapshot(run.stage), stage_before) << c.what;
      EXPECT_TRUE(QFileInfo::exists(run.package)) << c.what;
      EXPECT_TRUE(log.contains(QStringLiteral("update failed: the installed bundle is kept"))) << log.toStdString();
    }
  }
}
