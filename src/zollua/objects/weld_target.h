/*
 * Ties the shared component code to welds: it supplies their field table and sends property writes
 * to the host's weld update.
 */
#pragma once

#include "zollua/objects/component_target.h"

// A "Weld" entity as scripts see it.
class WeldTarget : public ComponentTarget {
public:
  static constexpr const char* TYPE = "Weld";
  using ComponentTarget::ComponentTarget;

protected:
  const std::vector<Field>& fields() const override;
  bool host_update(WorldHost* host, const QString& key, const QVariant& value) override {
    return host->update_weld_property(entity_id(), key, value);
  }
};
