#pragma once

#include "zollua/objects/world_host.h"
#include "zollua/zol_object.h"

class WorldPlayer;

// The local player (global "player"), found anew through the host at every
// use; without one every field shows its default and every action gives false.
class PlayerTarget : public ZolObject {
public:
  explicit PlayerTarget(WorldHost* host) : _host(host) {}

  WorldPlayer* player() const;

  bool zol_offers_get_prop() const override { return true; }
  ZolValue zol_get_prop(const QString& name) override;
  bool zol_offers_set_prop() const override { return true; }
  void zol_set_prop(const QString& name, const ZolValue& value) override;
  bool zol_has_method(const QString& name) const override;
  ZolValue zol_call_method(const QString& name, const std::vector<ZolValue>& args) override;
  QString zol_label() const override { return QStringLiteral("Player"); }

private:
  ZolWeak<WorldHost> _host;
};
