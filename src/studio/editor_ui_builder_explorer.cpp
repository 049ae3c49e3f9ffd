// Explorer wiring and the object commands. Not built yet: the operations do
// nothing and give empty results.

#include "studio/editor_ui_builder.h"

void EditorUIBuilder::_refresh_after_world_change(const QString&, bool) {}

void EditorUIBuilder::_refresh_entities_in_explorer() {}

void EditorUIBuilder::_refresh_scripts_in_explorer() {}

void EditorUIBuilder::_update_explorer_blocks() {}

void EditorUIBuilder::_on_entity_selected(const QString&) {}

void EditorUIBuilder::_on_lighting_selected() {}

QString EditorUIBuilder::_selected_target_for_light() { return {}; }

QStringList EditorUIBuilder::_selected_group_block_ids() { return {}; }

void EditorUIBuilder::_on_entity_rename_inline(const QString&, const QString&) {}

void EditorUIBuilder::_on_entity_add(const QString&) {}

void EditorUIBuilder::_on_component_add(const QString&, const QString&) {}

void EditorUIBuilder::_on_entity_duplicate(const QString&) {}

void EditorUIBuilder::_on_entity_ungroup(const QString&) {}

void EditorUIBuilder::_on_script_new(const QString&) {}

void EditorUIBuilder::_on_script_copy(const QString&) {}

void EditorUIBuilder::_on_script_cut(const QString&) {}

void EditorUIBuilder::_on_script_paste(const QString&) {}

void EditorUIBuilder::_on_script_duplicate(const QString&) {}

void EditorUIBuilder::_delete_from_explorer() {}

void EditorUIBuilder::_on_add_element_selected(int) {}

void EditorUIBuilder::_sculpt_union() {}

void EditorUIBuilder::_sculpt_negate() {}

void EditorUIBuilder::_sculpt_separate() {}

void EditorUIBuilder::_open_asset_box() {}

void EditorUIBuilder::_open_curve_maker() {}

CurveMakerDelegate* EditorUIBuilder::_ensure_curve_maker() { return curve_maker.get(); }

ZolValue EditorUIBuilder::_get_block_for_script(const QString&) { return {}; }

ZolValue EditorUIBuilder::_get_selected_block_target() { return {}; }
