#include "studio/studio_transform_bar_host.h"

#include "engine/scene/world3d.h"
#include "studio/editor_ui_builder.h"
#include "studio/viewport/editor_transform_bar.h"

#include <QLineEdit>
#include <memory>

void StudioTransformBarHost::install(EditorUIBuilder* b) {
  if (!b || b->transform_bar) return;
  b->transform_bar.set(new EditorTransformBar(std::make_unique<StudioTransformBarHost>(b), b));
}

QObject* StudioTransformBarHost::control(const QString& key) const {
  return _builder ? _builder->get_meta(key).value<QObject*>() : nullptr;
}

QLineEdit* StudioTransformBarHost::rot_snap_field() const {
  return _builder ? _builder->rot_snap_value.data() : nullptr;
}

bool StudioTransformBarHost::grid_snap_enabled() const { return _builder && _builder->grid_snap_enabled; }

void StudioTransformBarHost::set_grid_snap_enabled(bool on) {
  if (_builder) _builder->grid_snap_enabled = on;
}

bool StudioTransformBarHost::rot_snap_enabled() const { return _builder && _builder->rot_snap_enabled; }

void StudioTransformBarHost::set_rot_snap_enabled(bool on) {
  if (_builder) _builder->rot_snap_enabled = on;
}

bool StudioTransformBarHost::select_whole_model() const { return _builder && _builder->select_whole_model; }

void StudioTransformBarHost::set_select_whole_model(bool on) {
  if (_builder) _builder->select_whole_model = on;
}

Connector* StudioTransformBarHost::ensure_connector() { return _builder ? _builder->_ensure_connector() : nullptr; }

GameMain* StudioTransformBarHost::game_main() { return _builder ? _builder->_get_game_main() : nullptr; }

engine::Node* StudioTransformBarHost::world_viewport() const {
  return _builder ? _builder->viewport_ref.data() : nullptr;
}
