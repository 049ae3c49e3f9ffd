// The asset library's toolbar button: the left column shown and hidden.

#include "studio/editor_ui_builder.h"

#include "studio/asset_box_mount.h"
#include "studio/layout.h"
#include "studio/panels/asset_box.h"

void EditorUIBuilder::_open_asset_box() {
  const bool shown = layout && layout->left_panel && layout->left_panel->isVisible();
  if (shown && asset_box) {
    _close_asset_box();
    return;
  }
  AssetBox* box = mount_asset_box(*this);
  if (layout) layout->set_asset_box_visible(true);
  if (box) box->open_box();
}
