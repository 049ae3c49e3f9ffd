#pragma once

#include "zollua/objects/component_target.h"

// A "Value" entity as scripts see it.
class ValueTarget : public ComponentTarget {
public:
  static constexpr const char* TYPE = "Value";
  using ComponentTarget::ComponentTarget;

protected:
  const std::vector<Field>& fields() const override;
  bool host_update(WorldHost* host, const QString& key, const QVariant& value) override {
    return host->update_value_property(entity_id(), key, value);
  }
  ZolValue read_special(const Field& f, const QVariantMap& record) override;
  std::optional<QVariant> convert_special(const Field& f, const ZolValue& value) override;

public:
  // "Int", "String" or "Bool" from a stored type.
  static QString read_type(const QVariant& stored);
};
