/*
 * Reads and writes project documents as JSON, keeps a text side file for highlights, and turns a
 * document's sky section into shader parameters. Both document loaders share load_with(), which
 * takes the parser as an argument and turns to the .bak copy when the main text cannot be used.
 * Saving goes through a synced temporary file that is renamed over the target. init() sets the two
 * paths that the methods without a path argument work on.
 */
#include "editor_model/file_interactions.h"

#include "engine/core/clock.h"
#include "engine/core/console.h"
#include "engine/core/json.h"
#include "engine/core/variant_util.h"
#include "engine/scene/shader_material.h"
#include "world/world_file.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <optional>
#include <unistd.h>

using engine::print;

namespace {
// One hook for the whole process, not one per object; null means none.
FileInteractions::AfterTempHook g_after_temp = nullptr;

double mtime_seconds(const QString& path) {
  const QFileInfo info(path);
  // A missing file has time 0.
  if (!info.exists()) return 0.0;
  return double(info.lastModified().toMSecsSinceEpoch()) / 1000.0;
}

// An object as it is, a bare list as the blocks of a document; else nothing.
std::optional<QVariantMap> as_document(const QByteArray& text) {
  const engine::Json::ParseResult r = engine::Json::parse(text);
  if (!r.ok) return std::nullopt;
  // A bare number or string is valid JSON but no document, so it is refused like broken text and
  // the backup gets its turn.
  if (r.value.typeId() == QMetaType::QVariantMap) return r.value.toMap();
  if (r.value.typeId() == QMetaType::QVariantList) return QVariantMap{{QStringLiteral("blocks"), r.value}};
  return std::nullopt;
}

// The same, with an object's list of blocks read into records.
std::optional<OpenedProject> as_project(const QByteArray& text) {
  WorldFile file = WorldFile::parse(text);
  if (!file.ok) return std::nullopt;
  OpenedProject out;
  if (!file.is_object) {
    if (file.value.typeId() != QMetaType::QVariantList) return std::nullopt;
    out.document.insert(QStringLiteral("blocks"), file.value);
    return out;
  }
  out.document = std::move(file.rest);
  // Without blocks in the file the optional stays unset, which a reader can tell apart from a
  // block list that is present but empty.
  if (!file.has_blocks) return out;
  LoadedBlocks& blocks = out.blocks.emplace();
  blocks.skipped = file.skipped;
  blocks.records = file.take_records();
  return out;
}

// A project file by one of the readers above, else its backup copy.
template <class Document, class Parse> std::optional<Document> load_with(const QString& path, Parse parse) {
  // The backup stands in for damaged content only: a missing file, or one that cannot be opened,
  // ends the load before it is tried.
  if (!QFileInfo::exists(path)) {
    print(QStringLiteral("File not found: %1").arg(path));
    return std::nullopt;
  }
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    print(QStringLiteral("Failed to open file: %1").arg(path));
    return std::nullopt;
  }
  const QByteArray text = f.readAll();
  f.close();
  // An empty file is as damaged as unparsable text: a crash mid-write leaves one.
  if (text.trimmed().isEmpty()) print(QStringLiteral("File is empty: %1").arg(path));
  if (std::optional<Document> doc = parse(text)) return doc;

  const QString bak = path + QStringLiteral(".bak");
  QFile b(bak);
  if (b.exists() && b.open(QIODevice::ReadOnly)) {
    if (std::optional<Document> doc = parse(b.readAll())) {
      print(QStringLiteral("♻️ Damaged project recovered from backup: %1").arg(bak));
      return doc;
    }
  }
  // An empty file was already reported above, so it gets no second message.
  if (!text.trimmed().isEmpty()) print(QStringLiteral("Invalid JSON format: %1").arg(path));
  return std::nullopt;
}
}  // namespace

FileInteractions::FileInteractions() : engine::Node(QStringLiteral("FileInteractions")) {}

void FileInteractions::set_after_temp_hook(AfterTempHook hook) { g_after_temp = hook; }

void FileInteractions::init(const QString& project_path, const QString& side_path) {
  json_path = project_path;
  // The highlight file must not be the project itself, because writing highlights truncates the
  // file. An empty or equal side path is therefore replaced by a name derived from the project.
  highlight_path =
      (side_path.isEmpty() || side_path == project_path) ? project_highlight_path(project_path) : side_path;
}

