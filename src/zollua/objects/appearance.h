#pragma once

#include "zollua/zol_object.h"

// The look of the script's parent (global "apperance"): re-colours and fades
// the target when it is a block, and remembers the last transparency set.
class Appearance : public ZolObject {
public:
  explicit Appearance(ZolValue target) : _target(std::move(target)) {}

  // False without a target that can be re-coloured.
  bool col(const ZolValue& colour);
  void set_transperency(const ZolValue& value);
  double transperency() const { return _transperency; }

  bool zol_offers_get_prop() const override { return true; }
  ZolValue zol_get_prop(const QString& name) override;
  bool zol_offers_set_prop() const override { return true; }
  void zol_set_prop(const QString& name, const ZolValue& value) override;
  bool zol_has_method(const QString& name) const override { return name == QLatin1String("col"); }
  ZolValue zol_call_method(const QString& name, const std::vector<ZolValue>& args) override;
  QString zol_label() const override { return QStringLiteral("Appearance"); }

private:
  ZolValue _target;
  double _transperency = 0.0;
};
