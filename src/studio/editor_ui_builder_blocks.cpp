// Adding blocks from the ribbon, the Add Element popup and the explorer.

#include "studio/editor_ui_builder.h"

#include "engine/core/console.h"
#include "studio/edit/edits.h"
#include "studio/viewport/connector.h"

using engine::print;

// The Add Cube button, the shape popup and the explorer all end in _add_block, which takes a spawn
// position from the hub and has edits create the block there. A view-only session stops it before
// anything is touched.
void EditorUIBuilder::_add_block(const QString& shape_name, const QString& parent_id) {
  if (view_only.refuses()) return;
  print(QStringLiteral("🧊 Add block pressed: %1 parent=%2").arg(shape_name, parent_id));
  Connector* hub = connector_ref ? connector_ref.data() : _find_connector();
  if (!hub) {
    print(QStringLiteral("❌ Connector not found for add_block!"));
    return;
  }
  const engine::vec3 at = hub->_spawn_position(shape_name);
  // Cleared before the edit, so a creation that fails below uses the point up as well.
  hub->clear_spawn_screen_point();
  if (!edits || edits->add_block(shape_name, at, parent_id).isEmpty()) print(QStringLiteral("❌ Failed to create block!"));
}

void EditorUIBuilder::_on_add_cube_pressed() { _add_block(QStringLiteral("Cube")); }

void EditorUIBuilder::_on_add_shape_selected(int id) {
  // The id indexes ADD_SHAPES directly, so a negative or too large one is dropped here.
  if (id < 0 || id >= int(ADD_SHAPES.size())) return;
  _add_block(QString::fromLatin1(ADD_SHAPES[size_t(id)]));
}

void EditorUIBuilder::_on_block_add_from_explorer(const QString& shape_name, const QString& parent_id) {
  _add_block(shape_name, parent_id);
}
