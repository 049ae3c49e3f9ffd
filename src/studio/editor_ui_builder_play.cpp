// Play launching and the return of a play session. Not built yet: the
// operations do nothing.

#include "studio/editor_ui_builder.h"

void EditorUIBuilder::play_game() {}

void EditorUIBuilder::_restore_pending_world() {}
