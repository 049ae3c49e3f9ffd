/*
 * Keeps one open project as a path and a live dictionary, and moves it between disk, callers and
 * the listeners of ProjectSignals. Opening reads the file, normalizes it, stores it and then
 * announces it. While a blocks source is set, blocks live outside the document, and a missing
 * "blocks" key is the sign that _source_blocks() must supply them: from the records of the file
 * just opened, or else from the source. Saving writes first and announces afterwards, and then
 * drops handed blocks, so a failed write leaves them in place for another try. The last part
 * builds and runs the registry commands that tie .zvproj files to the program on Windows.
 */
#include "editor_model/project_manager.h"

#include "editor_model/heap_trim.h"
#include "editor_model/project_signals.h"
#include "engine/core/clock.h"
#include "engine/core/console.h"
#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "engine/core/resources.h"
#include "engine/core/scene_tree.h"
#include "engine/core/variant_util.h"
#include "engine/platform/os.h"
#include "engine/platform/process.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <filesystem>
#include <optional>

using engine::print;

namespace {
const QString K_META = QStringLiteral("meta");
const QString K_SKY = QStringLiteral("sky");
const QString K_LIGHTING = QStringLiteral("lighting");
const QString K_BLOCKS = QStringLiteral("blocks");
const QString K_ENTITIES = QStringLiteral("entities");
// Read as a fallback where "entities" is absent.
const QString K_ENTITIES_OLD = QStringLiteral("Entities");
const QString K_SCRIPTS = QStringLiteral("scripts");
// A marker that is stripped on opening, so it does not reach the next save.
const QString K_LOADED_BY_CONNECTOR = QStringLiteral("_loaded_by_connector");

QString now_text() { return engine::Clock::local_datetime_string(); }

// Cuts the last suffix and no more: "house.v2.zvproj" gives "house.v2".
QString base_name(const QString& path) { return QFileInfo(path).completeBaseName(); }

QString with_separator(const QString& folder) {
  if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))) return folder;
  return folder + QLatin1Char('/');
}

// Without a ProjectSignals instance the load still succeeds, and nobody is told.
void emit_loaded(const QVariantMap& doc) {
  if (ProjectSignals* s = ProjectSignals::get_instance()) Q_EMIT s->project_loaded(doc);
}
void emit_saved(const QVariantMap& doc) {
  if (ProjectSignals* s = ProjectSignals::get_instance()) Q_EMIT s->project_saved(doc);
}
}  // namespace

QVariantMap ProjectManager::DEFAULT_SKY() {
  return {{QStringLiteral("top_color"), QStringLiteral("#4A90D9")},
          {QStringLiteral("horizon_color"), QStringLiteral("#87CEEB")},
          {QStringLiteral("ground_color"), QStringLiteral("#2C3E50")}};
}

QVariantMap ProjectManager::DEFAULT_LIGHTING() { return {{QStringLiteral("time"), 10.0}}; }

ProjectManager::ProjectManager() : engine::Node(QStringLiteral("ProjectManager")) {
  file_io = new FileInteractions();
  add_child(file_io);
}

QString ProjectManager::projects_folder() { return with_separator(engine::Paths::user_data_file(QStringLiteral("projects"))); }

// Sets the project path and its highlight path together, so the two belong to the same project.
// Callers whose write can still fail keep both old paths and put them back.
void ProjectManager::_point_reader_at(const QString& path) {
  file_io->init(path, FileInteractions::project_highlight_path(path));
}

// ---------------------------------------------------------------- create / open

