#pragma once

#include <QString>
#include <QStringList>

// What the editor hotkeys use of the Studio: the root controller's commands,
// the world-scene hub's selection, the model commands, the explorer and the
// world model's script clipboard. Every default means "not offered"; a
// command that is not offered does nothing.
class HotkeysHost {
public:
  virtual ~HotkeysHost() = default;

  // --- root controller (each answers whether it was offered)
  virtual bool cancel_picks() { return false; }
  virtual void lock_camera_wasd() {}
  virtual void undo_last() {}
  virtual void redo_last() {}
  virtual void on_script_copy(const QString&) {}
  virtual void on_script_cut(const QString&) {}
  virtual void on_script_duplicate(const QString&) {}
  virtual void on_script_paste(const QString& /*parent_id*/) {}
  virtual void on_block_paste() {}
  virtual void on_group_to_folder() {}
  virtual void on_group_pressed() {}
  virtual void on_ungroup_pressed() {}
  virtual void focus_camera_on_selection() {}
  virtual void show_rename_dialog(const QString&) {}
  // Deletes the rows selected in the explorer; whether anything went.
  virtual bool delete_from_explorer() { return false; }
  virtual void rotate_selection_by(const QStringList&, double, double, double) {}

  // --- world-scene hub
  virtual bool has_hub() { return false; }
  virtual QString selected_id() { return {}; }

  // --- explorer ("" without one)
  virtual QString selected_script_id() { return {}; }

  // --- world model
  virtual bool has_script_clipboard() { return false; }
  // The ParentId of the script record ("" when there is none).
  virtual QString script_parent_id(const QString&) { return {}; }

  // --- model commands; none of the rest is used while this is false
  virtual bool has_model_ops() { return false; }
  virtual QStringList selected_block_ids() { return {}; }
  virtual QString selected_entity_id() { return {}; }
  virtual QStringList selected_entity_ids() { return {}; }
  // Both lists non-empty only for a mix of whole models and loose blocks.
  virtual void selected_mixed_targets(QStringList& entities, QStringList& blocks) {}
  virtual QStringList selection_ids(const QString& primary_id) { return {primary_id}; }
  virtual bool has_model_in_clipboard() { return false; }
  virtual bool has_block_in_clipboard() { return false; }
  virtual void copy_selection(const QString&, const QStringList&) {}
  virtual void cut_selection(const QString&, const QStringList&) {}
  virtual void duplicate_selection(const QString&, const QStringList&) {}
  virtual void copy_model(const QString&) {}
  virtual void cut_model(const QString&) {}
  virtual void paste_model() {}
  virtual void delete_model(const QString&) {}
  virtual void remove_selection(const QString&) {}
  virtual void duplicate_models(const QStringList&) {}
  virtual void duplicate_mixed(const QStringList&, const QStringList&) {}
};
