// Input routing of the Studio window. Not built yet: the operations do
// nothing.

#include "studio/editor_ui_builder.h"

void EditorUIBuilder::_rotate_selection_by(const QStringList&, double, double, double) {}

void EditorUIBuilder::_focus_camera_on_selection() {}
