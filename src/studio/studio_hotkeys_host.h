#pragma once

#include "studio/hotkeys_host.h"

#include <QPointer>

class EditorModelOps;
class EditorUIBuilder;
class GameMain;

// The Studio controller as the editor hotkeys see it.
class StudioHotkeysHost : public HotkeysHost {
public:
  explicit StudioHotkeysHost(EditorUIBuilder* builder) : _builder(builder) {}

  // Makes the hotkeys for the controller once and keeps them as its
  // delegate (owned by the controller).
  static void install(EditorUIBuilder* builder);

  bool cancel_picks() override;
  void lock_camera_wasd() override;
  void undo_last() override;
  void redo_last() override;
  void on_script_copy(const QString& id) override;
  void on_script_cut(const QString& id) override;
  void on_script_duplicate(const QString& id) override;
  void on_script_paste(const QString& parent_id) override;
  void on_block_paste() override;
  void on_group_to_folder() override;
  void on_group_pressed() override;
  void on_ungroup_pressed() override;
  void focus_camera_on_selection() override;
  void show_rename_dialog(const QString& id) override;
  bool delete_from_explorer() override;
  void rotate_selection_by(const QStringList& ids, double x, double y, double z) override;

  bool has_hub() override;
  QString selected_id() override;
  QString selected_script_id() override;
  bool has_script_clipboard() override;
  QString script_parent_id(const QString& script_id) override;

  bool has_model_ops() override { return _ops() != nullptr; }
  QStringList selected_block_ids() override;
  QString selected_entity_id() override;
  QStringList selected_entity_ids() override;
  void selected_mixed_targets(QStringList& entities, QStringList& blocks) override;
  QStringList selection_ids(const QString& primary_id) override;
  bool has_model_in_clipboard() override;
  bool has_block_in_clipboard() override;
  void copy_selection(const QString& primary_id, const QStringList& ids) override;
  void cut_selection(const QString& primary_id, const QStringList& ids) override;
  void duplicate_selection(const QString& primary_id, const QStringList& ids) override;
  void copy_model(const QString& id) override;
  void cut_model(const QString& id) override;
  void paste_model() override;
  void delete_model(const QString& id) override;
  void remove_selection(const QString& primary_id) override;
  void duplicate_models(const QStringList& ids) override;
  void duplicate_mixed(const QStringList& entity_ids, const QStringList& block_ids) override;

private:
  EditorModelOps* _ops() const;
  GameMain* _gm() const;
  QPointer<EditorUIBuilder> _builder;
};
