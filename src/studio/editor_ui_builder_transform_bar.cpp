// The ribbon's transform bar: the root's controls and snap state it is handed.

#include "studio/editor_ui_builder.h"

#include "engine/scene/world3d.h"
#include "studio/studio_transform_bar_host.h"
#include "studio/viewport/editor_transform_bar.h"

#include <QLineEdit>
#include <memory>

// The bar is made once; later calls return at the first line and keep it.
void EditorUIBuilder::_install_transform_bar() {
  if (transform_bar) return;
  StudioTransformBarHost::Services s;
  // Controls are found by key in this object's metadata. The cast gives null for a value that
  // holds no QObject.
  s.control = [this](const QString& key) { return get_meta(key).value<QObject*>(); };
  s.rot_snap_field = [this] { return rot_snap_value.data(); };
  // The explicit bool& matters: without it the lambda would return a copy, and a toggle in the bar
  // would not reach the controller's flag.
  s.grid_snap = [this]() -> bool& { return grid_snap_enabled; };
  s.rot_snap = [this]() -> bool& { return rot_snap_enabled; };
  s.whole_model = [this]() -> bool& { return select_whole_model; };
  s.hub = [this] { return _ensure_connector(); };
  s.world = [this] { return _get_game_main(); };
  s.world_viewport = [this]() -> engine::Node* { return viewport_ref.data(); };
  transform_bar.set(new EditorTransformBar(std::make_unique<StudioTransformBarHost>(std::move(s)), this));
}
