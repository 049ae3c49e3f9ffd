#pragma once

#include "zollua/objects/instance_base.h"

// A generic instance: the world root, a model, a folder, a script, or any
// other type. Its fields are its name, class, parent and children by name.
class InstanceRef : public InstanceBase {
public:
  InstanceRef() = default;

  bool zol_offers_get_prop() const override { return true; }
  ZolValue zol_get_prop(const QString& name) override;
  // Writes are ignored.
  bool zol_offers_set_prop() const override { return true; }
  void zol_set_prop(const QString& name, const ZolValue& value) override {}
};
