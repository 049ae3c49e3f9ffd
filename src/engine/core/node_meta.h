#pragma once

#include <QExplicitlySharedDataPointer>
#include <QSharedData>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtGlobal>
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

  NodeMeta() = default;
  ~NodeMeta() { _free(_d); }
  NodeMeta(const NodeMeta&) = delete;
  NodeMeta& operator=(const NodeMeta&) = delete;

  // Null when the key is not held.
  const QVariant* find(const QString& key) const;
  // An invalid value removes the key.
  void set(const QString& key, const QVariant& value);
  // Holds every key of the table with its value, as if each were set here.
  void share(const TablePtr& table);
  bool is_sharing() const { return bool(_shared); }
  // Room for this many keys of the node's own.
  void reserve(int count);
  QVariantMap to_map() const;

private:
  // The node's own entries (sorted by key) in one allocation behind their
  // count, none for a node without keys of its own, which most nodes are.
  // Eight bytes of header: a block's id and name then fill a 128-byte block
  // of the allocator, where sixteen took the next size.
  struct Store {
    quint32 size = 0;
    quint32 capacity = 0;
    Entry* entries() { return reinterpret_cast<Entry*>(this + 1); }
    const Entry* entries() const { return reinterpret_cast<const Entry*>(this + 1); }
  };
  static Store* _allocate(quint32 capacity);
  // Destroys the entries and the store.
  static void _free(Store* store);
  // Moves everything into a store with room for this many entries.
  void _grow(quint32 capacity);
  void _unshare();

  Store* _d = nullptr;
  TablePtr _shared;
};

}  // namespace engine
