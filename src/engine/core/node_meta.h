#pragma once

#include <QExplicitlySharedDataPointer>
#include <QSharedData>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <vector>

namespace engine {

// A node's metadata: its own keys in one sorted array (a node holds a handful:
// an array costs far less than a map's node per key), and optionally a table
// of keys that many nodes hold with the same values, kept once for all of
// them. A node's own keys and its table's never overlap: a write to a table
// key first copies the table into the node's own keys.
class NodeMeta {
public:
  struct Entry {
    QString key;
    QVariant value;
  };

  // Never changed once made; nodes share it by reference.
  class Table : public QSharedData {
  public:
    // Invalid values are left out.
    explicit Table(const QVariantMap& values);
    const std::vector<Entry>& entries() const { return _entries; }
    const QVariant* find(const QString& key) const;

  private:
    std::vector<Entry> _entries;
  };
  using TablePtr = QExplicitlySharedDataPointer<const Table>;
  static TablePtr make_table(const QVariantMap& values) { return TablePtr(new Table(values)); }

  // Null when the key is not held.
  const QVariant* find(const QString& key) const;
  // An invalid value removes the key.
  void set(const QString& key, const QVariant& value);
  // Holds every key of the table with its value, as if each were set here.
  void share(const TablePtr& table);
  bool is_sharing() const { return bool(_shared); }
  void reserve(int count) { _own.reserve(size_t(count > 0 ? count : 0)); }
  QVariantMap to_map() const;

private:
  void _unshare();

  std::vector<Entry> _own;
  TablePtr _shared;
};

}  // namespace engine
