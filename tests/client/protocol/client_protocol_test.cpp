/*
 * Checks how the client makes itself the handler of zolvar links on Linux and on Windows. Most
 * tests compare generated text: the quoted command, the desktop entry and the registry file, whose
 * bytes are decoded again and read line by line. The last test, built on Linux alone, performs a
 * registration in a temporary home with shell scripts in place of the desktop tools. Environment
 * variables are shared by the whole process, so the tests that set them put them back.
 */
#include "client/client_protocol.h"
#include "engine/core/file_util.h"
#include "engine/platform/os.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Closing the file writes out its buffer, and Linux refuses to run a file that is still open for
// writing, so close() has to come before the script is used. The body is put after the interpreter
// line and needs its own line ends.
QString write_script(const QString& path, const QByteArray& body) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write("#!/bin/sh\n" + body);
  f.close();
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return path;
}

// Two bytes make one QChar, hence the halved size. The units are read in the machine's own byte
// order, so this fits little-endian machines, and the caller must cut off the byte order mark
// first.
QString decode_utf16le(const QByteArray& bytes) {
  return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

}  // namespace

TEST(ClientProtocol, ExecArgumentQuotingTable) {
  struct Case {
    QString path;
    QString exec;
  };
  // Two layers of escaping add up: the quoting of an Exec argument puts a backslash before a
  // quote, backslash, dollar or backtick, and the desktop file's string rules double each
  // backslash. A quote thus gets two backslashes before it and one backslash becomes four. A
  // percent sign is doubled, as it would otherwise start a field code such as %u.
  const Case cases[] = {
      {"/opt/zolvar/zolvar-client", R"("/opt/zolvar/zolvar-client")"},
      {R"(/a b/"q")", R"("/a b/\\"q\\"")"},
      {R"(/a\b)", R"("/a\\\\b")"},
      {"/$HOME/`x`", R"("/\\$HOME/\\`x\\`")"},
      {"/games/50%/run", R"("/games/50%%/run")"},
  };
  for (const Case& c : cases) EXPECT_EQ(ClientProtocol::quote_exec_argument(c.path), c.exec) << c.path.toStdString();
}

TEST(ClientProtocol, DesktopEntryLines) {
  const QString text = ClientProtocol::desktop_entry_text(QStringLiteral("\"/x/zolvar\" --play-link=%u"));
  EXPECT_EQ(text, QStringLiteral("[Desktop Entry]\nType=Application\nName=Zolvar\nComment=Open Zolvar game links\n"
                                 "Exec=\"/x/zolvar\" --play-link=%u\nTerminal=false\nNoDisplay=true\n"
                                 "StartupNotify=false\nMimeType=x-scheme-handler/zolvar;\nCategories=Game;\n"));
}

TEST(ClientProtocol, LinuxCommandPrefersLauncherThenWrapper) {
  const QString dir = zvtest::temp_home() + QStringLiteral("/bin");
  QDir().mkpath(dir);
  const QString bin = dir + QStringLiteral("/zolvar.bin");
  // The content does not matter in this test; the files just have to exist.
  engine::write_file_atomic(bin, "x");
  // With nothing else beside it, the binary itself is the command. QString::arg() replaces
  // numbered places such as %1 and leaves %u alone.
  EXPECT_EQ(ClientProtocol::linux_command_for(bin), QStringLiteral("\"%1\" --play-link=%u").arg(bin));
  engine::write_file_atomic(dir + QStringLiteral("/zolvar.x86_64"), "x");
  EXPECT_EQ(ClientProtocol::linux_command_for(bin), QStringLiteral("\"%1/zolvar.x86_64\" --play-link=%u").arg(dir));

  // A launcher that does not exist is passed over, and the choice falls back to the wrapper beside
  // the binary.
  engine::Os::set_environment(QStringLiteral("ZOLVAR_LAUNCHER"), dir + QStringLiteral("/missing.sh"));
  EXPECT_EQ(ClientProtocol::linux_command_for(bin), QStringLiteral("\"%1/zolvar.x86_64\" --play-link=%u").arg(dir));
  engine::write_file_atomic(dir + QStringLiteral("/launch.sh"), "x");
  engine::Os::set_environment(QStringLiteral("ZOLVAR_LAUNCHER"), dir + QStringLiteral("/launch.sh"));
  EXPECT_EQ(ClientProtocol::linux_command_for(bin), QStringLiteral("\"%1/launch.sh\" --play-link=%u").arg(dir));
  // Left set, the variable would change the command in later tests of this process.
  engine::Os::unset_environment(QStringLiteral("ZOLVAR_LAUNCHER"));
}

