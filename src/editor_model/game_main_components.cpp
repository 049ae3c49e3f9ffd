// The world model's side of the light and component nodes: when they follow
// the records (at once, or once at the end of a bulk sync).

#include "editor_model/game_main.h"

void GameMain::_sync_component_nodes() {
  if (_sync.in_bulk()) {
    _component_refresh_queued = true;
    return;
  }
  _flush_component_nodes();
}

void GameMain::_sync_entity_node(const QString& id) {
  if (_sync.in_bulk()) {
    _component_refresh_queued = true;
    return;
  }
  if (const QVariantMap* e = get_entity_by_id(id)) _nodes.sync_entity_node(*e);
}

void GameMain::_remove_entity_nodes(const QString& id, const QString& type) {
  if (type == QLatin1String("Light")) _nodes.remove_light_node(id);
  else _nodes.remove_component_entity(id, type);
}
