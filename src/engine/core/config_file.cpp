/*
 * Reads and writes text made of sections with key=value lines, the values being JSON, and keeps
 * sections and keys in the order they first appeared. Both levels pair a vector, which holds the
 * order, with an index from name to vector position, so an erase from a vector is followed by
 * rebuilding its index. load passes the text to parse and records what went wrong; when save
 * targets the path last loaded, that record decides whether it refuses, first copies the damaged
 * file aside, or simply writes.
 */
#include "engine/core/config_file.h"

#include "engine/core/file_util.h"
#include "engine/core/json.h"

#include <QFile>
#include <QFileInfo>

namespace engine {

void ConfigFile::Section::put(const QString& key, const QVariant& value) {
  auto it = index.constFind(key);
  if (it != index.constEnd()) {
    // A repeated key keeps its first place and takes the latest value: a=1, b=2, a=3 leaves a=3
    // ahead of b=2.
    entries[*it].second = value;
    return;
  }
  index.insert(key, entries.size());
  entries.emplace_back(key, value);
}

// Erasing an entry shifts the later ones down by one, so their stored positions are wrong until
// this has run.
void ConfigFile::Section::reindex() {
  index.clear();
  for (size_t i = 0; i < entries.size(); ++i) index.insert(entries[i].first, i);
}

void ConfigFile::reindex() {
  _section_index.clear();
  for (size_t i = 0; i < _sections.size(); ++i) _section_index.insert(_sections[i].name, i);
}

ConfigFile::Section* ConfigFile::find(const QString& section) {
  auto it = _section_index.constFind(section);
  return it == _section_index.constEnd() ? nullptr : &_sections[*it];
}

const ConfigFile::Section* ConfigFile::find(const QString& section) const {
  auto it = _section_index.constFind(section);
  return it == _section_index.constEnd() ? nullptr : &_sections[*it];
}

// The reference points into the vector and holds only until a section is added or removed.
ConfigFile::Section& ConfigFile::find_or_add(const QString& section) {
  if (Section* s = find(section)) return *s;
  _section_index.insert(section, _sections.size());
  _sections.push_back(Section{section, {}, {}});
  return _sections.back();
}

void ConfigFile::clear() {
  _sections.clear();
  _section_index.clear();
}

// Refuses keys that parse would not read back unchanged: it trims lines, splits at the first
// equals sign, and takes a leading bracket, semicolon or hash for a header or comment.
bool ConfigFile::valid_key(const QString& key) {
  if (key.isEmpty() || key.trimmed() != key) return false;
  const QChar first = key.front();
  if (first == QLatin1Char('[') || first == QLatin1Char(';') || first == QLatin1Char('#')) return false;
  for (QChar c : key) {
    if (c == QLatin1Char('=') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) return false;
  }
  return true;
}

// An empty name passes, since it stands for the keys that come before any header.
bool ConfigFile::valid_section(const QString& section) {
  if (section.trimmed() != section) return false;
  for (QChar c : section) {
    if (c == QLatin1Char(']') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) return false;
  }
  return true;
}

ConfigFile::LoadResult ConfigFile::load(const QString& path) {
  // A missing or unreadable file leaves the sections already held in place; they are cleared only
  // once parse runs.
  _loaded_path = path;
  _unreadable = false;
  _skipped_lines = 0;
  QFile f(path);
  if (!f.exists()) {
    _error = QStringLiteral("file not found: ") + path;
    return LoadResult::Missing;
  }
  if (!f.open(QIODevice::ReadOnly)) {
    _error = QStringLiteral("cannot read: ") + path;
    _unreadable = true;
    return LoadResult::Unparsable;
  }
  const QByteArray bytes = f.readAll();
  // readAll returns whatever it got before a failure, so a short read shows only in error().
  // Without this check a partial text would pass for the whole file, and a later save could
  // overwrite the rest.
  if (f.error() != QFileDevice::NoError) {
    _error = QStringLiteral("cannot read: ") + path;
    _unreadable = true;
    return LoadResult::Unparsable;
  }
  QString err;
  if (!parse(QString::fromUtf8(bytes), &err)) _error = path + QStringLiteral(": ") + err;
  // Not one line read: this is no config file at all.
  if (damaged() && _sections.empty()) return LoadResult::Unparsable;
  // Partly damaged files also end here: their readable lines are kept, and the damage shows in
  // _error and the count of skipped lines.
  return LoadResult::Ok;
}

bool ConfigFile::parse(const QString& text, QString* error) {
  clear();
  _skipped_lines = 0;
  QString first_error;
  auto skip = [&](int line_no, const char* what) {
    // Only the first problem is kept as text; later ones just raise the count.
    if (_skipped_lines++ == 0) first_error = QStringLiteral("line %1: %2").arg(line_no).arg(QLatin1String(what));
  };
  Section* cur = nullptr;
  bool in_bad_section = false;  // keys under a broken header belong to no known section
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) continue;
    if (line.startsWith(QLatin1Char('['))) {
      if (!line.endsWith(QLatin1Char(']'))) {
        skip(i + 1, "unclosed section header");
        in_bad_section = true;
        continue;
      }
      // A header seen twice continues the earlier section. cur is fetched anew at each header,
      // because adding a section may move the vector's contents.
      cur = &find_or_add(line.mid(1, line.size() - 2).trimmed());
      in_bad_section = false;
      continue;
    }
    if (in_bad_section) {
      skip(i + 1, "line under a broken section header");
      continue;
    }
    const int eq = line.indexOf(QLatin1Char('='));
    // Position 0 is refused as well, since "=5" has no key. Only the first equals sign splits:
    // "a=b=c" gives key "a" and raw value "b=c".
    if (eq <= 0) {
      skip(i + 1, "expected key=value");
      continue;
    }
    if (!cur) cur = &find_or_add(QString());
    const QString key = line.left(eq).trimmed();
    const QString raw = line.mid(eq + 1).trimmed();
    Json::ParseResult r = Json::parse(raw.toUtf8());
    // A bare word is kept as text: hand-edited files often lack the quotes.
    cur->put(key, r.ok ? r.value : QVariant(raw));
  }
  if (_skipped_lines > 0 && error) *error = first_error;
  return _skipped_lines == 0;
}

