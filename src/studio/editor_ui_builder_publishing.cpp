// Publishing support and the account menus. Not built yet: the operations
// give empty results.

#include "studio/editor_ui_builder.h"

QVariantMap EditorUIBuilder::collect_project_data() { return {}; }

bool EditorUIBuilder::capture_studio_cover(const QString&) { return false; }

bool EditorUIBuilder::is_team_guest() { return false; }

void EditorUIBuilder::set_team_view_only(bool) {}

void EditorUIBuilder::_on_cosmetics_menu_about_to_popup(QMenu*) {}

void EditorUIBuilder::_on_cosmetics_menu_pressed(int) {}

void EditorUIBuilder::_on_studio_menu_pressed(int) {}

void EditorUIBuilder::_on_team_menu_pressed(int) {}
