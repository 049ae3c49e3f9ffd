/*
 * Ties the generic component view to click detector records by supplying their field table and
 * passing each converted write to the host's click update.
 */
#pragma once

#include "zollua/objects/component_target.h"

// A "ClickDetector" entity as scripts see it.
class ClickDetectorTarget : public ComponentTarget {
public:
  static constexpr const char* TYPE = "ClickDetector";
  using ComponentTarget::ComponentTarget;

protected:
  const std::vector<Field>& fields() const override;
  bool host_update(WorldHost* host, const QString& key, const QVariant& value) override {
    return host->update_click_property(entity_id(), key, value);
  }
};
