// The properties page of the hub's selection.

#include "studio/editor_ui_builder.h"

#include "editor_model/game_main.h"
#include "studio/viewport/connector.h"

namespace {

// Shows the properties page that fits the hub's current selection: a model or other entity,
// several objects at once, a single block, or an empty page. The hub says what is selected, the
// world model supplies the entity's data, and the panel does the showing. The helpers here give
// the page its name and parent name, empty when there is no parent.
QString parent_name(GameMain* gm, const QVariantMap& entity) {
  const QString parent_id = entity.value(QStringLiteral("ParentId")).toString();
  return gm && !parent_id.isEmpty() ? gm->get_object_name(parent_id) : QString();
}

QString name_or_model(const QVariantMap& entity) {
  const QString name = entity.value(QStringLiteral("Name")).toString();
  return name.isEmpty() ? QStringLiteral("Model") : name;
}

}  // namespace

void EditorUIBuilder::_refresh_properties_for_selection() {
  // Done before the early returns, so the gizmo of the last selection goes even when there is no
  // panel to fill.
  _hide_light_gizmo();
  PropertiesView* panel = properties_panel.get();
  Connector* hub = _ensure_connector();
  if (!panel || !hub) return;
  GameMain* gm = _get_game_main();
  const QString primary = hub->get_selected_id();
  const QStringList multi = hub->get_multi_selection();
  if (multi.size() > 1) {
    // Several selected blocks can stand for one model. With five blocks picked as a whole model,
    // the page shows their root entity; without a root it shows the multi-selection page.
    const QString root = gm && hub->is_whole_model_selection(primary) ? gm->get_root_entity_id(primary) : QString();
    if (!root.isEmpty()) {
      const QVariantMap entity = gm->get_entity(root);
      panel->show_entity_props(root, name_or_model(entity), parent_name(gm, entity));
    } else {
      panel->_set_multi_mode(multi);
    }
    return;
  }
  if (primary.isEmpty()) {
    panel->clear_selection_ui();
    return;
  }
  // The entity lookup also decides the kind: an empty map means the id is no known entity, and the
  // selected block is tried instead.
  const QVariantMap entity = gm ? gm->get_entity(primary) : QVariantMap();
  if (!entity.isEmpty()) {
    panel->show_entity_props(primary, name_or_model(entity), parent_name(gm, entity));
    return;
  }
  if (engine::MeshNode* block = hub->get_selected_block()) panel->show_block_props(block);
}
