/*
 * Checks how a sound path is resolved, loaded and imported, with real files in temporary folders.
 * Each test starts from the same fixture: a project folder, a folder outside it, and a third that
 * stands in for the shipped resources. The path of the project file travels with each call, and an
 * empty one means the project is not saved. Results are compared by path, by bytes and by the
 * console line that explains a refusal.
 */
#include "engine/core/resources.h"
#include "support/console_capture.h"
#include "support/sound_files.h"
#include "world/project_sounds.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A saved project folder, a folder outside it, and a folder of shipped files.
class ProjectSoundsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Makes a folder whose name ends like a sound file, and with it the sounds folder that the
    // writes below need.
    QDir(project.path()).mkpath(QStringLiteral("sounds/dir.ogg"));
    ASSERT_TRUE(zvtest::write_tone(project.filePath("sounds/x.wav"), zvtest::WAV_FORMAT));
    write(project.filePath("sounds/notes.txt"), "hello");
    ASSERT_TRUE(zvtest::write_tone(outside.filePath("secret.wav"), zvtest::WAV_FORMAT));
    QDir(shipped.path()).mkpath(QStringLiteral("sounds"));
    // The same relative name exists in the project too, so the resolved path shows which place was
    // searched first.
    ASSERT_TRUE(zvtest::write_tone(shipped.filePath("sounds/x.wav"), zvtest::WAV_FORMAT));
    ASSERT_TRUE(zvtest::write_tone(shipped.filePath("sounds/only_shipped.ogg"), zvtest::OGG_FORMAT));
    engine::Resources::set_override_dir(shipped.path());
    // The project file itself is not created; the tests need only its path, from which the folder
    // is derived.
    project_file = project.filePath("world.zvproj");
  }
  // The override is static and outlives the fixture; left in place, it would point later tests at
  // a deleted folder.
  void TearDown() override { engine::Resources::set_override_dir(QString()); }
  // ASSERT_TRUE needs a void function and returns only from this helper, so the calling test runs
  // on after a failure. The file is closed when f leaves scope, so the bytes are on disk for the
  // next step.
  static void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  QTemporaryDir project;
  QTemporaryDir outside;
  QTemporaryDir shipped;
  QString project_file;
};

}  // namespace

TEST_F(ProjectSoundsTest, ResolvesBesideTheProjectThenAmongShippedFiles) {
  const QString secret = outside.filePath("secret.wav");
  const QString escape = QDir(project.path()).relativeFilePath(secret);  // "../…/secret.wav"
  // Guards the table below: the escape row means something only if the path really climbs out of
  // the project.
  ASSERT_TRUE(escape.startsWith(QLatin1String("..")));
  struct Case {
    QString path;
    bool with_project;
    QString expected;
  };
  // An absolute path comes back unchanged, but only with a project and an existing file.
  // "sounds/../sounds/x.wav" leads to a file that exists and still expects an empty result, so the
  // ".." itself is refused, not a missing target.
  const Case cases[] = {
      {"", true, ""},
      {"sounds/x.wav", true, project.filePath("sounds/x.wav")},
      {"sounds/x.wav", false, shipped.filePath("sounds/x.wav")},
      {"sounds/only_shipped.ogg", true, shipped.filePath("sounds/only_shipped.ogg")},
      {"sounds/none.wav", true, ""},
      {secret, true, secret},
      {outside.filePath("gone.wav"), true, ""},
      // Worlds come from others: no climbing out, no absolute paths without a project.
      {secret, false, ""},
      {escape, true, ""},
      {"sounds/../sounds/x.wav", true, ""},
      {"sounds\\..\\sounds\\x.wav", true, ""},
      {"sounds/dir.ogg", true, ""},  // a folder is no sound file
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProjectSounds::resolve_path(c.path, c.with_project ? project_file : QString()), c.expected)
        << c.path.toStdString() << " project=" << c.with_project;
  }
  EXPECT_EQ(ProjectSounds::project_dir(project_file), QFileInfo(project_file).absolutePath());
  EXPECT_EQ(ProjectSounds::project_dir(QString()), QString());
  // No such file is made here: the answer comes from the name alone, and the extension's case does
  // not matter.
  EXPECT_TRUE(ProjectSounds::is_supported(QStringLiteral("a/B.MP3")));
  EXPECT_FALSE(ProjectSounds::is_supported(QStringLiteral("a/b.flac")));
}

