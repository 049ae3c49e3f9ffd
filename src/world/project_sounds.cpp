/*
 * Looks up, loads and imports the sounds a project refers to by Path. Lookup and loading share
 * _find, which tries the project's folder before the shipped resources and notes which of the two
 * supplied the file. Importing goes the other way: it copies an outside file into the sounds
 * folder and returns a relative Path that _find can resolve later. Nothing is kept between calls,
 * and failures are reported as an empty string or a null stream.
 */
#include "world/project_sounds.h"

#include "engine/core/console.h"
#include "engine/core/resources.h"
#include "world/asset_loader.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path fs_path(const QString& p) { return std::filesystem::path(p.toStdU16String()); }

// Only a whole ".." segment counts, with either slash as separator: "a/../b" climbs, "a..b/c" does
// not.
bool climbs(const QString& rel_path) {
  static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
  return rel_path.split(separators).contains(QStringLiteral(".."));
}

bool is_regular_file(const QString& path) {
  const QFileInfo info(path);
  return info.exists() && info.isFile();
}

void say(const QString& text) { engine::print(QStringLiteral("🔊 ") + text); }

}  // namespace

// Judges by the extension alone, in any letter case; the content is not read.
bool ProjectSounds::is_supported(const QString& path) {
  return SUPPORTED_EXTS.contains(QFileInfo(path).suffix().toLower());
}

QString ProjectSounds::project_dir(const QString& project_path) {
  if (project_path.isEmpty()) return QString();
  return QFileInfo(project_path).absolutePath();
}

ProjectSounds::Found ProjectSounds::_find(const QString& rel_path, const QString& project_path) {
  if (rel_path.isEmpty()) return {};
  if (QDir::isAbsolutePath(rel_path)) {
    // A downloaded world has no project: its absolute paths name nothing.
    if (project_path.isEmpty() || !is_regular_file(rel_path)) return {};
    return {rel_path, false};
  }
  if (climbs(rel_path)) return {};
  const QString dir = project_dir(project_path);
  if (!dir.isEmpty()) {
    // The project's folder comes first, so its own file hides a shipped one with the same relative
    // path.
    const QString beside = QDir(dir).filePath(rel_path);
    if (is_regular_file(beside)) return {beside, false};
  }
  const QString shipped = engine::Resources::path(rel_path);
  if (!shipped.isEmpty() && is_regular_file(shipped)) return {shipped, true};
  return {};
}

QString ProjectSounds::resolve_path(const QString& rel_path, const QString& project_path) {
  return _find(rel_path, project_path).path;
}

engine::AudioStreamRef ProjectSounds::load_stream(const QString& rel_path, const QString& project_path) {
  const Found found = _find(rel_path, project_path);
  if (found.path.isEmpty()) {
    say(QStringLiteral("load_stream: file not found: ") + rel_path);
    return nullptr;
  }
  // Shipped files skip the extension check and go straight to the engine; project files pass
  // through AssetLoader.
  if (found.shipped) return engine::AudioStream::load(found.path);
  const QString ext = QFileInfo(found.path).suffix().toLower();
  if (!SUPPORTED_EXTS.contains(ext)) {
    say(QStringLiteral("load_stream: unsupported format: ") + ext);
    return nullptr;
  }
  return AssetLoader::load_audio(found.path);
}

QString ProjectSounds::import_sound(const QString& src_path, const QString& project_path) {
  if (src_path.isEmpty() || !is_supported(src_path)) {
    say(QStringLiteral("import_sound: unsupported file: ") + src_path);
    return QString();
  }
  const QString dir = project_dir(project_path);
  if (dir.isEmpty()) {
    say(QStringLiteral("import_sound: project is not saved — nowhere to copy the sound"));
    return QString();
  }
  const QString folder = QDir(dir).filePath(QString::fromLatin1(SOUNDS_DIR));
  std::error_code ec;
  // A folder that already exists is no error here.
  std::filesystem::create_directories(fs_path(folder), ec);
  if (ec) {
    say(QStringLiteral("import_sound: failed to create %1 (err %2)").arg(folder).arg(ec.value()));
    return QString();
  }
  const QFileInfo src(src_path);
  // Only the last suffix is split off: "a.b.WAV" becomes "a.b" and "wav".
  const QString base = src.completeBaseName();
  const QString ext = src.suffix().toLower();
  QString name = base + QLatin1Char('.') + ext;
  // If "hit.wav" is taken, "hit_2.wav" is tried next, and so on up to "hit_998.wav" before giving
  // up.
  for (int n = 2; QFileInfo::exists(QDir(folder).filePath(name)); ++n) {
    if (n > 998) {
      say(QStringLiteral("import_sound: too many copies of ") + base);
      return QString();
    }
    name = QStringLiteral("%1_%2.%3").arg(base).arg(n).arg(ext);
  }
  // Copied under a name no reader takes, then renamed: never a half-copied sound.
  const QString target = QDir(folder).filePath(name);
  const QString partial = target + QStringLiteral(".part");
  // Overwriting applies to the partial name, so a leftover from an earlier failed import does not
  // block this one.
  std::filesystem::copy_file(fs_path(src_path), fs_path(partial), std::filesystem::copy_options::overwrite_existing, ec);
  if (!ec) std::filesystem::rename(fs_path(partial), fs_path(target), ec);
  if (ec) {
    // A separate error code, so that the clean-up does not replace the one reported below.
    std::error_code ignored;
    std::filesystem::remove(fs_path(partial), ignored);
    say(QStringLiteral("import_sound: copy failed (err %1)").arg(ec.value()));
    return QString();
  }
  const QString stored = QStringLiteral("%1/%2").arg(QString::fromLatin1(SOUNDS_DIR), name);
  say(QStringLiteral("import_sound: %1 -> %2").arg(src.fileName(), stored));
  return stored;
}
