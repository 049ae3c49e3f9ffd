#pragma once

#include <QString>
#include <QStringList>

namespace engine {
class MeshNode;
}

// What a weld node asks of the world it runs in (the game scene). The defaults
// find nothing, which a weld treats as "not offered".
class WeldHost {
public:
  virtual ~WeldHost() = default;
  virtual engine::MeshNode* get_block_by_id(const QString& id) const {
    Q_UNUSED(id);
    return nullptr;
  }
  // The ids of every block below an entity (through nested entities and blocks).
  virtual QStringList get_entity_member_ids(const QString& id) const {
    Q_UNUSED(id);
    return {};
  }
};
