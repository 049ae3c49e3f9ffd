// The drafts memory: which game on the service holds a project file's server
// copy, and which published game a project file came from. Nothing is kept in
// memory; every call reads studio_drafts.cfg anew.

#include "studio/online/studio_api.h"

#include "engine/core/config_file.h"
#include "engine/core/console.h"
#include "engine/core/paths.h"

#include <QCryptographicHash>

namespace {

// Maps a project file to a game id in two separate sections of one configuration file, so a
// project can have a draft and a source at once. The public methods pick the section and pass
// through three shared helpers, which load the file, work on one hashed key and, for changes, save
// the whole file again. Failures to read or write never reach the caller as errors: lookups give
// an empty string, and failed writes are logged.
const char* const DRAFTS = "drafts";
const char* const SOURCES = "sources";

QString drafts_path() { return engine::Paths::user_data_file(QString::fromLatin1(StudioApi::DRAFTS_PATH)); }

QString text_of(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }

}  // namespace

// The site is part of the hashed text, so one project has separate entries on two sites. The path
// is hashed as spelled: moving the file or writing its path differently gives another key.
QString StudioApi::draft_key(const QString& project_path) const {
  const QByteArray text = (site_url + QLatin1Char('|') + project_path).toUtf8();
  return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

QString StudioApi::_drafts_lookup(const char* section, const QString& project_path) const {
  engine::ConfigFile cfg;
  if (cfg.load(drafts_path()) != engine::ConfigFile::LoadResult::Ok) return QString();
  return text_of(cfg.get_value(QString::fromLatin1(section), draft_key(project_path), QString()));
}

// An empty id is ignored and does not clear an entry; use the forget methods for that. Only an
// unparsable file stops the write: any other load result goes on to save.
void StudioApi::_drafts_set(const char* section, const QString& project_path, const QString& game_id) {
  if (project_path.isEmpty() || game_id.isEmpty()) return;
  engine::ConfigFile cfg;
  if (cfg.load(drafts_path()) == engine::ConfigFile::LoadResult::Unparsable) {
    // Its entries are not ours to drop.
    engine::print_warning(QStringLiteral("StudioApi: ") + drafts_path() + QStringLiteral(" cannot be read; left as it is"));
    return;
  }
  cfg.set_value(QString::fromLatin1(section), draft_key(project_path), game_id);
  if (!cfg.save(drafts_path())) engine::print_warning(QStringLiteral("StudioApi: cannot write ") + drafts_path());
}

// Stops on any load failure, so forgetting never creates the file.
void StudioApi::_drafts_forget(const char* section, const QString& project_path) {
  engine::ConfigFile cfg;
  if (cfg.load(drafts_path()) != engine::ConfigFile::LoadResult::Ok) return;
  cfg.erase_section_key(QString::fromLatin1(section), draft_key(project_path));
  if (!cfg.save(drafts_path())) engine::print_warning(QStringLiteral("StudioApi: cannot write ") + drafts_path());
}

QString StudioApi::draft_id_for(const QString& project_path) const { return _drafts_lookup(DRAFTS, project_path); }

void StudioApi::remember_draft(const QString& project_path, const QString& game_id) {
  _drafts_set(DRAFTS, project_path, game_id);
}

void StudioApi::forget_draft(const QString& project_path) { _drafts_forget(DRAFTS, project_path); }

// The hashed keys cannot be turned back into paths, so the stored values are compared instead. The
// loop runs on after a match because several projects, or the same one under another site, may
// hold this id. Entries in the sources section stay.
void StudioApi::forget_draft_by_id(const QString& game_id) {
  if (game_id.isEmpty()) return;
  engine::ConfigFile cfg;
  if (cfg.load(drafts_path()) != engine::ConfigFile::LoadResult::Ok) return;
  const QString section = QString::fromLatin1(DRAFTS);
  bool removed = false;
  for (const QString& key : cfg.get_section_keys(section)) {
    if (text_of(cfg.get_value(section, key)) == game_id) {
      cfg.erase_section_key(section, key);
      removed = true;
    }
  }
  // Without a match the file is not rewritten.
  if (removed && !cfg.save(drafts_path()))
    engine::print_warning(QStringLiteral("StudioApi: cannot write ") + drafts_path());
}

QString StudioApi::source_game_id_for(const QString& project_path) const {
  return _drafts_lookup(SOURCES, project_path);
}

void StudioApi::remember_source_game(const QString& project_path, const QString& game_id) {
  _drafts_set(SOURCES, project_path, game_id);
}

void StudioApi::forget_source_game(const QString& project_path) { _drafts_forget(SOURCES, project_path); }
