#pragma once

#include "engine/math/aabb.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class CameraControllerDelegate;
class GameMain;

namespace engine {
class MeshNode;
}

// The two keyboard commands on the selection: turning it by a fixed angle
// as one group (one undo step) and flying the camera to it. The world model,
// the selection and the camera are handed in.
class SelectionKeys {
public:
  struct Services {
    std::function<GameMain*()> world;
    // The undo bracket of one edit.
    std::function<void(const QString& label)> open_step;
    std::function<void()> close_step;
    // Keeps where the turn left the blocks in their records (the edits
    // door, which tells it); unset: the world model keeps them untold.
    std::function<void(const QList<engine::MeshNode*>& blocks)> keep;
    std::function<void(const QString& text)> log;
    // The hub's selection: several ids, else the one selected id ("" for none).
    std::function<QStringList()> multi_selection;
    std::function<QString()> selected_id;
    // The merged world box of blocks; none while the model commands are missing.
    std::function<std::optional<engine::AABB>(const QStringList& ids)> box;
    std::function<CameraControllerDelegate*()> camera;
  };

  explicit SelectionKeys(Services services) : _services(std::move(services)) {}

  void rotate_selection_by(const QStringList& ids, double deg_x, double deg_y, double deg_z);
  void focus_camera_on_selection();

private:
  Services _services;
};
