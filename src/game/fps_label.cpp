/*
 * Counts rendered frames over windows of at least one second and shows the rate with the adapter's
 * name. The constructor starts the clock for the blank period and, given a host, builds the label;
 * update_frame() then does the rest and touches the label only when the text changes.
 */
#include "game/fps_label.h"

#include "engine/ui/layer.h"
#include "engine/ui/outline_effect.h"
#include "shell/client_ui_kit.h"

#include <QLabel>
#include <cmath>

FpsLabel::FpsLabel(QWidget* host, std::function<QString()> adapter)
    : engine::Node(QString::fromLatin1(NODE_NAME)), _adapter_source(std::move(adapter)) {
  _age.start();
  if (!host) return;
  _layer = new engine::ui::Layer(host, LAYER, this);
  auto* label = new QLabel();
  label->setObjectName(QString::fromLatin1(LABEL_NAME));
  label->setTextFormat(Qt::PlainText);
  ClientUiKit::style_overlay_label(label, 12, engine::Color(1.0f, 1.0f, 1.0f));
  if (auto* outline = qobject_cast<engine::ui::OutlineEffect*>(label->graphicsEffect())) {
    outline->set_color(engine::Color(0.0f, 0.0f, 0.0f, 0.9f));
  }
  _layer->add(label, engine::ui::Anchors::top_left(8, 6, 420, 40));
  _label = label;
}

FpsLabel::~FpsLabel() = default;

void FpsLabel::update_frame(double delta) {
  _window_seconds += std::max(0.0, delta);
  ++_window_frames;
  if (_window_seconds >= 1.0) {
    // Divides by the window's real length, which overshoots a second: 61 frames in 1.016 s give
    // 60, not 61.
    _fps = int(std::lround(_window_frames / _window_seconds));
    _window_seconds = 0.0;
    _window_frames = 0;
  }
  // Read once; the view names its adapter only after its first frame.
  if (_adapter.isEmpty() && _adapter_source) _adapter = _adapter_source();
  const QString text = _age.elapsed() < BLANK_MS ? QString() : QStringLiteral("%1 FPS\n%2").arg(_fps).arg(_adapter);
  if (text == _text) return;
  _text = text;
  if (_label) _label->setText(text);
}
