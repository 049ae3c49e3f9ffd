#pragma once

#include "zollua/objects/instance_base.h"
#include "zollua/objects/zol_appearance_target.h"
#include "zollua/objects/zol_record.h"
#include "zollua/objects/zollua_api.h"

#include "engine/core/node.h"

#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <memory>

// One block as scripts see it: position, size, rotation, colour, transparency,
// material, physics flags and parent, read from and written to the block's
// node (while it exists) and its record, and its first component of each kind.
class BlockTarget : public InstanceBase, public ZolAppearanceTarget {
public:
  BlockTarget(engine::Node* node, std::shared_ptr<ZolRecord> record, std::function<void()> changed,
              BlockComponentProviders providers);

  // Components are then found among the block's children in the host.
  void use_tree_components() { _tree_components = true; }

  const std::shared_ptr<ZolRecord>& record() const { return _record; }
  engine::Node* node() const { return _node.data(); }

  bool zol_offers_get_prop() const override { return true; }
  ZolValue zol_get_prop(const QString& name) override;
  bool zol_offers_set_prop() const override { return true; }
  void zol_set_prop(const QString& name, const ZolValue& value) override;
  bool zol_has_method(const QString& name) const override;
  ZolValue zol_call_method(const QString& name, const std::vector<ZolValue>& args) override;

  void zol_apply_color(const engine::Color& color) override;
  void zol_set_transparency(double t) override;

  // Degrees for rotations; each call ends with the change callback.
  void set_position(const engine::vec3& p);
  void set_size(const engine::vec3& s);
  void set_rotation_degrees(const engine::vec3& r);
  engine::vec3 position() const;
  engine::vec3 size() const;
  engine::vec3 rotation_degrees() const;
  QString material_name() const;

private:
  enum class Vec { Position, Size, Rotation };

  QVariant rec(const char* first, const char* second) const;
  double rec_number(const char* first, const char* second, double fallback) const;
  bool rec_flag(const char* first, const char* second, bool fallback) const;
  engine::Color record_color() const;
  double record_transparency() const;
  engine::mat3 orientation() const;
  void write_vec(Vec which, const engine::vec3& v);
  void write_flag(const char* lower, const char* upper, bool on);
  void apply_look(const engine::Color& color, float alpha);
  ZolValue component(const char* type, const BlockComponentProviders::Provider& provider) const;
  ZolValue vec_method(Vec which, const std::vector<ZolValue>& args);
  void notify();

  QPointer<engine::Node> _node;
  std::shared_ptr<ZolRecord> _record;
  std::function<void()> _changed;
  BlockComponentProviders _providers;
  bool _tree_components = false;
};
