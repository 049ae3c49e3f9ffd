/*
 * Ties text labels to the shared component logic with a field table and the host call that stores
 * a changed property.
 */
#pragma once

#include "zollua/objects/component_target.h"

// A "TextLabel" entity as scripts see it.
class TextLabelTarget : public ComponentTarget {
public:
  static constexpr const char* TYPE = "TextLabel";
  using ComponentTarget::ComponentTarget;

protected:
  const std::vector<Field>& fields() const override;
  bool host_update(WorldHost* host, const QString& key, const QVariant& value) override {
    return host->update_text_property(entity_id(), key, value);
  }
};
