#pragma once

#include "zollua/objects/world_host.h"
#include "zollua/zol_object.h"

// The players (global "players"): scripts act on the local player only, on
// every machine that runs the script.
class PlayersTarget : public ZolObject {
public:
  explicit PlayersTarget(WorldHost* host) : _host(host) {}

  // Whether who names the local player ("", "client", "local", "me" or its node name).
  static bool names_local(const QString& who, const QString& node_name);

  bool zol_offers_get_prop() const override { return true; }
  ZolValue zol_get_prop(const QString& name) override;
  bool zol_has_method(const QString& name) const override;
  ZolValue zol_call_method(const QString& name, const std::vector<ZolValue>& args) override;
  QString zol_label() const override { return QStringLiteral("Players"); }

private:
  ZolWeak<WorldHost> _host;
};
