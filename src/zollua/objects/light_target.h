/*
 * Ties lights to the shared component logic by supplying two things: the field table and the host
 * call that stores a changed property.
 */
#pragma once

#include "zollua/objects/component_target.h"

// A "Light" entity as scripts see it.
class LightTarget : public ComponentTarget {
public:
  static constexpr const char* TYPE = "Light";
  using ComponentTarget::ComponentTarget;

protected:
  const std::vector<Field>& fields() const override;
  bool host_update(WorldHost* host, const QString& key, const QVariant& value) override {
    return host->update_light_property(entity_id(), key, value);
  }
};
