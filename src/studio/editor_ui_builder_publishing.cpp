// Publishing support and the account menus. Collecting the world, the cover
// picture and the co-editing guest state are not built yet.

#include "studio/editor_ui_builder.h"

#include "engine/core/scene_tree.h"
#include "studio/online/studio_ui.h"

QVariantMap EditorUIBuilder::collect_project_data() { return {}; }

bool EditorUIBuilder::capture_studio_cover(const QString&) { return false; }

bool EditorUIBuilder::is_team_guest() { return false; }

void EditorUIBuilder::set_team_view_only(bool) {}

void EditorUIBuilder::_on_cosmetics_menu_about_to_popup(QMenu*) {}

void EditorUIBuilder::_on_cosmetics_menu_pressed(int) {}

void EditorUIBuilder::_on_studio_menu_pressed(int id) {
  auto* window = qobject_cast<StudioUI*>(studio_ui.data());
  if (!window || id != 0) return;
  QPointer<StudioUI> target = window;
  tree()->call_deferred([target] {
    if (target) target->open();
  }, this);
}

void EditorUIBuilder::_on_team_menu_pressed(int) {}
