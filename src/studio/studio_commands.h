/*
 * Declares one object that answers two interfaces: ClipboardDelegate, through which copy, cut,
 * paste, duplicate, group and pick requests come in, and CommandRoot, through which the Studio's
 * state and refreshes are reached. install() makes it for a controller and sets the two command
 * pointers there; the accessors here give out the same kind of pointers. The private Hub, Explorer
 * and Panel objects are owned by it, while the controller is only watched.
 */
#pragma once

// The model, selection, clipboard and pick commands of the world model
// (EditorModelOps, EditorClipboardOps), given the Studio's root, hub,
// explorer and properties panel through their small views. The controller
// holds it as its clipboard-and-picks delegate.

#include "studio/edit/command_views.h"
#include "studio/clipboard_delegate.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class EditorClipboardOps;
class EditorModelOps;
class EditorUIBuilder;

class StudioCommands : public QObject, public ClipboardDelegate, public CommandRoot {
public:
  explicit StudioCommands(EditorUIBuilder* builder);
  // Has to be defined where Hub, Explorer and Panel are complete types, because the unique_ptr
  // members delete them there. Defaulting it in this header would not compile.
  ~StudioCommands() override;

  // Makes the commands for the controller and sets its clipboard_ops and model_ops.
  static StudioCommands* install(EditorUIBuilder* builder);

  // Null until the member is set, and it hands out no ownership.
  EditorClipboardOps* clipboard() const { return _clipboard; }
  EditorModelOps* ops() const { return _ops; }

  // --- ClipboardDelegate
  void on_block_copy(const QString& block_id) override;
  void on_block_cut(const QString& block_id) override;
  void on_block_paste() override;
  engine::vec3 paste_target() override;
  void on_block_duplicate(const QString& block_id, bool at_original) override;
  void on_block_remove(const QString& block_id) override;
  void on_group_pressed() override;
  void on_group_menu_pressed(int id) override;
  void on_group_to_folder() override;
  void on_ungroup_pressed() override;
  void copy_model(const QString& entity_id) override;
  void paste_model() override;
  void cut_model(const QString& entity_id) override;
  void delete_model(const QString& entity_id) override;
  bool has_model_in_clipboard() override;
  bool has_block_in_clipboard() override;
  QString selected_entity_id() override;
  QStringList selection_ids(const QString& primary_id) override;
  void copy_selection(const QString& primary_id) override;
  void cut_selection(const QString& primary_id) override;
  void duplicate_selection(const QString& primary_id) override;
  engine::vec3 duplicate_offset(const QStringList& ids) override;
  void remove_selection(const QString& primary_id) override;
  void start_parent_pick(const QString& target_id) override;
  void start_primary_pick(const QString& entity_id) override;
  void start_weld_pick(const QString& entity_id, const QString& field) override;
  void finish_weld_pick(const QString& picked_id) override;
  void finish_primary_pick(const QString& picked_id) override;
  void finish_parent_pick(const QString& picked_id) override;
  void cancel_picks() override;

  // --- CommandRoot
  CommandHub* _ensure_connector() override;
  CommandExplorer* my_explorer() override;
  engine::Camera3D* camera_ref() override;
  CommandPropertiesPanel* properties_panel() override;
  // Gives the same pointer as ops(), for callers that know this object only as a CommandRoot.
  EditorModelOps* model_ops() override { return _ops; }
  void _refresh_entities_in_explorer() override;
  void _update_explorer_blocks() override;
  void _refresh_scripts_in_explorer() override;
  void _on_entity_selected(const QString& id) override;
  void _on_entity_ungroup(const QString& id) override;
  void _push_undo(const QString& label) override;
  void _finish_undo() override;
  QStringList _selected_group_block_ids() override;
  bool _is_over_viewport() override;
  // An empty result means there is no position to give, which a caller must keep apart from a real
  // position of (0, 0).
  std::optional<engine::vec2> _mouse_window_pos() override;
  std::optional<QRectF> viewport_panel_rect() override;
  engine::vec2 _viewport_mouse_pos(const engine::vec2& window_pos) override;
  void _mirror_picks(const PickState& picks) override;

private:
  // Only named here, so that a change to these three classes does not reach the files that include
  // this header.
  class Hub;
  class Explorer;
  class Panel;
  // Turns null by itself when the controller is destroyed, so it has to be tested before use
  // instead of being taken as valid for this object's whole life.
  QPointer<EditorUIBuilder> _builder;
  // Plain pointers: destroying this object does not by itself delete what they point to, unlike
  // the three unique_ptr members below.
  EditorClipboardOps* _clipboard = nullptr;
  EditorModelOps* _ops = nullptr;
  std::unique_ptr<Hub> _hub;
  std::unique_ptr<Explorer> _explorer;
  std::unique_ptr<Panel> _panel;
};
