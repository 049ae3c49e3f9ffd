#pragma once

#include "engine/audio/audio_stream.h"

#include <QString>
#include <QStringList>

// The project's own sound files: finding a sound's Path, loading it, and
// copying a sound file into the "sounds" folder beside the project file.
class ProjectSounds {
public:
  static inline const QStringList SUPPORTED_EXTS{QStringLiteral("wav"), QStringLiteral("ogg"), QStringLiteral("mp3")};
  static constexpr const char* SOUNDS_DIR = "sounds";

  static bool is_supported(const QString& path);
  // The folder of the project file, or "" without one.
  static QString project_dir(const QString& project_path);
  // The file to read for a Path, or "". Worlds come from anywhere, so a
  // relative path never climbs out with "..", an absolute one counts only
  // with a project open, and only regular files are taken.
  static QString resolve_path(const QString& rel_path, const QString& project_path);
  static engine::AudioStreamRef load_stream(const QString& rel_path, const QString& project_path);
  // Copies the file into the project's sounds folder under a free name and
  // gives the Path to store ("sounds/<name>"), or "".
  static QString import_sound(const QString& src_path, const QString& project_path);

private:
  struct Found {
    QString path;
    bool shipped = false;
  };
  static Found _find(const QString& rel_path, const QString& project_path);
};
