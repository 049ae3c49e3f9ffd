// The project file: the menu save and the reactions to loads and saves. Not
// built yet: the operations do nothing.

#include "studio/editor_ui_builder.h"

void EditorUIBuilder::save_project_from_menu() {}

void EditorUIBuilder::_on_project_loaded(const QVariantMap&) {}

void EditorUIBuilder::_on_project_saved(const QVariantMap&) {}
