#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

// The record a block object reads and writes, key by key. A host hands out
// the record it keeps itself (writes then land in the host at once) or a
// copy; a host that keeps plain dictionaries wraps one in a ZolMapRecord.
class ZolRecord {
public:
  virtual ~ZolRecord() = default;
  // The key's value; invalid when the record has no such key.
  virtual QVariant value(const QString& key) const = 0;
  virtual bool contains(const QString& key) const = 0;
  virtual void insert(const QString& key, const QVariant& value) = 0;
};

// A record kept as a dictionary that the host (or nobody) shares.
class ZolMapRecord : public ZolRecord {
public:
  explicit ZolMapRecord(std::shared_ptr<QVariantMap> map = nullptr)
      : _map(map ? std::move(map) : std::make_shared<QVariantMap>()) {}
  static std::shared_ptr<ZolRecord> of(std::shared_ptr<QVariantMap> map) {
    return std::make_shared<ZolMapRecord>(std::move(map));
  }

  QVariant value(const QString& key) const override { return _map->value(key); }
  bool contains(const QString& key) const override { return _map->contains(key); }
  void insert(const QString& key, const QVariant& value) override { _map->insert(key, value); }
  const std::shared_ptr<QVariantMap>& map() const { return _map; }

private:
  std::shared_ptr<QVariantMap> _map;
};
