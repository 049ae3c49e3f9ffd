// Adding blocks from the ribbon, the Add Element popup and the explorer.
// Not built yet: the operations do nothing.

#include "studio/editor_ui_builder.h"

void EditorUIBuilder::_add_block(const QString&, const QString&) {}

void EditorUIBuilder::_on_add_cube_pressed() {}

void EditorUIBuilder::_on_add_shape_selected(int) {}

void EditorUIBuilder::_on_block_add_from_explorer(const QString&, const QString&) {}
