// What the settings window changes at run time: theme, interface scale,
// shadows and the day cycle. Not built yet: the operations do nothing.

#include "studio/editor_ui_builder.h"

void EditorUIBuilder::apply_ui_theme() {}

void EditorUIBuilder::_apply_ui_scale_to_ui() {}

void EditorUIBuilder::_apply_shadows_enabled(bool) {}

void EditorUIBuilder::_set_day_cycle_enabled(bool) {}

void EditorUIBuilder::_set_day_length(double) {}

void EditorUIBuilder::_setup_day_cycle() {}
