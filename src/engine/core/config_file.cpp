#include "engine/core/config_file.h"

#include "engine/core/file_util.h"
#include "engine/core/json.h"

#include <QFile>

namespace engine {

ConfigFile::Section* ConfigFile::find(const QString& section) {
  for (auto& s : _sections) {
    if (s.name == section) return &s;
  }
  return nullptr;
}

const ConfigFile::Section* ConfigFile::find(const QString& section) const {
  for (const auto& s : _sections) {
    if (s.name == section) return &s;
  }
  return nullptr;
}

ConfigFile::LoadResult ConfigFile::load(const QString& path) {
  QFile f(path);
  if (!f.exists()) {
    _error = QStringLiteral("file not found: ") + path;
    return LoadResult::Missing;
  }
  if (!f.open(QIODevice::ReadOnly)) {
    _error = QStringLiteral("cannot read: ") + path;
    return LoadResult::Unparsable;
  }
  const QByteArray bytes = f.readAll();
  QString err;
  if (!parse(QString::fromUtf8(bytes), &err)) {
    _error = err;
    return LoadResult::Unparsable;
  }
  return LoadResult::Ok;
}

bool ConfigFile::parse(const QString& text, QString* error) {
  std::vector<Section> parsed;
  Section* cur = nullptr;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) continue;
    if (line.startsWith(QLatin1Char('['))) {
      if (!line.endsWith(QLatin1Char(']'))) {
        if (error) *error = QStringLiteral("line %1: unclosed section header").arg(i + 1);
        return false;
      }
      const QString name = line.mid(1, line.size() - 2).trimmed();
      cur = nullptr;
      for (auto& s : parsed) {
        if (s.name == name) cur = &s;
      }
      if (!cur) {
        parsed.push_back(Section{name, {}});
        cur = &parsed.back();
      }
      continue;
    }
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) {
      if (error) *error = QStringLiteral("line %1: expected key=value").arg(i + 1);
      return false;
    }
    if (!cur) {
      parsed.push_back(Section{QString(), {}});
      cur = &parsed.back();
    }
    const QString key = line.left(eq).trimmed();
    const QString raw = line.mid(eq + 1).trimmed();
    Json::ParseResult r = Json::parse(raw.toUtf8());
    // A bare word is kept as text: hand-edited files often lack the quotes.
    const QVariant value = r.ok ? r.value : QVariant(raw);
    bool replaced = false;
    for (auto& e : cur->entries) {
      if (e.first == key) {
        e.second = value;
        replaced = true;
      }
    }
    if (!replaced) cur->entries.emplace_back(key, value);
  }
  _sections = std::move(parsed);
  return true;
}

QString ConfigFile::to_text() const {
  QString out;
  bool first = true;
  for (const auto& s : _sections) {
    if (!first) out += QLatin1Char('\n');
    first = false;
    if (!s.name.isEmpty() || &s != &_sections.front()) out += QLatin1Char('[') + s.name + QStringLiteral("]\n");
    for (const auto& e : s.entries) {
      out += e.first + QLatin1Char('=') + QString::fromUtf8(Json::write(e.second)) + QLatin1Char('\n');
    }
  }
  return out;
}

bool ConfigFile::save(const QString& path) const { return write_file_atomic(path, to_text().toUtf8()); }

void ConfigFile::set_value(const QString& section, const QString& key, const QVariant& value) {
  Section* s = find(section);
  if (!value.isValid()) {
    erase_section_key(section, key);
    return;
  }
  if (!s) {
    _sections.push_back(Section{section, {}});
    s = &_sections.back();
  }
  for (auto& e : s->entries) {
    if (e.first == key) {
      e.second = value;
      return;
    }
  }
  s->entries.emplace_back(key, value);
}

QVariant ConfigFile::get_value(const QString& section, const QString& key, const QVariant& fallback) const {
  if (const Section* s = find(section)) {
    for (const auto& e : s->entries) {
      if (e.first == key) return e.second;
    }
  }
  return fallback;
}

bool ConfigFile::has_section(const QString& section) const { return find(section) != nullptr; }

bool ConfigFile::has_section_key(const QString& section, const QString& key) const {
  if (const Section* s = find(section)) {
    for (const auto& e : s->entries) {
      if (e.first == key) return true;
    }
  }
  return false;
}

void ConfigFile::erase_section(const QString& section) {
  for (auto it = _sections.begin(); it != _sections.end(); ++it) {
    if (it->name == section) {
      _sections.erase(it);
      return;
    }
  }
}

void ConfigFile::erase_section_key(const QString& section, const QString& key) {
  Section* s = find(section);
  if (!s) return;
  for (auto it = s->entries.begin(); it != s->entries.end(); ++it) {
    if (it->first == key) {
      s->entries.erase(it);
      break;
    }
  }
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