TEST(ClientProtocol, RegistryFileIsUtf16WithBomCrlfAndEscapes) {
  // The path mixes forward slashes, a backslash, a quote and a character outside the 16-bit range,
  // so one example goes through slash conversion, escaping and surrogate pairs.
  const QString exe = QStringLiteral("C:/Games/Zol\"var\\x/") + QString::fromUtf8("🎮") + QStringLiteral("/zolvar.exe");
  const QString cmd = ClientProtocol::windows_open_command(exe);
  EXPECT_EQ(cmd, QStringLiteral("\"C:\\Games\\Zol\"var\\x\\") + QString::fromUtf8("🎮") +
                     QStringLiteral("\\zolvar.exe\" --play-link=\"%1\""));
  const QString icon = ClientProtocol::windows_icon(exe, QStringLiteral(":/misc/ZolvarPic.ico"));
  EXPECT_TRUE(icon.endsWith(QStringLiteral("zolvar.exe\",0")));  // a packed resource is no file on disk

  const QByteArray bytes = ClientProtocol::registry_file(cmd, icon);
  ASSERT_GE(bytes.size(), 2);
  EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
  // 0x1F3AE - 0x10000 is 0xF3AE; its upper ten bits, 0x3C, give D83C and its lower ten, 0x3AE,
  // give DFAE. Each unit is stored low byte first.
  EXPECT_TRUE(bytes.contains(QByteArray("\x3C\xD8\xAE\xDF", 4)));  // surrogate pair of U+1F3AE
  const QString text = decode_utf16le(bytes.mid(2));
  EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
  const QStringList lines = text.split(QStringLiteral("\r\n"));
  // Stops the test here if the count is off, as the fixed indexes below would run past the list.
  ASSERT_EQ(lines.size(), 21);  // 20 lines and the empty rest after the last line end
  EXPECT_EQ(lines[0], QStringLiteral("Windows Registry Editor Version 5.00"));
  EXPECT_EQ(lines[2], QStringLiteral("[HKEY_CURRENT_USER\\Software\\Classes\\zolvar]"));
  EXPECT_EQ(lines[3], QStringLiteral("@=\"URL:Zolvar Game Link\""));
  EXPECT_EQ(lines[4], QStringLiteral("\"URL Protocol\"=\"\""));
  // Inside a value of the registry file each quote and backslash gets a backslash before it; the
  // outer quotes stay bare, and @ stands for the key's default value.
  const QString escaped_cmd = QStringLiteral("@=\"\\\"C:\\\\Games\\\\Zol\\\"var\\\\x\\\\") + QString::fromUtf8("🎮") +
                              QStringLiteral("\\\\zolvar.exe\\\" --play-link=\\\"%1\\\"\"");
  EXPECT_EQ(lines[10], escaped_cmd);
  EXPECT_EQ(lines[19], escaped_cmd);
  EXPECT_EQ(lines[12], QStringLiteral("[HKEY_CURRENT_USER\\Software\\Classes\\Zolvar.Play]"));
  EXPECT_EQ(lines[13], QStringLiteral("@=\"Zolvar game link\""));
  // The two keys start ten lines apart, at 2 and 12, but their matching values further down lie
  // nine apart: 7 and 16, 10 and 19.
  EXPECT_EQ(lines[7], lines[16]);
  EXPECT_TRUE(lines[20].isEmpty());
}

TEST(ClientProtocol, NormalisedCommandComparison) {
  // Quotes go, slashes turn into backslashes and letters become lower case, so that spellings of
  // the same command compare equal.
  EXPECT_EQ(ClientProtocol::normalise_command(QStringLiteral("\"C:/Games/Zolvar.EXE\" --play-link=\"%1\"")),
            QStringLiteral("c:\\games\\zolvar.exe --play-link=%1"));
}

#if defined(Q_OS_LINUX)
TEST(ClientProtocol, LinuxRegistrationWritesEntryAndRunsXdgMimeWithArguments) {
  const QString bin = zvtest::temp_home() + QStringLiteral("/fakebin");
  QDir().mkpath(bin);
  const QString log = zvtest::temp_home() + QStringLiteral("/xdg-mime.args");
  // printf repeats its format for each argument, so the log shows where one ends and the next
  // begins: an argument with a space would still be one field.
  write_script(bin + QStringLiteral("/xdg-mime"), "printf '%s|' \"$@\" > \"" + log.toUtf8() + "\"\nexit 0\n");
  // This tool fails on purpose, and register_scheme() must succeed all the same.
  write_script(bin + QStringLiteral("/update-desktop-database"), "exit 1\n");
  const QByteArray old_path = qgetenv("PATH");
  // The scripts' directory comes first so that they are found before installed tools of the same
  // name; the old path stays behind it for whatever else is run.
  qputenv("PATH", bin.toUtf8() + ":" + old_path);

  // Holds only while the temporary home has no desktop entry yet.
  EXPECT_FALSE(ClientProtocol::is_registered());
  EXPECT_FALSE(ClientProtocol::is_current());
  EXPECT_TRUE(ClientProtocol::register_scheme());
  EXPECT_EQ(ClientProtocol::desktop_entry_path(),
            zvtest::temp_home() + QStringLiteral("/.local/share/applications/zolvar-play.desktop"));
  EXPECT_TRUE(ClientProtocol::is_registered());
  EXPECT_TRUE(ClientProtocol::is_current());
  EXPECT_EQ(QString::fromUtf8(*engine::read_file(log)), QStringLiteral("default|zolvar-play.desktop|x-scheme-handler/zolvar|"));

  // The right command without the option is not current; neither is another program.
  QString entry = QString::fromUtf8(*engine::read_file(ClientProtocol::desktop_entry_path()));
  engine::write_file_atomic(ClientProtocol::desktop_entry_path(),
                            entry.replace(QStringLiteral(" --play-link=%u"), QString()).toUtf8());
  EXPECT_FALSE(ClientProtocol::is_current());
  // A well-formed entry for a program at another path: it differs from the current one in its
  // command alone.
  engine::write_file_atomic(ClientProtocol::desktop_entry_path(),
                            ClientProtocol::desktop_entry_text(ClientProtocol::linux_command_for("/moved/zolvar")).toUtf8());
  EXPECT_FALSE(ClientProtocol::is_current());

  // A failing xdg-mime fails the registration.
  write_script(bin + QStringLiteral("/xdg-mime"), "exit 3\n");
  EXPECT_FALSE(ClientProtocol::register_scheme());
  qputenv("PATH", old_path);
}
#endif
