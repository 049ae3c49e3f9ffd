// Component picks. Not built yet: does nothing.

#include "studio/editor_ui_builder.h"

void EditorUIBuilder::_handle_pick_target(const QString&) {}