QString FileInteractions::project_highlight_path(const QString& project_path) {
  if (project_path.isEmpty()) return QString();
  const QFileInfo info(project_path);
  const QString suffix = info.suffix();
  // Cuts the last suffix and its dot: "worlds/a.json" has 13 characters, less 4 for the suffix and
  // 1 for the dot leaves "worlds/a", giving "worlds/a.highlight.json". A name without a suffix is
  // kept whole.
  const QString stem = suffix.isEmpty() ? project_path : project_path.left(project_path.size() - suffix.size() - 1);
  return stem + QStringLiteral(".highlight.json");
}

QVariantMap FileInteractions::load_json_file(const QString& path) {
  // A failed load and an empty document look the same to the caller: both are an empty map.
  return load_with<QVariantMap>(path, as_document).value_or(QVariantMap());
}

OpenedProject FileInteractions::load_project_file(const QString& path) {
  return load_with<OpenedProject>(path, as_project).value_or(OpenedProject());
}

QVariantMap FileInteractions::load_json() {
  if (json_path.isEmpty()) {
    print(QStringLiteral("json_path is empty!"));
    return {};
  }
  return load_json_file(json_path);
}

bool FileInteractions::save_json_file(const QString& path, const QVariantMap& document) {
  // The whole text is made before any file is opened, so a document that cannot be written leaves
  // the disk untouched.
  const QByteArray text = engine::Json::write(document, engine::Json::Indent::Tab);
  if (text.isEmpty()) {
    print(QStringLiteral("Failed to write project file (values nested too deep): %1").arg(path));
    return false;
  }
  const QString tmp = path + QStringLiteral(".tmp");
  {
    // The inner scope closes the temporary file before it is renamed.
    QFile t(tmp);
    if (!t.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      print(QStringLiteral("Failed to open file for writing: %1").arg(tmp));
      return false;
    }
    // Synced before the rename: otherwise a power cut can leave the renamed
    // file empty although the rename itself survived.
    if (t.write(text) != text.size() || !t.flush() || ::fsync(t.handle()) != 0) {
      // A short temporary file must never replace the project.
      t.close();
      QFile::remove(tmp);
      print(QStringLiteral("Failed to open file for writing: %1").arg(tmp));
      return false;
    }
  }
  // A hook that returns false ends the save at this point, with the temporary file left behind and
  // the target not yet touched.
  if (g_after_temp && !g_after_temp(tmp)) return false;

  bool renamed = false;
  if (QFile::exists(path)) {
    // rename(2) replaces atomically; QFile::rename refuses an existing target.
    renamed = std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) == 0;
  } else {
    renamed = QFile::rename(tmp, path);
  }
  // A rename can fail although the target itself is writable, so the same text is then written
  // into it directly.
  if (!renamed) {
    QFile direct(path);
    if (!direct.open(QIODevice::WriteOnly | QIODevice::Truncate) || direct.write(text) != text.size()) {
      print(QStringLiteral("Failed to write project file: %1").arg(path));
      return false;
    }
  }
  // Read back from the file rather than taken from the clock, so it equals what a later look at
  // the file reports.
  last_write_time = mtime_seconds(path);
  return true;
}

bool FileInteractions::save_json(const QVariantMap& document) {
  if (json_path.isEmpty()) {
    print(QStringLiteral("json_path is empty!"));
    return false;
  }
  return save_json_file(json_path, document);
}

bool FileInteractions::is_default_sky(const QVariantMap& sky) {
  // Compared as text, so both colours must match exactly, including the case of the letters.
  return sky.value(QStringLiteral("top_color")).toString() == QStringLiteral("#4A90D9") &&
         sky.value(QStringLiteral("horizon_color")).toString() == QStringLiteral("#87CEEB");
}

