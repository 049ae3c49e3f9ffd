#pragma once

// The heads-up display over the game view: the notice line at the bottom left.

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"

#include <QPointer>
#include <QString>

class QLabel;
class QWidget;
namespace engine::ui {
class Layer;
}

class Hud : public engine::Node {
  Q_OBJECT
public:
  static constexpr const char* NODE_NAME = "HUD";
  static constexpr int LAYER = 100;
  // A notice empties this long after the latest one.
  static constexpr double NOTICE_SECONDS = 4.0;

  explicit Hud(const QString& name = QString::fromLatin1(NODE_NAME));
  ~Hud() override;

  // The widget the HUD draws over (the game view); without one only the texts are kept.
  void set_host(QWidget* host);
  void show_notice(const QString& text);
  QString notice() const { return _notice; }
  // The game scene hides the HUD before it leaves.
  void set_visible(bool visible);
  bool is_visible() const { return _visible; }

private:
  void _set_notice(const QString& text);

  QString _notice;
  bool _visible = true;
  engine::TimerHandle _notice_timer;
  QPointer<engine::ui::Layer> _layer;
  QPointer<QLabel> _notice_label;
};
