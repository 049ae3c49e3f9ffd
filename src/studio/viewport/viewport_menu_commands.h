#pragma once

#include <QIcon>
#include <QString>

class QMenu;

// The commands the 3D view's right-click menu hands its items to, and the
// shared popup look. The Studio controller carries them out; each default
// is what happens while a command is not offered: nothing.
class ViewportMenuCommands {
public:
  virtual ~ViewportMenuCommands() = default;

  virtual void on_block_copy(const QString& block_id) {}
  virtual void on_block_cut(const QString& block_id) {}
  // Pastes the copied blocks at the point under the mouse.
  virtual void on_block_paste() {}
  virtual void paste_model() {}
  virtual void on_block_duplicate(const QString& block_id, bool at_original) {}
  virtual void on_block_remove(const QString& block_id) {}
  virtual void on_entity_duplicate(const QString& entity_id) {}
  virtual void on_entity_add(const QString& entity_type) {}
  virtual void on_component_add(const QString& kind, const QString& parent_id) {}
  // A new script under the block, or at the top level for "".
  virtual void on_script_new(const QString& parent_id) {}
  // Groups the current selection into a new model.
  virtual void on_group_pressed() {}
  virtual void show_rename_dialog(const QString& block_id) {}
  // A new top-level block of the shape, placed by the hub.
  virtual void add_block(const QString& shape_name) {}
  virtual bool has_block_in_clipboard() { return false; }
  virtual bool has_model_in_clipboard() { return false; }

  virtual void style_popup_menu(QMenu* popup) {}
  virtual QIcon load_icon(const QString& name) { return QIcon(); }
};
