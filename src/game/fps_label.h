#pragma once

// The frame-rate label in the top-left corner of the game view: frames per
// second and the graphics adapter, blank for a moment after it appears.

#include "engine/core/node.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <functional>

class QLabel;
class QWidget;
namespace engine::ui {
class Layer;
}

class FpsLabel : public engine::Node {
  Q_OBJECT
public:
  static constexpr const char* NODE_NAME = "FpsLayer";
  static constexpr const char* LABEL_NAME = "FpsCounter";
  static constexpr int LAYER = 100;
  // The first figures are meaningless, so the label stays blank this long.
  static constexpr qint64 BLANK_MS = 1500;

  // `adapter` names the graphics adapter (empty until the view has drawn).
  FpsLabel(QWidget* host, std::function<QString()> adapter);
  ~FpsLabel() override;

  // Once per rendered frame.
  void update_frame(double delta);
  QString text() const { return _text; }

private:
  std::function<QString()> _adapter_source;
  QString _adapter;
  QElapsedTimer _age;
  double _window_seconds = 0.0;
  int _window_frames = 0;
  int _fps = 0;
  QString _text;
  QPointer<engine::ui::Layer> _layer;
  QPointer<QLabel> _label;
};
