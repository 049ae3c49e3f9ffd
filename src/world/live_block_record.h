#pragma once

#include "world/block_record.h"
#include "zollua/objects/zol_record.h"

#include <memory>

// A block's own record as script objects see it, key by key in either
// spelling: what a script writes lands in the record at once, and the record
// stays valid for as long as a script object holds it.
class LiveBlockRecord : public ZolRecord {
public:
  explicit LiveBlockRecord(std::shared_ptr<BlockRecord> record) : _record(std::move(record)) {}

  QVariant value(const QString& key) const override { return _record->value(key); }
  bool contains(const QString& key) const override { return _record->has(key); }
  void insert(const QString& key, const QVariant& value) override;

  const std::shared_ptr<BlockRecord>& record() const { return _record; }

private:
  std::shared_ptr<BlockRecord> _record;
};
