#pragma once

#include "zollua/objects/world_day_cycle.h"
#include "zollua/zol_object.h"

// The day cycle (global "daycycle"); without a cycle the setters give false,
// the hour reads 0 and paused reads true.
class DayCycleRef : public ZolObject {
public:
  explicit DayCycleRef(WorldDayCycle* cycle) : _cycle(cycle) {}

  bool set_hour(double hour);
  double get_hour() const;
  bool set_length(double seconds);
  bool set_paused(bool paused);
  bool is_paused() const;

  bool zol_offers_get_prop() const override { return true; }
  ZolValue zol_get_prop(const QString& name) override;
  bool zol_offers_set_prop() const override { return true; }
  void zol_set_prop(const QString& name, const ZolValue& value) override;
  bool zol_has_method(const QString& name) const override;
  ZolValue zol_call_method(const QString& name, const std::vector<ZolValue>& args) override;
  QString zol_label() const override { return QStringLiteral("DayCycle"); }

private:
  ZolWeak<WorldDayCycle> _cycle;
};
