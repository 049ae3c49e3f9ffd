#pragma once

#include "engine/core/node.h"

#include <QPointer>
#include <QString>

class QLabel;

// Stands in for a face's scene until it is built: shows the scene's name in
// the main window (nothing without a window).
class PlaceholderScene : public engine::Node {
  Q_OBJECT
public:
  explicit PlaceholderScene(const QString& scene_name);
  ~PlaceholderScene() override;

  QString scene_name() const { return _scene_name; }
  void ready() override;

private:
  QString _scene_name;
  QPointer<QLabel> _label;
};
