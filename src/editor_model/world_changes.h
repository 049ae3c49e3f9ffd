#pragma once

class QString;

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
  // Several stores changed as one edit (an undo): one change notice for all.
  virtual void _sync_parts_to_project(bool blocks, bool entities, bool scripts) = 0;
  virtual void _rebuild_light_nodes() = 0;
  virtual void _rebuild_component_nodes() = 0;
  // Queued while a bulk sync is open.
  virtual void _refresh_component_nodes() = 0;
  // The node of the one entity follows its record (queued as a refresh of
  // all nodes while a bulk sync is open).
  virtual void _sync_entity_node(const QString& id) = 0;
  // The entity is gone: its light or component node goes too.
  virtual void _remove_entity_nodes(const QString& id, const QString& type) = 0;
};