bool ProjectManager::create_new_project(const QString& name, const QString& folder) {
  const QString dir = with_separator(folder.isEmpty() ? projects_folder() : folder);
  // With an error code the call reports failure instead of throwing, and a folder that is already
  // there is no error.
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(dir.toStdString()), ec);
  // The second test catches a path that is no directory although no error was set; ENOTDIR then
  // fills the message.
  if (ec || !QFileInfo(dir).isDir()) {
    print(QStringLiteral("Failed to create directory: %1 error: %2").arg(dir).arg(ec ? ec.value() : ENOTDIR));
    return false;
  }
  const QString file = dir + name + QStringLiteral(".zvproj");
  if (QFileInfo::exists(file)) {
    print(QStringLiteral("Project already exists: %1").arg(file));
    return false;
  }
  const QString now = now_text();
  QVariantMap doc;
  doc.insert(K_META, QVariantMap{{QStringLiteral("name"), name},
                                 {QStringLiteral("format"), FORMAT_VERSION},
                                 {QStringLiteral("created"), now},
                                 {QStringLiteral("modified"), now}});
  doc.insert(K_SKY, DEFAULT_SKY());
  doc.insert(K_LIGHTING, DEFAULT_LIGHTING());
  doc.insert(K_BLOCKS, DEFAULT_BLOCKS());
  doc.insert(K_ENTITIES, QVariantList());
  doc.insert(K_SCRIPTS, DEFAULT_SCRIPTS());

  // save_json() takes no path, so the reader has to point at the new file before the write. If the
  // write fails, both paths go back and the project that was open stays the current one.
  const QString old_json = file_io->json_path;
  const QString old_side = file_io->highlight_path;
  _point_reader_at(file);
  if (!file_io->save_json(doc)) {
    file_io->json_path = old_json;
    file_io->highlight_path = old_side;
    return false;
  }
  // Nothing of the open project changes before the write has succeeded.
  current_project_path = file;
  current_project_data = doc;
  // Records left from a file opened earlier must not stand for the new project's blocks.
  _loaded.reset();
  Q_EMIT project_created(name);
  emit_loaded(current_project_data);
  print(QStringLiteral("Project created: %1").arg(file));
  return true;
}

// Shared by loading and importing, which differ in their messages and in the progress lines. Each
// message template holds one %1 for the path. Up to the check for an empty result nothing of the
// open project is touched, so a failed open leaves it as it was.
bool ProjectManager::_open_file(const QString& path, const QString& not_found, const QString& failed,
                                const QString& done, bool progress_lines) {
  if (progress_lines) print(QStringLiteral("Loading project from: %1").arg(path));
  if (!QFileInfo::exists(path)) {
    print(not_found.arg(path));
    return false;
  }
  // Read, then built by the listeners: two steps, each in one go.
  std::optional<engine::ProgressScope> shown;
  // The tree is asked for its progress only when this node is in one. The limit is inclusive: a
  // file of exactly 1048576 bytes shows the line.
  if (is_inside_tree() && QFileInfo(path).size() >= SHOWN_OPEN_BYTES)
    shown.emplace(&tree()->progress(), QStringLiteral("Opening %1").arg(QFileInfo(path).fileName()), 2);
  QVariantMap data;
  std::optional<LoadedBlocks> blocks;
  if (_blocks_source) {
    // A world model builds the blocks: they are read straight into records.
    OpenedProject file = file_io->load_project_file(path);
    data = std::move(file.document);
    blocks = std::move(file.blocks);
  } else {
    data = file_io->load_json_file(path);
  }
  // A file that holds nothing but a list of blocks gives an empty document and filled `blocks`.
  // That is still a project, so both must be missing for a failure.
  if (data.isEmpty() && !blocks) {
    print(failed.arg(path));
    return false;
  }
  if (shown) shown->advance(1);
  _point_reader_at(path);
  current_project_data = _normalize_project_data(data, path);
  _loaded = std::move(blocks);
  // Normalizing has just put an empty "blocks" list in, because the reader took the real one out.
  // Left there it would count as handed blocks and hide the records, and the next save would write
  // none.
  if (_loaded) current_project_data.remove(K_BLOCKS);
  current_project_path = path;
  if (progress_lines) print(QStringLiteral("Emitting project_loaded signal..."));
  // Path, document and records must all be set by now: listeners may call loaded_blocks() from
  // inside this signal, and it compares their document with the stored one.
  emit_loaded(current_project_data);
  print(done.arg(path));
  return true;
}

