#pragma once

#include "engine/core/node.h"

#include <QPointer>
#include <QString>

class DiscordPresence;
class QLabel;

// Stands in for a face's scene until it is built: shows the scene's name in
// the main window (nothing without a window). Shows the face's rich presence
// as the real scene will.
class PlaceholderScene : public engine::Node {
  Q_OBJECT
public:
  explicit PlaceholderScene(const QString& scene_name, DiscordPresence* presence = nullptr);
  ~PlaceholderScene() override;

  QString scene_name() const { return _scene_name; }
  void ready() override;

private:
  void _show_presence();

  QString _scene_name;
  QPointer<DiscordPresence> _presence;
  QPointer<QLabel> _label;
};