TEST_F(ProjectSoundsTest, LoadsByExtensionWithItsLines) {
  zvtest::ConsoleCapture console;
  auto wav = ProjectSounds::load_stream(QStringLiteral("sounds/x.wav"), project_file);
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->format(), engine::AudioStream::Format::Wav);
  // With no project path, the shipped folder is the only place a relative name can come from.
  auto shipped_ogg = ProjectSounds::load_stream(QStringLiteral("sounds/only_shipped.ogg"), QString());
  ASSERT_TRUE(shipped_ogg);
  EXPECT_EQ(shipped_ogg->format(), engine::AudioStream::Format::OggVorbis);

  EXPECT_FALSE(ProjectSounds::load_stream(QStringLiteral("sounds/none.wav"), project_file));
  EXPECT_TRUE(console.has(QStringLiteral("🔊 load_stream: file not found: sounds/none.wav")));
  // notes.txt exists in the project, so the refusal comes from its extension and not from a failed
  // lookup.
  EXPECT_FALSE(ProjectSounds::load_stream(QStringLiteral("sounds/notes.txt"), project_file));
  EXPECT_TRUE(console.has(QStringLiteral("🔊 load_stream: unsupported format: txt")));
}

TEST_F(ProjectSoundsTest, ImportCopiesUnderAFreeNameIntoTheSoundsFolder) {
  zvtest::ConsoleCapture console;
  ASSERT_TRUE(zvtest::write_tone(outside.filePath("Bell.WAV"), zvtest::WAV_FORMAT));
  // Takes the name the import would use first. The extension is lowered on import, so Bell.WAV
  // aims at Bell.wav, finds it taken and becomes Bell_2.wav.
  write(project.filePath("sounds/Bell.wav"), "older bell");

  EXPECT_EQ(ProjectSounds::import_sound(outside.filePath("Bell.WAV"), project_file), "sounds/Bell_2.wav");
  EXPECT_TRUE(console.has(QStringLiteral("🔊 import_sound: Bell.WAV -> sounds/Bell_2.wav")));
  QFile copy(project.filePath("sounds/Bell_2.wav"));
  QFile source(outside.filePath("Bell.WAV"));
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), source.readAll());
  // Importing the same source again does not reuse the identical Bell_2.wav; it takes the next
  // free number.
  EXPECT_EQ(ProjectSounds::import_sound(outside.filePath("Bell.WAV"), project_file), "sounds/Bell_3.wav");
  // No partly written file may stay beside the finished copy.
  EXPECT_FALSE(QFile::exists(project.filePath("sounds/Bell_3.wav.part")));

  // A fresh project gets its sounds folder.
  QTemporaryDir fresh;
  EXPECT_EQ(ProjectSounds::import_sound(outside.filePath("Bell.WAV"), fresh.filePath("p.zvproj")), "sounds/Bell.wav");
  EXPECT_TRUE(QFile::exists(fresh.filePath("sounds/Bell.wav")));

  EXPECT_EQ(ProjectSounds::import_sound(outside.filePath("Bell.WAV"), QString()), "");
  EXPECT_TRUE(console.has(QStringLiteral("🔊 import_sound: project is not saved — nowhere to copy the sound")));
  EXPECT_EQ(ProjectSounds::import_sound(project.filePath("sounds/notes.txt"), project_file), "");
  EXPECT_TRUE(console.has(QStringLiteral("🔊 import_sound: unsupported file: ") + project.filePath("sounds/notes.txt")));
  // The extension is supported, so this import gets past the format check and fails at the copy.
  // The expected text stops before the error number, which depends on the platform.
  EXPECT_EQ(ProjectSounds::import_sound(outside.filePath("missing.wav"), project_file), "");
  EXPECT_TRUE(console.has(QStringLiteral("🔊 import_sound: copy failed (err ")));
}

TEST_F(ProjectSoundsTest, ImportGivesUpAfterTheLastNumberOrWithoutAFolder) {
  zvtest::ConsoleCapture console;
  ASSERT_TRUE(zvtest::write_tone(outside.filePath("Tick.ogg"), zvtest::OGG_FORMAT));
  write(project.filePath("sounds/Tick.ogg"), "x");
  // Together with Tick.ogg this fills 998 names, Tick_2 to Tick_998 included. The import must then
  // return an empty path and not go on to Tick_999.
  for (int n = 2; n <= 998; ++n) write(project.filePath(QStringLiteral("sounds/Tick_%1.ogg").arg(n)), "x");
  EXPECT_EQ(ProjectSounds::import_sound(outside.filePath("Tick.ogg"), project_file), "");
  EXPECT_TRUE(console.has(QStringLiteral("🔊 import_sound: too many copies of Tick")));

  QTemporaryDir blocked;
  // A plain file already holds the name, so the folder cannot be created, whatever rights the test
  // runs with.
  write(blocked.filePath("sounds"), "a file where the folder belongs");
  EXPECT_EQ(ProjectSounds::import_sound(outside.filePath("Tick.ogg"), blocked.filePath("p.zvproj")), "");
  EXPECT_TRUE(console.has(QStringLiteral("🔊 import_sound: failed to create ") + blocked.filePath("sounds") + " (err "));
}
