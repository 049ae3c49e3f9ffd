#pragma once

#include "engine/scene/node3d.h"

// The older sky builder: a procedural gradient sky and a tilted sun. Nothing
// in the program creates it; it acts only where a scene places it.
class SkyMananger : public engine::Node3D {
  Q_OBJECT
public:
  explicit SkyMananger(const QString& name = QStringLiteral("SkyMananger"));

protected:
  void ready() override;
};
