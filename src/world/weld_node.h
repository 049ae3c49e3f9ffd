#pragma once

#include "engine/physics/rigid_body.h"
#include "engine/scene/node3d.h"

#include <QList>
#include <QPointer>
#include <QVariantMap>

class WeldHost;

// The node of a Weld entity: keeps the blocks named by C0 and C1 welded while
// the game runs, welding them again whenever the weld is broken.
class WeldNode : public engine::Node3D {
  Q_OBJECT
public:
  WeldNode();

  // `host` is the world's node; it serves lookups when it is a WeldHost.
  void setup(engine::Node* host, const QVariantMap& entity);
  void apply(const QVariantMap& entity);

  QVariantMap entity;
  engine::RigidBody* body() const { return _body.data(); }
  QList<engine::Node3D*> members() const;
  bool is_intact() const;

  void physics_process(double delta) override;

protected:
  void exit_tree() override;

private:
  void _rebuild();
  QList<engine::Node3D*> _resolve(const QString& side) const;
  WeldHost* _host_api() const;

  QPointer<engine::Node> _host;
  QPointer<engine::RigidBody> _body;
  QList<QPointer<engine::Node3D>> _members;
};
