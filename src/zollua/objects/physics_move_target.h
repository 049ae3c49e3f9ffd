/*
 * Ties movers to the shared component logic and adds the conversions for their Special fields. Two
 * direction getters are handled by this class; other method calls go on to the base.
 */
#pragma once

#include "zollua/objects/component_target.h"

// A "PhysicsMove" entity as scripts see it.
class PhysicsMoveTarget : public ComponentTarget {
public:
  static constexpr const char* TYPE = "PhysicsMove";
  using ComponentTarget::ComponentTarget;

protected:
  const std::vector<Field>& fields() const override;
  bool host_update(WorldHost* host, const QString& key, const QVariant& value) override {
    return host->update_physicsmove_property(entity_id(), key, value);
  }
  ZolValue read_special(const Field& f, const QVariantMap& record) override;
  // An empty result means that the value couldn't be read as a vector.
  std::optional<QVariant> convert_special(const Field& f, const ZolValue& value) override;

public:
  ZolValue zol_call_method(const QString& name, const std::vector<ZolValue>& args) override;
};