bool ProjectManager::load_project(const QString& path) {
  return _open_file(path, QStringLiteral("Project file not found: %1"), QStringLiteral("Failed to load project: %1"),
                    QStringLiteral("Project loaded successfully: %1"), true);
}

bool ProjectManager::import_project(const QString& path) {
  return _open_file(path, QStringLiteral("Import file not found: %1"), QStringLiteral("Failed to import project: %1"),
                    QStringLiteral("Project imported: %1"), false);
}

// Works on a copy and fills what is missing, so that the rest of the class finds the main keys.
// The name comes from the file and not from its content: "house.zvproj" whose meta says "Barn"
// opens as "house".
QVariantMap ProjectManager::_normalize_project_data(const QVariantMap& data, const QString& path) const {
  // Keys this program does not know stay: rewriting a user's file must not
  // lose what another version (or the user) put there.
  QVariantMap doc = data;
  doc.remove(K_LOADED_BY_CONNECTOR);

  const QString now = now_text();
  QVariantMap meta = data.value(K_META).toMap();
  meta.insert(QStringLiteral("name"), path.isEmpty() ? QStringLiteral("Project") : base_name(path));
  meta.insert(QStringLiteral("format"), FORMAT_VERSION);
  // The creation time is the file's history; only a file without one gets "now".
  const QString created = meta.value(QStringLiteral("created")).toString();
  if (created.isEmpty()) meta.insert(QStringLiteral("created"), now);
  // This stamps the time of opening; save_project() replaces it with the time of writing.
  meta.insert(QStringLiteral("modified"), now);
  doc.insert(K_META, meta);

  // A key that is present keeps its value whatever its type; the default is for an absent key.
  doc.insert(K_SKY, data.contains(K_SKY) ? data.value(K_SKY) : QVariant(DEFAULT_SKY()));
  doc.insert(K_LIGHTING, data.contains(K_LIGHTING) ? data.value(K_LIGHTING) : QVariant(DEFAULT_LIGHTING()));
  doc.insert(K_BLOCKS, data.contains(K_BLOCKS) ? data.value(K_BLOCKS) : QVariant(QVariantList()));
  // When both spellings are there, the new one wins. Anything but a list, including no value at
  // all, becomes an empty list.
  QVariant entities = data.contains(K_ENTITIES) ? data.value(K_ENTITIES) : data.value(K_ENTITIES_OLD);
  if (entities.typeId() != QMetaType::QVariantList) entities = QVariantList();
  doc.insert(K_ENTITIES, entities);
  // The old spelling is folded into "entities"; two copies would drift apart.
  doc.remove(K_ENTITIES_OLD);
  doc.insert(K_SCRIPTS, data.contains(K_SCRIPTS) ? data.value(K_SCRIPTS) : QVariant(QVariantList()));
  return doc;
}

// ---------------------------------------------------------------- write

bool ProjectManager::save_project() {
  if (current_project_path.isEmpty()) {
    print(QStringLiteral("No project loaded"));
    return false;
  }
  // With a source set, an empty document can still have blocks to write.
  if (current_project_data.isEmpty() && !_blocks_source) {
    print(QStringLiteral("No project data"));
    return false;
  }
  QVariantMap meta = current_project_data.value(K_META).toMap();
  meta.insert(QStringLiteral("modified"), now_text());
  meta.insert(QStringLiteral("format"), FORMAT_VERSION);
  current_project_data.insert(K_META, meta);
  // A snapshot with the blocks filled in. Listeners get this one, since the live document may lack
  // the "blocks" key.
  const QVariantMap written = _document_to_write();
  if (!file_io->save_json_file(current_project_path, written)) return false;
  emit_saved(written);
  // Has to follow the write and the signal. After a failed write the handed list is still in the
  // document, and the next save writes the same blocks.
  drop_handed_blocks();
  _give_back_heap_after_write();
  print(QStringLiteral("Project saved: %1").arg(current_project_path));
  return true;
}

