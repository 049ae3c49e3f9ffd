/*
 * Answers the transform bar by forwarding to the functions the root handed in. The three switches
 * are reached by reference, so the bar and the root share one value and no copy is kept here.
 */
#include "studio/studio_transform_bar_host.h"

namespace {

// An unset function reads as off.
bool read(const std::function<bool&()>& flag) { return flag && flag(); }

// The function returns a reference to the root's own bool, so the assignment changes that state
// directly. Without a function the new value is dropped.
void write(const std::function<bool&()>& flag, bool on) {
  if (flag) flag() = on;
}

}  // namespace

QObject* StudioTransformBarHost::control(const QString& key) const { return _s.control ? _s.control(key) : nullptr; }

QLineEdit* StudioTransformBarHost::rot_snap_field() const { return _s.rot_snap_field ? _s.rot_snap_field() : nullptr; }

bool StudioTransformBarHost::grid_snap_enabled() const { return read(_s.grid_snap); }

void StudioTransformBarHost::set_grid_snap_enabled(bool on) { write(_s.grid_snap, on); }

bool StudioTransformBarHost::rot_snap_enabled() const { return read(_s.rot_snap); }

void StudioTransformBarHost::set_rot_snap_enabled(bool on) { write(_s.rot_snap, on); }

bool StudioTransformBarHost::select_whole_model() const { return read(_s.whole_model); }

void StudioTransformBarHost::set_select_whole_model(bool on) { write(_s.whole_model, on); }

Connector* StudioTransformBarHost::ensure_connector() { return _s.hub ? _s.hub() : nullptr; }

GameMain* StudioTransformBarHost::game_main() { return _s.world ? _s.world() : nullptr; }

engine::Node* StudioTransformBarHost::world_viewport() const { return _s.world_viewport ? _s.world_viewport() : nullptr; }
