#pragma once

#include "engine/core/node.h"
#include "engine/core/task.h"

#include <QPointer>
#include <QWidget>

class Actions;
class Layout;

namespace engine {
class Camera3D;
class World3D;
}  // namespace engine

// A small alternative root for the Studio window: the frame, a menu bar of
// three menus and a Move button whose commands go to Actions, and a 3D view
// of the world scene, or of a plain default world when that cannot be had.
// No project store, panels, undo or camera control. Nothing opens it; the
// Studio face runs the full root controller.
class MainUI : public engine::Node {
  Q_OBJECT
public:
  // The frame covers host; the main window when none is given.
  explicit MainUI(QWidget* host = nullptr);
  ~MainUI() override;

  QPointer<Layout> layout;
  QPointer<Actions> actions;
  QPointer<engine::World3D> viewport_ref;
  QPointer<engine::Camera3D> camera_ref;
  QPointer<engine::Node> world_instance;

  bool is_initialized() const { return _initialized; }

  void enter_tree() override;

private:
  engine::Task<> _build();
  void _build_menus();
  void _create_3d_viewport();
  void _load_world();
  void _create_default_world();

  QPointer<QWidget> _host;
  bool _initialized = false;
};