bool ProjectManager::save_project_as(const QString& path_in) {
  QString path = path_in;
  // Only these two suffixes are kept, in any letter case: "Plan.JSON" stays, while "house.v2"
  // becomes "house.v2.zvproj" and the project is then named "house.v2".
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext != QLatin1String("zvproj") && ext != QLatin1String("json")) path += QStringLiteral(".zvproj");
  const QString name = base_name(path);

  QVariantMap source = current_project_data;
  // With no document a minimal one is made, so saving under a new name works without an open
  // project. Its empty block list gives way below if a source can supply blocks, because that
  // question is put to the live document and not to this one.
  if (source.isEmpty()) {
    source.insert(K_META, QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("format"), FORMAT_VERSION}});
    source.insert(K_SKY, DEFAULT_SKY());
    source.insert(K_LIGHTING, DEFAULT_LIGHTING());
    source.insert(K_BLOCKS, QVariantList());
    source.insert(K_ENTITIES, QVariantList());
    source.insert(K_SCRIPTS, QVariantList());
  }
  // The source's entries are made for this write: nothing to copy deeply.
  const bool from_source = _blocks_from_source();
  if (from_source) source.remove(K_BLOCKS);
  QVariantMap copy = engine::deep_copy(source);
  if (from_source) copy.insert(K_BLOCKS, _source_blocks());
  QVariantMap meta = copy.value(K_META).toMap();
  // The project takes the name the person gave its file.
  meta.insert(QStringLiteral("name"), name);
  meta.insert(QStringLiteral("modified"), now_text());
  meta.insert(QStringLiteral("format"), FORMAT_VERSION);
  copy.insert(K_META, meta);
  if (!copy.contains(K_ENTITIES) && copy.contains(K_ENTITIES_OLD)) copy.insert(K_ENTITIES, copy.value(K_ENTITIES_OLD));

  // The same order as in create_new_project(): point the reader, write, and restore both paths on
  // failure.
  const QString old_json = file_io->json_path;
  const QString old_side = file_io->highlight_path;
  _point_reader_at(path);
  if (!file_io->save_json(copy)) {
    file_io->json_path = old_json;
    file_io->highlight_path = old_side;
    return false;
  }
  // From here on the new file is the open project, and save_project() writes to it.
  current_project_path = path;
  current_project_data = copy;
  emit_saved(current_project_data);
  drop_handed_blocks();
  _give_back_heap_after_write();
  print(QStringLiteral("Project saved as: %1").arg(path));
  return true;
}

// Writes a copy elsewhere and leaves the store alone: path, time stamps and handed blocks stay,
// and no signal goes out.
bool ProjectManager::export_project(const QString& path) {
  if (current_project_data.isEmpty()) {
    print(QStringLiteral("No project data to export"));
    return false;
  }
  const QByteArray text = engine::Json::write(_document_to_write(), engine::Json::Indent::TwoSpaces);
  // Through a temporary file and a rename, like saving: an export cut short
  // must leave the file that was there whole. No folder is made for it.
  QSaveFile f(path);
  // Where no temporary file can be made, opening fails instead of writing straight into the
  // target.
  f.setDirectWriteFallback(false);
  // The order matters: commit() does the rename and is reached only when every byte was written.
  // Leaving early destroys the uncommitted QSaveFile, which discards the temporary file. Empty
  // text counts as a failure, so it cannot replace a good export.
  if (text.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) {
    print(QStringLiteral("Failed to create export file: %1").arg(path));
    return false;
  }
  print(QStringLiteral("Project exported to: %1").arg(path));
  return true;
}

// ---------------------------------------------------------------- lists

void ProjectManager::_ensure_document() {
  // Gives the list setters a document to write into when no project is open.
  if (!current_project_data.isEmpty()) return;
  current_project_data.insert(K_META, QVariantMap{{QStringLiteral("name"), QStringLiteral("Project")},
                                                  {QStringLiteral("version"), QStringLiteral("1.0")}});
  current_project_data.insert(K_SKY, DEFAULT_SKY());
  current_project_data.insert(K_LIGHTING, DEFAULT_LIGHTING());
  current_project_data.insert(K_BLOCKS, QVariantList());
  current_project_data.insert(K_SCRIPTS, QVariantList());
}

