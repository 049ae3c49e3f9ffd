// The properties page of the hub's selection.

#include "studio/editor_ui_builder.h"

#include "studio/viewport/connector.h"

void EditorUIBuilder::_refresh_properties_for_selection() {
  PropertiesView* panel = properties_panel.get();
  Connector* hub = connector_ref.data();
  if (!panel || !hub) return;
  const QStringList& multi = hub->get_multi_selection();
  if (multi.size() > 1) {
    panel->_set_multi_mode(multi);
    return;
  }
  if (engine::MeshNode* block = hub->get_selected_block()) {
    panel->show_block_props(block);
    return;
  }
  const QString entity_id = _selected_entity_id();
  GameMain* gm = hub->get_game_main();
  if (!entity_id.isEmpty() && gm) {
    const QVariantMap entity = gm->get_entity(entity_id);
    if (!entity.isEmpty()) {
      const QString parent_id = entity.value(QStringLiteral("ParentId")).toString();
      panel->show_entity_props(entity_id, gm->get_object_name(entity_id),
                               parent_id.isEmpty() ? QString() : gm->get_object_name(parent_id));
      return;
    }
  }
  panel->clear_selection_ui();
}
