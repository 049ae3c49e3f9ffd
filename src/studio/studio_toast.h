#pragma once

#include "engine/core/node.h"
#include "engine/math/color.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace engine::ui {
class Layer;
}

// The Studio's one-line notice at the bottom centre of the window: one
// message at a time, shown at full opacity, left alone for HOLD seconds,
// faded out over FADE seconds, then hidden. The pointer passes through it.
class StudioToast : public engine::Node {
  Q_OBJECT
public:
  static constexpr double WIDTH = 560.0;
  static constexpr double TOP_ABOVE_BOTTOM = 104.0;
  static constexpr double BOTTOM_ABOVE_BOTTOM = 36.0;
  static constexpr int FONT_SIZE = 12;
  static constexpr double HOLD = 2.8;
  static constexpr double FADE = 0.5;
  static constexpr engine::Color OK_COLOR{0.55f, 0.88f, 0.6f};
  static constexpr engine::Color ERROR_COLOR{0.95f, 0.5f, 0.45f};

  // Shown over host (the main window).
  explicit StudioToast(QWidget* host);
  ~StudioToast() override;

  void show_message(const QString& message, bool ok = true);

  bool is_showing() const;
  QString text() const { return _text; }
  engine::Color text_color() const { return _color; }
  double opacity() const { return _opacity; }
  QWidget* panel() const { return _panel.data(); }

  void process(double delta) override;

private:
  void _place();

  QPointer<QWidget> _host;
  QPointer<QWidget> _panel;
  engine::ui::Layer* _layer = nullptr;
  QString _text;
  engine::Color _color = OK_COLOR;
  double _opacity = 1.0;
  double _elapsed = 0.0;
};