// Putting the key in is what makes this list win over the source, even when it is empty.
bool ProjectManager::update_blocks(const QVariantList& blocks) {
  _ensure_document();
  current_project_data.insert(K_BLOCKS, blocks);
  // The records of the opened file are older than the list just handed in.
  _loaded.reset();
  return true;
}

bool ProjectManager::update_scripts(const QVariantList& scripts) {
  _ensure_document();
  current_project_data.insert(K_SCRIPTS, scripts);
  return true;
}

bool ProjectManager::update_entities(const QVariantList& entities) {
  _ensure_document();
  current_project_data.insert(K_ENTITIES, entities);
  return true;
}

// Unlike the list setters, this makes no document: without one it changes nothing and returns
// false.
bool ProjectManager::update_sky(const QVariantMap& sky) {
  if (current_project_data.isEmpty()) return false;
  current_project_data.insert(K_SKY, sky);
  return true;
}

bool ProjectManager::update_lighting(const QVariantMap& lighting) {
  if (current_project_data.isEmpty()) return false;
  current_project_data.insert(K_LIGHTING, lighting);
  return true;
}

QVariantList ProjectManager::get_blocks() const {
  // This builds a new list on every call, so keep the result instead of asking again in a loop.
  if (_blocks_from_source()) return _source_blocks();
  return current_project_data.value(K_BLOCKS).toList();
}

// The owner is an identity that is compared by address and not dereferenced here. A second call
// replaces the first owner and its source.
void ProjectManager::set_blocks_source(const void* owner, std::function<QVariantList()> source) {
  _blocks_owner = owner;
  _blocks_source = std::move(source);
}

void ProjectManager::clear_blocks_source(const void* owner) {
  // An owner that was replaced must not remove its successor: if A sets a source and B sets
  // another, a late clear from A does nothing.
  if (_blocks_owner != owner) return;
  // A document the source leaves keeps the blocks its file will need.
  if (_blocks_from_source() && !current_project_data.isEmpty()) {
    // The source is called once more here, so its owner must clear it while it can still answer,
    // and the members must not be reset before this.
    const QVariantList blocks = _source_blocks();
    // An empty list counts when it comes from an opened file, which really has no blocks. An empty
    // answer from the source alone is not stored.
    if (!blocks.isEmpty() || _loaded) current_project_data.insert(K_BLOCKS, blocks);
  }
  _loaded.reset();
  _blocks_owner = nullptr;
  _blocks_source = {};
}

bool ProjectManager::_blocks_from_source() const {
  // The key decides, not the length of its list: a handed empty list is written as empty and the
  // source is not asked.
  return (_blocks_source || _loaded) && !current_project_data.contains(K_BLOCKS);
}

QVariantList ProjectManager::_source_blocks() const {
  // Records of a file just opened come first, since the source may not have built them yet.
  if (!_loaded) return _blocks_source ? _blocks_source() : QVariantList();
  QVariantList out;
  out.reserve(qsizetype(_loaded->records.size()));
  for (const BlockRecord& r : _loaded->records) out.append(r.to_entry());
  return BlockRecord::clean_numbers(out);
}

void ProjectManager::drop_handed_blocks() {
  // Without a source the document is the only holder of its blocks, so its list must stay.
  if (_blocks_source) current_project_data.remove(K_BLOCKS);
  _loaded.reset();
}

// The document must share its data with the live one; an equal map built separately does not
// match, so pass on the map that project_loaded delivered. The pointer leads into _loaded and ends
// with the next open, save, update_blocks() or drop, so do not store it.
const LoadedBlocks* ProjectManager::loaded_blocks(const void* owner, const QVariantMap& document) const {
  if (!_loaded || owner != _blocks_owner || !document.isSharedWith(current_project_data)) return nullptr;
  return &*_loaded;
}

void ProjectManager::_give_back_heap_after_write() {
  // At the frame's end, when the callers' copies of the blocks are gone too.
  if (!_blocks_source || !is_inside_tree()) return;
  tree()->call_deferred([] { give_back_free_heap(); }, this);
}

