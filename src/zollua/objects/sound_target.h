/*
 * Ties sounds to the shared component logic: a field table and a host call for the properties, and
 * a pair of extra methods for playback.
 */
#pragma once

#include "zollua/objects/component_target.h"

// A "Sound" entity as scripts see it.
class SoundTarget : public ComponentTarget {
public:
  static constexpr const char* TYPE = "Sound";
  using ComponentTarget::ComponentTarget;

protected:
  const std::vector<Field>& fields() const override;
  bool host_update(WorldHost* host, const QString& key, const QVariant& value) override {
    return host->update_sound_property(entity_id(), key, value);
  }
  ZolValue read_special(const Field& f, const QVariantMap& record) override;
  // Must accept the same names that call_extra_method handles.
  bool has_extra_method(const QString& name) const override;
  ZolValue call_extra_method(const QString& name, const std::vector<ZolValue>& args) override;
};
