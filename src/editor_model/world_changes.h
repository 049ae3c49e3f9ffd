#pragma once

// What the world model's stores report when they change something: the three
// change notifications (each raises its revision and, outside bulk sync,
// hands the project store its copy) and the requests to rebuild or refresh
// the light and component nodes. GameMain serves it.
class WorldChanges {
public:
  virtual ~WorldChanges() = default;
  virtual void _sync_blocks_to_project() = 0;
  virtual void _sync_entities_to_project() = 0;
  virtual void _sync_scripts_to_project() = 0;
  virtual void _rebuild_light_nodes() = 0;
  virtual void _rebuild_component_nodes() = 0;
  // Queued while a bulk sync is open.
  virtual void _refresh_component_nodes() = 0;
};
