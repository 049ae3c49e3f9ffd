// Which program the scripts start at the end, from the files present.

#include "client/update_scripts.h"
#include "support/console_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Face = UpdateScriptInputs::Face;

struct Folders {
  QTemporaryDir root;
  QString install() const { return root.filePath(QStringLiteral("install")); }
  QString stage() const { return root.filePath(QStringLiteral("update/stage")); }
  // The root folder exists before this body runs, as members are constructed first, so both paths
  // already resolve. Creating update/stage also creates the update folder that the package path
  // points into.
  Folders() {
    QDir().mkpath(install());
    QDir().mkpath(stage());
  }
  // Opening a file for writing is enough to create it, and its destructor closes it. The files
  // stay empty because the tables vary only the names and the folder that holds them.
  void put(const QString& dir, const QStringList& names) const {
    for (const QString& n : names) {
      QFile f(dir + QLatin1Char('/') + n);
      f.open(QIODevice::WriteOnly);
    }
  }
  // The running executable is only a path here. No file of that name exists unless a row lists it
  // in put(), which lets rows cover a program that is not on disk.
  UpdateScripts scripts(Face face, const QString& exe_name) const {
    UpdateScriptInputs in;
    in.face = face;
    in.update_dir = root.filePath(QStringLiteral("update"));
    in.staging_dir = stage();
    in.package_path = root.filePath(QStringLiteral("update/client.zip"));
    in.running_executable = install() + QLatin1Char('/') + exe_name;
    in.pid = 1;
    return UpdateScripts(in);
  }
};

}  // namespace

TEST(UpdateScriptTarget, LinuxTable) {
  struct Case {
    const char* what;
    Face face;
    QString running;
    QStringList staged, installed;
    QString expected;  // a name in the install folder
  };
  // Creation order must not decide the result: the second row creates the expected name last and
  // it still wins. In the first row the running program's own base name, name.bin turned into
  // name.x86_64, goes before a listed candidate.
  const Case cases[] = {
      {"client .bin with its .x86_64 staged", Face::CLIENT, "name.bin", {"name.x86_64", "ZolvarClient.x86_64"}, {}, "name.x86_64"},
      {"client: the first staged candidate", Face::CLIENT, "name.bin", {"ZolvarClient.x86_64", "Zolvar-Client.x86_64"}, {}, "Zolvar-Client.x86_64"},
      {"client running .x86_64, nothing staged", Face::CLIENT, "run.x86_64", {}, {"ZolvarClient.x86_64"}, "run.x86_64"},
      {"client .bin, nothing staged, candidate installed", Face::CLIENT, "name.bin", {}, {"ZolvarClient.x86_64"}, "ZolvarClient.x86_64"},
      {"client other name, nothing anywhere", Face::CLIENT, "zolvar-client", {}, {}, "zolvar-client"},
      {"studio running .x86_64, staging without the known names", Face::STUDIO, "x.x86_64", {"other.x86_64"}, {"x.x86_64"}, "x.x86_64"},
      {"studio: staged Zolvar.x86_64", Face::STUDIO, "x.x86_64", {"ZolvarEditor.x86_64", "Zolvar.x86_64"}, {}, "Zolvar.x86_64"},
      {"studio: installed ZolvarEditor.x86_64", Face::STUDIO, "zolvar", {}, {"ZolvarEditor.x86_64"}, "ZolvarEditor.x86_64"},
      {"studio: a staged folder is no executable", Face::STUDIO, "zolvar", {}, {}, "zolvar"},
  };
  for (const Case& c : cases) {
    // A fresh pair of folders for each row, removed at the end of the iteration, so files of one
    // row cannot satisfy the next.
    Folders f;
    f.put(f.stage(), c.staged);
    f.put(f.install(), c.installed);
    // The word "folder" in a row's text is what creates this directory, so keep it when rewording
    // that row. The directory carries a candidate's name, yet the running program is still
    // expected.
    if (QLatin1String(c.what).contains(QLatin1String("folder"))) QDir().mkpath(f.stage() + "/Zolvar.x86_64");
    // The answer lies in the install folder even when the match was found in staging: a staged
    // name.x86_64 gives install/name.x86_64.
    EXPECT_EQ(f.scripts(c.face, c.running)._linux_target(f.install()), f.install() + "/" + c.expected) << c.what;
  }
}

TEST(UpdateScriptTarget, WindowsTable) {
  struct Case {
    Face face;
    QStringList installed;
    QString expected;
  };
  // No row stages anything. A face does not accept the other face's program, and running.exe,
  // which is never created, is the fallback.
  const Case cases[] = {
      {Face::CLIENT, {"ZolvarClient.exe"}, "ZolvarClient.exe"},
      {Face::CLIENT, {"Zolvar.exe"}, "running.exe"},
      {Face::STUDIO, {"ZolvarEditor.exe", "Zolvar.exe"}, "Zolvar.exe"},
      {Face::STUDIO, {"ZolvarEditor.exe"}, "ZolvarEditor.exe"},
      {Face::STUDIO, {"ZolvarClient.exe"}, "running.exe"},
  };
  for (const Case& c : cases) {
    Folders f;
    f.put(f.install(), c.installed);
    EXPECT_EQ(f.scripts(c.face, "running.exe")._windows_target(f.install()), f.install() + "/" + c.expected)
        << c.installed.join(',').toStdString();
  }
}

TEST(UpdateScriptTarget, MacBundleIsTwoLevelsAboveTheExecutableFolder) {
  UpdateScriptInputs in;
  in.update_dir = QStringLiteral("/Users/ana/zolvar/update");
  in.staging_dir = in.update_dir + QStringLiteral("/stage");
  in.package_path = in.update_dir + QStringLiteral("/client.zip");
  in.pid = 77;
  in.running_executable = QStringLiteral("/Applications/Zolvar.app/Contents/MacOS/Zolvar");
  // The script is only built and searched as text, so the bundle need not exist.
  const QString text = UpdateScripts(in)._macos_script();
  EXPECT_TRUE(text.contains(QStringLiteral("\napp='/Applications/Zolvar.app'\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("\nopen -n \"$app\" --args\n")));  // written also with no arguments

  // Outside a bundle the folder two levels up is something else: never swap it.
  for (const char* exe : {"/usr/local/bin/zolvar", "/opt/Zolvar.app/bin/zolvar", "/Contents/MacOS/zolvar"}) {
    // Two levels above the executable's folder these give /usr, /opt and the root. The second path
    // does contain an .app folder, but at the wrong depth.
    in.running_executable = QString::fromUtf8(exe);
    // A new capture for each path, made before the call, so a message from an earlier path cannot
    // count.
    zvtest::ConsoleCapture console;
    EXPECT_TRUE(UpdateScripts(in)._macos_script().isEmpty()) << exe;
    EXPECT_TRUE(console.has(QStringLiteral("not inside an .app bundle"))) << exe;
  }
}
