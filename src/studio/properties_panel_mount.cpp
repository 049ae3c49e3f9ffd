/*
 * Creates the one properties panel of an editor and hands it a set of callbacks, so the panel
 * reaches the controller through these calls. The new panel is added to the builder, started in
 * the layout's area and then recorded there, which lets a second call return it.
 */
#include "studio/properties_panel_mount.h"

#include "studio/edit/edits.h"
#include "studio/editor_ui_builder.h"
#include "studio/layout.h"
#include "studio/panels/properties_panel.h"

PropertiesPanel* mount_properties_panel(EditorUIBuilder& builder) {
  if (auto* existing = dynamic_cast<PropertiesPanel*>(builder.properties_panel.get())) return existing;
  QWidget* area = builder.layout ? builder.layout->props_container.data() : nullptr;
  // With no layout, or with its area already gone, nothing is created and the caller gets null.
  if (!area) return nullptr;
  EditorUIBuilder* b = &builder;
  PropertiesPanel::Builder calls;
  // The callbacks keep a plain pointer to the builder and look its members up when called, so they
  // see later changes; the builder must outlive their use.
  calls.connector_ref = [b] { return b->connector_ref.data(); };
  calls.find_connector = [b] { return b->_find_connector(); };
  calls.get_game_main = [b] { return b->_get_game_main(); };
  calls.push_undo = [b](const QString& label) { b->_push_undo(label); };
  calls.finish_undo = [b] { b->_finish_undo(); };
  calls.start_parent_pick = [b](const QString& id) { b->_start_parent_pick(id); };
  calls.start_primary_pick = [b](const QString& id) { b->_start_primary_pick(id); };
  calls.on_entity_rename_inline = [b](const QString& id, const QString& name) { b->_on_entity_rename_inline(id, name); };
  calls.update_explorer_blocks = [b] { b->_update_explorer_blocks(); };
  calls.refresh_light_gizmo = [b](const QString& id) { b->_refresh_light_gizmo(id); };
  calls.start_weld_pick = [b](const QString& id, const QString& field) { b->_start_weld_pick(id, field); };
  calls.may_edit = [b] { return !b->view_only.refuses(); };
  calls.edits = [b] { return b->edits.get(); };
  auto* panel = new PropertiesPanel();
  builder.add_child(panel);
  panel->init(calls, area);
  builder.properties_panel.set(panel);
  return panel;
}
