#pragma once

// What the stand-ins of overlays not built yet share: open or closed, holding
// the controls while open, with a small centred panel that names the overlay
// so that opening it shows where the controls went. Without a widget to draw
// over only the state is kept.

#include <QPointer>
#include <QString>

class OverlayHost;
#include <QFrame>
class QObject;
namespace engine::ui {
class Layer;
}

class PlaceholderPanel {
public:
  // Over the HUD's own lines, under the terms gate.
  static constexpr int LAYER = 60;
  static constexpr int WIDTH = 300;

  PlaceholderPanel(QObject* owner, OverlayHost* host, const QString& title, const QString& line);

  // Shows or hides the panel and blocks or unblocks the player; nothing when already so.
  void set_open(bool open);
  bool is_open() const { return _open; }
  // Above the other controls of the host.
  void raise();
  QFrame* frame() const { return _frame; }

private:
  OverlayHost* _host = nullptr;
  QPointer<engine::ui::Layer> _layer;
  QPointer<QFrame> _frame;
  bool _open = false;
};