QVariantMap FileInteractions::sky_shader_overrides(const QVariantMap& sky) {
  QVariantMap out;
  const QString top = QStringLiteral("top_color");
  const QString horizon = QStringLiteral("horizon_color");
  if (sky.contains(top)) out.insert(QStringLiteral("sky_top"), sky.value(top));
  if (sky.contains(horizon)) out.insert(QStringLiteral("sky_horizon"), sky.value(horizon));
  QVariant ground;
  if (sky.contains(QStringLiteral("ground_bottom_color"))) {
    ground = sky.value(QStringLiteral("ground_bottom_color"));
  } else if (sky.contains(QStringLiteral("ground_color"))) {
    ground = sky.value(QStringLiteral("ground_color"));
  }
  // A ground colour decides whether ground_bottom is set at all, but top_color supplies the value
  // when present. With top_color "#102030" and ground_color "#405060" the result is "#102030".
  if (ground.isValid()) out.insert(QStringLiteral("ground_bottom"), sky.contains(top) ? sky.value(top) : ground);
  if (sky.contains(QStringLiteral("ground_horizon_color"))) {
    // Without its own horizon colour the ground takes that of the sky, so the two meet in one
    // colour.
    out.insert(QStringLiteral("ground_horizon"), sky.value(QStringLiteral("ground_horizon_color")));
  } else if (sky.contains(horizon)) {
    out.insert(QStringLiteral("ground_horizon"), sky.value(horizon));
  }
  return out;
}

QVariantMap FileInteractions::sky_overrides_from_json() {
  if (json_path.isEmpty() || !QFileInfo::exists(json_path)) return {};
  const QVariantMap doc = load_json_file(json_path);
  if (doc.isEmpty()) return {};
  const QVariantMap sky = doc.value(QStringLiteral("sky")).toMap();
  // The default sky yields no overrides, which leaves the environment's own shader values in
  // force. A document without a sky section also ends with an empty map, as there is no key to
  // copy.
  if (is_default_sky(sky)) return {};
  return sky_shader_overrides(sky);
}

void FileInteractions::apply_sky_overrides(engine::Environment& environment, const QVariantMap& overrides) {
  if (!environment.sky || !environment.sky->material) return;
  // Other kinds of sky material have no such parameters and are left as they are.
  auto* shader = dynamic_cast<engine::ShaderMaterial*>(environment.sky->material.get());
  if (!shader) return;
  for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
    const QVariant old = shader->get_shader_parameter(it.key());
    // The present value serves as the fallback for an override that cannot be read as a colour. It
    // may be held as a Color or in another form, hence the two ways of reading it.
    const engine::Color fallback =
        old.metaType() == QMetaType::fromType<engine::Color>() ? old.value<engine::Color>() : engine::variant_to_color(old);
    shader->set_shader_parameter(it.key(), QVariant::fromValue(engine::variant_to_color(it.value(), fallback)));
  }
}

engine::EnvironmentPtr FileInteractions::load_sky_from_json(const engine::EnvironmentPtr& day_environment) {
  const QVariantMap overrides = sky_overrides_from_json();
  // Changes the given environment in place and returns the same pointer; a null one is passed
  // through.
  if (day_environment && !overrides.isEmpty()) apply_sky_overrides(*day_environment, overrides);
  return day_environment;
}

bool FileInteractions::write_highlight(const QString& text) {
  // The same rule as in init(), applied again right before the truncating write so that it cannot
  // hit the project file.
  if (!highlight_path.isEmpty() && highlight_path == json_path) highlight_path = project_highlight_path(json_path);
  if (highlight_path.isEmpty()) return false;
  QFile f(highlight_path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  f.write(text.toUtf8());
  f.close();
  // Taken after close(), so that has_file_changed() does not report this object's own write.
  last_write_time = mtime_seconds(highlight_path);
  return true;
}

QString FileInteractions::read_highlight() const {
  if (highlight_path.isEmpty()) return QString();
  QFile f(highlight_path);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  // Whitespace at both ends is dropped, so the text can differ from what was written.
  return QString::fromUtf8(f.readAll()).trimmed();
}

bool FileInteractions::has_file_changed() const {
  if (highlight_path.isEmpty() || !QFileInfo::exists(highlight_path)) return false;
  // Tests for a different time, not a later one, so a file replaced by an older copy also counts
  // as changed.
  return mtime_seconds(highlight_path) != last_write_time;
}

void FileInteractions::update_write_time() { last_write_time = engine::Clock::unix_time(); }
