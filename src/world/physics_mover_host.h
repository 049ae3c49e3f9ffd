#pragma once

#include "world/weld_host.h"

#include <QVariantMap>

// What a physics mover asks of the world it runs in (the game scene), on top
// of the weld's block lookups. The defaults describe a host that offers
// nothing and an offline game.
class PhysicsMoverHost : public WeldHost {
public:
  // A deep copy of the entity record; empty when there is none.
  virtual bool offers_get_entity() const { return false; }
  virtual QVariantMap get_entity(const QString& id) const {
    Q_UNUSED(id);
    return {};
  }
  // The transport's answer: movers run offline and on the host only.
  virtual bool is_networked() const { return false; }
  virtual bool is_network_host() const { return false; }
};