QVariantMap ProjectManager::_document_to_write() const {
  if (!_blocks_from_source()) return current_project_data;
  // Inserting detaches this copy, so the live document stays without blocks.
  QVariantMap doc = current_project_data;
  doc.insert(K_BLOCKS, _source_blocks());
  return doc;
}

QVariantList ProjectManager::get_scripts() const { return current_project_data.value(K_SCRIPTS).toList(); }

QVariantList ProjectManager::get_entities() const {
  // A document that did not pass through normalizing may still carry the old spelling.
  QVariant v = current_project_data.contains(K_ENTITIES) ? current_project_data.value(K_ENTITIES)
                                                         : current_project_data.value(K_ENTITIES_OLD);
  if (v.typeId() != QMetaType::QVariantList) return {};
  return v.toList();
}

QVariantMap ProjectManager::get_sky() const {
  if (current_project_data.isEmpty() || !current_project_data.contains(K_SKY)) return DEFAULT_SKY();
  return current_project_data.value(K_SKY).toMap();
}

QVariantMap ProjectManager::get_lighting() const {
  // Three cases: no document gives the defaults, a document without the key gives an empty map,
  // and a value that is no map gives the defaults again.
  if (current_project_data.isEmpty()) return DEFAULT_LIGHTING();
  if (!current_project_data.contains(K_LIGHTING)) return {};
  const QVariant v = current_project_data.value(K_LIGHTING);
  if (v.typeId() != QMetaType::QVariantMap) return DEFAULT_LIGHTING();
  return v.toMap();
}

QString ProjectManager::get_project_name() const {
  return current_project_data.value(K_META).toMap().value(QStringLiteral("name")).toString();
}

QVariantList ProjectManager::list_projects(const QString& folder_in) const {
  const QString folder = folder_in.isEmpty() ? projects_folder() : folder_in;
  QDir dir(folder);
  if (!dir.exists() || !dir.isReadable()) {
    print(QStringLiteral("Projects folder not found: %1").arg(folder));
    return {};
  }
  QVariantList out;
  // The entries come unsorted; a caller that wants an order sorts them itself.
  const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort);
  for (const QFileInfo& info : entries) {
    const QString file = info.fileName();
    // Highlight files also end in ".json", so they have to be sorted out before the next test lets
    // them through.
    if (file.endsWith(QLatin1String(".highlight.json"))) continue;
    if (!file.endsWith(QLatin1String(".json")) && !file.endsWith(QLatin1String(".zvproj"))) continue;
    out.append(QVariantMap{{QStringLiteral("name"), info.completeBaseName()},
                           {QStringLiteral("path"), with_separator(folder) + file},
                           {QStringLiteral("modified"), info.lastModified().toSecsSinceEpoch()}});
  }
  return out;
}

// ---------------------------------------------------------------- file type

namespace {
QString quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// Run from the build tree (resources taken from the source folder) rather
// than as a built program with its resources beside it.
QString dev_host_resource_dir() {
#ifdef ZV_SOURCE_DIR
  const QString exe_dir = engine::Paths::executable_dir();
  // Resources beside the program or one folder up mean a built program, and the empty result tells
  // the caller that no path argument is needed.
  if (QFileInfo::exists(exe_dir + QStringLiteral("/resources")) ||
      QFileInfo::exists(exe_dir + QStringLiteral("/../resources")))
    return QString();
  const QString src = QStringLiteral(ZV_SOURCE_DIR "/resources");
  if (QFileInfo(src).isDir()) return QDir(src).absolutePath();
#endif
  return QString();
}
}  // namespace

QString ProjectManager::file_association_command() {
  // The %1 is for the Windows shell, which puts the clicked file there. The command is joined with
  // + because QString::arg() would take that %1 for its own. The quotes keep paths with spaces in
  // one piece.
  const QString exe = QDir::toNativeSeparators(engine::Os::executable_path());
  const QString res = dev_host_resource_dir();
  // Run from the build tree, the program is told where its resources are, ahead of the file.
  if (!res.isEmpty()) {
    return quoted(exe) + QStringLiteral(" --path ") + quoted(QDir::toNativeSeparators(res)) +
           QStringLiteral(" \"%1\"");
  }
  return quoted(exe) + QStringLiteral(" \"%1\"");
}

