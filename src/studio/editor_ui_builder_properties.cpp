// The properties page of the hub's selection. Not built yet: does nothing.

#include "studio/editor_ui_builder.h"

void EditorUIBuilder::_refresh_properties_for_selection() {}
