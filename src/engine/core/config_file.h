#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QHash>
#include <vector>

namespace engine {

// A sectioned key-value text file:
//   [section]
//   key=<value as JSON text>
// Values round-trip booleans, integers, reals, texts, lists and dictionaries.
// Sections and keys keep the order in which they were first set.
//
// Reading keeps every line that parses: one bad line never costs the rest.
// A file that was not read whole is copied to "<name>.broken" before it is
// first written again, and a file that could not be read at all is never
// overwritten from this (empty) copy.
class ConfigFile {
public:
  enum class LoadResult { Ok, Missing, Unparsable };

  // Ok also for a damaged file that kept some lines (see damaged()); Unparsable
  // when it could not be read or not one line of it parsed.
  LoadResult load(const QString& path);
  // Keeps every line that parses; false when a line was skipped (the error names the first).
  bool parse(const QString& text, QString* error = nullptr);
  // Atomic: a temporary file renamed over the target.
  bool save(const QString& path) const;
  QString to_text() const;

  // False (and nothing set) for a key or section the file format cannot hold:
  // a line break, "=" or "]" where they would end it, or a comment mark.
  bool set_value(const QString& section, const QString& key, const QVariant& value);
  QVariant get_value(const QString& section, const QString& key, const QVariant& fallback = QVariant()) const;
  bool has_section(const QString& section) const;
  bool has_section_key(const QString& section, const QString& key) const;
  void erase_section(const QString& section);
  void erase_section_key(const QString& section, const QString& key);
  QStringList get_sections() const;
  QStringList get_section_keys(const QString& section) const;
  void clear();
  QString last_error() const { return _error; }
  // Lines were skipped by the last load or parse.
  bool damaged() const { return _skipped_lines > 0; }
  int skipped_lines() const { return _skipped_lines; }

  static bool valid_key(const QString& key);
  static bool valid_section(const QString& section);

private:
  struct Section {
    QString name;
    std::vector<std::pair<QString, QVariant>> entries;
    QHash<QString, size_t> index;  // key -> position in entries
    void put(const QString& key, const QVariant& value);
    void reindex();
  };
  Section* find(const QString& section);
  const Section* find(const QString& section) const;
  Section& find_or_add(const QString& section);
  void reindex();

  std::vector<Section> _sections;
  QHash<QString, size_t> _section_index;
  QString _error;
  int _skipped_lines = 0;
  QString _loaded_path;      // the file the last load read
  bool _unreadable = false;  // it exists but could not be read
};

}  // namespace engine
