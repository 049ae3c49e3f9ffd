// The world model's component records and their nodes: a field written as
// its kind describes it, and when the light and component nodes follow the
// records (at once, or once at the end of a bulk sync).

#include "editor_model/game_main.h"
#include "world/component_kinds.h"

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

bool GameMain::set_component_field(const QString& id, const ComponentField& field, const QVariant& value) {
  const QVariantMap* e = get_entity_by_id(id);
  const QString type = e ? e->value(QStringLiteral("Type")).toString() : QString();
  const ComponentKind* kind = component_kinds::find(type);
  // Another kind's field would add a key this record never had.
  if (!kind || !kind->field(field.key)) return false;
  return _update_component(type, id, field.key, value);
}