QString ConfigFile::to_text() const {
  QString out;
  bool first = true;
  for (const auto& s : _sections) {
    if (!first) out += QLatin1Char('\n');
    first = false;
    // The nameless section goes without a header only in first place. Further down it is written
    // as "[]", or its keys would be read back into the section before it.
    if (!s.name.isEmpty() || &s != &_sections.front()) out += QLatin1Char('[') + s.name + QStringLiteral("]\n");
    for (const auto& e : s.entries) {
      QByteArray value = Json::write(e.second);
      if (value.isEmpty()) value = QByteArrayLiteral("null");  // nested too deep to be read back
      out += e.first + QLatin1Char('=') + QString::fromUtf8(value) + QLatin1Char('\n');
    }
  }
  return out;
}

bool ConfigFile::save(const QString& path) const {
  // Compared as absolute paths, so that a relative and a full spelling of the same path match.
  const bool same_file = QFileInfo(path).absoluteFilePath() == QFileInfo(_loaded_path).absoluteFilePath();
  if (same_file && _unreadable) {
    // What this copy holds is not what the file holds: writing it would wipe the file's values.
    const_cast<ConfigFile*>(this)->_error = QStringLiteral("not written, the old file could not be read: ") + path;
    return false;
  }
  if (same_file && damaged()) {
    const QString broken = path + QStringLiteral(".broken");
    // QFile::copy does not overwrite, so an earlier copy has to be removed first.
    QFile::remove(broken);
    QFile::copy(path, broken);
  }
  return write_file_atomic(path, to_text().toUtf8());
}

bool ConfigFile::set_value(const QString& section, const QString& key, const QVariant& value) {
  if (!valid_section(section) || !valid_key(key)) {
    _error = QStringLiteral("refused key \"%1\" in section \"%2\"").arg(key, section);
    return false;
  }
  // An invalid QVariant means removal; it succeeds even if the key was not there.
  if (!value.isValid()) {
    erase_section_key(section, key);
    return true;
  }
  find_or_add(section).put(key, value);
  return true;
}

QVariant ConfigFile::get_value(const QString& section, const QString& key, const QVariant& fallback) const {
  if (const Section* s = find(section)) {
    auto it = s->index.constFind(key);
    if (it != s->index.constEnd()) return s->entries[*it].second;
  }
  return fallback;
}

bool ConfigFile::has_section(const QString& section) const { return find(section) != nullptr; }

bool ConfigFile::has_section_key(const QString& section, const QString& key) const {
  const Section* s = find(section);
  return s && s->index.contains(key);
}

void ConfigFile::erase_section(const QString& section) {
  auto it = _section_index.constFind(section);
  if (it == _section_index.constEnd()) return;
  _sections.erase(_sections.begin() + qsizetype(*it));
  reindex();
}

void ConfigFile::erase_section_key(const QString& section, const QString& key) {
  Section* s = find(section);
  if (!s) return;
  auto it = s->index.constFind(key);
  if (it == s->index.constEnd()) return;
  s->entries.erase(s->entries.begin() + qsizetype(*it));
  s->reindex();
  // The last key takes its section with it, and s must not be used after this call.
  if (s->entries.empty()) erase_section(section);
}

QStringList ConfigFile::get_sections() const {
  QStringList out;
  for (const auto& s : _sections) out.append(s.name);
  return out;
}

QStringList ConfigFile::get_section_keys(const QString& section) const {
  QStringList out;
  if (const Section* s = find(section)) {
    for (const auto& e : s->entries) out.append(e.first);
  }
  return out;
}

}  // namespace engine
