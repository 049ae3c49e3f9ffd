#pragma once

#include "engine/core/node.h"
#include "engine/scene/environment.h"

#include <QPointer>

namespace engine {

class RenderScene;

// Gives its 3D world an environment while it is in the tree.
class WorldEnvironment : public Node {
  Q_OBJECT
public:
  explicit WorldEnvironment(const QString& name = QStringLiteral("WorldEnvironment"));
  ~WorldEnvironment() override;

  const EnvironmentPtr& environment() const { return _env; }
  void set_environment(const EnvironmentPtr& env);

protected:
  void enter_tree() override;
  void exit_tree() override;

private:
  EnvironmentPtr _env;
  QPointer<RenderScene> _scene;
};

}  // namespace engine
