#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <vector>

namespace engine {

// A sectioned key-value text file:
//   [section]
//   key=<value as JSON text>
// Values round-trip booleans, integers, reals, texts, lists and dictionaries.
// Sections and keys keep the order in which they were first set.
class ConfigFile {
public:
  enum class LoadResult { Ok, Missing, Unparsable };

  LoadResult load(const QString& path);
  // Parses text; false (and nothing changed) when it is not a config file.
  bool parse(const QString& text, QString* error = nullptr);
  // Atomic: a temporary file renamed over the target.
  bool save(const QString& path) const;
  QString to_text() const;

  void set_value(const QString& section, const QString& key, const QVariant& value);
  QVariant get_value(const QString& section, const QString& key, const QVariant& fallback = QVariant()) const;
  bool has_section(const QString& section) const;
  bool has_section_key(const QString& section, const QString& key) const;
  void erase_section(const QString& section);
  void erase_section_key(const QString& section, const QString& key);
  QStringList get_sections() const;
  QStringList get_section_keys(const QString& section) const;
  void clear() { _sections.clear(); }
  QString last_error() const { return _error; }

private:
  struct Section {
    QString name;
    std::vector<std::pair<QString, QVariant>> entries;
  };
  Section* find(const QString& section);
  const Section* find(const QString& section) const;
  std::vector<Section> _sections;
  QString _error;
};

}  // namespace engine