QString ProjectManager::file_association_icon() {
  const QString icon = engine::Resources::path(QStringLiteral("misc/ZolvarPic.ico"));
  // A packed resource has no path the shell could read.
  if (!icon.isEmpty() && !icon.startsWith(QLatin1Char(':')))
    return quoted(QDir::toNativeSeparators(QFileInfo(icon).absoluteFilePath())) + QStringLiteral(",0");
  // The program's own icon serves instead; ",0" picks the first icon in a file.
  return quoted(QDir::toNativeSeparators(engine::Os::executable_path())) + QStringLiteral(",0");
}

// Each inner list is one call of the registry tool. Everything lies under HKCU, which a user may
// write without administrator rights, and /f overwrites without asking, so registering again is no
// problem. In OpenWithProgids the value's name carries the meaning, hence /v with the class name
// and the type REG_NONE.
QList<QStringList> ProjectManager::file_association_registry_args() {
  const QString cls = QStringLiteral("HKCU\\Software\\Classes\\");
  const QString prog = QStringLiteral("Zolvar.Project");
  return {
      {QStringLiteral("add"), cls + prog, QStringLiteral("/ve"), QStringLiteral("/d"), QStringLiteral("Zolvar Project"),
       QStringLiteral("/f")},
      {QStringLiteral("add"), cls + prog + QStringLiteral("\\DefaultIcon"), QStringLiteral("/ve"), QStringLiteral("/d"),
       file_association_icon(), QStringLiteral("/f")},
      {QStringLiteral("add"), cls + prog + QStringLiteral("\\shell\\open\\command"), QStringLiteral("/ve"),
       QStringLiteral("/d"), file_association_command(), QStringLiteral("/f")},
      {QStringLiteral("add"), cls + QStringLiteral(".zvproj\\OpenWithProgids"), QStringLiteral("/v"), prog,
       QStringLiteral("/t"), QStringLiteral("REG_NONE"), QStringLiteral("/f")},
      {QStringLiteral("add"), cls + QStringLiteral(".zvproj"), QStringLiteral("/ve"), QStringLiteral("/d"), prog,
       QStringLiteral("/f")},
  };
}

bool ProjectManager::register_file_association() {
#ifndef Q_OS_WIN
  print(QStringLiteral("🪟 File association: non-Windows, skipped"));
  return false;
#else
  // The bare name, found through the search path, is used when neither full path exists.
  QString reg = QStringLiteral("reg");
  for (const QString& candidate :
       {QStringLiteral("C:/Windows/System32/reg.exe"), QStringLiteral("C:/Windows/SysWOW64/reg.exe")}) {
    if (QFileInfo::exists(candidate)) {
      reg = candidate;
      break;
    }
  }
  // One failure does not stop the rest; the result is true only when all commands succeeded.
  bool ok = true;
  for (const QStringList& args : file_association_registry_args()) {
    const engine::Process::Result r = engine::Process::run(reg, args, 30000, true);
    if (r.exit_code != 0) {
      ok = false;
      // The last two texts go into a single arg() call, which fills %2 and %3 in one pass. The
      // open command contains a "%1" of its own, and chained calls would put the next text there.
      print(QStringLiteral("🪟 reg failed (%1): %2 -> %3")
                .arg(r.exit_code)
                .arg(args.join(QLatin1Char(' ')), QString::fromLocal8Bit(r.output).trimmed()));
    }
  }
  // Asks Windows to refresh its icons; the outcome does not change the result.
  engine::Process::run(QStringLiteral("ie4uinit.exe"), {QStringLiteral("-show")});
  print(QStringLiteral("🪟 .zvproj registered: Zolvar available in 'Open with' (ok=%1)")
            .arg(ok ? QStringLiteral("true") : QStringLiteral("false")));
  return ok;
#endif
}
