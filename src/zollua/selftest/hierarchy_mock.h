#pragma once

#include "zollua/objects/world_host.h"

#include <QStringList>
#include <QVariantMap>
#include <vector>

// The self-test's world host: a fixed table of instances ("Engine" and
// "Model" at the top, "Part" in the model, "Light" under the engine) and
// nothing but the instance tree.
class HierarchyMock : public WorldHost {
public:
  HierarchyMock();

  // Adds the top-level block "Late".
  void add_late();

  std::optional<QVariantMap> zollua_get_instance(const QString& id) override;
  std::optional<QStringList> zollua_get_children(const QString& id) override;
  engine::Node* zollua_get_block_node(const QString& id) override { return nullptr; }
  std::shared_ptr<ZolRecord> zollua_get_block_meta(const QString& id) override;

private:
  void add(const QString& id, const QString& name, const QString& type, const QString& parent);

  std::vector<QVariantMap> _records;
};
