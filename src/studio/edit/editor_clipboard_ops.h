#pragma once

#include "studio/edit/clipboard_delegate.h"
#include "studio/edit/command_views.h"
#include "engine/math/math.h"

#include <QObject>
#include <QString>
#include <QStringList>

class Edits;

// The Studio's single-block clipboard commands, grouping, and the three pick
// modes in which the next chosen object answers a question (the parent, a
// model's PrimaryPart, a Weld's part). Block clipboard, duplicate and
// remove work goes to the edits door, grouping to the world model, model and
// selection commands to the root's EditorModelOps.
class EditorClipboardOps : public QObject, public ClipboardDelegate {
public:
  static constexpr float PASTE_RAY_LENGTH = 100000.0f;
  // Where a paste into empty sky lands, along the mouse ray.
  static constexpr float SKY_PASTE_DISTANCE = 12.0f;

  EditorClipboardOps(CommandRoot* root, Edits* door) : builder(root), edits(door) {}
  CommandRoot* builder = nullptr;
  // The block clipboard's copy, cut and paste go through the door.
  Edits* edits = nullptr;

  // --- the running pick ("" when not running); one at a time
  QString picking_parent_for;
  QString picking_primary_for;
  QString picking_weld_for;
  QString picking_weld_field;

  // --- one block
  void on_block_copy(const QString& block_id) override;
  void on_block_cut(const QString& block_id) override;
  void on_block_paste() override;
  engine::vec3 paste_target() override;
  void on_block_duplicate(const QString& block_id, bool at_original) override;
  void on_block_remove(const QString& block_id) override;

  // --- grouping
  void on_group_pressed() override;
  void on_group_menu_pressed(int id) override;
  void on_group_to_folder() override;
  void on_ungroup_pressed() override;

  // --- picks
  void start_parent_pick(const QString& target_id) override;
  void start_primary_pick(const QString& model_id) override;
  void start_weld_pick(const QString& weld_id, const QString& field) override;
  void finish_parent_pick(const QString& picked_id) override;
  void finish_primary_pick(const QString& picked_id) override;
  void finish_weld_pick(const QString& picked_id) override;
  void cancel_picks() override;

  // --- the model and selection commands, through the root's EditorModelOps
  QString selected_entity_id() override;
  void copy_model(const QString& id) override;
  void paste_model() override;
  void cut_model(const QString& id) override;
  void delete_model(const QString& id) override;
  bool has_model_in_clipboard() override;
  bool has_block_in_clipboard() override;
  QStringList selection_ids(const QString& primary_id) override;
  void copy_selection(const QString& primary_id) override;
  void cut_selection(const QString& primary_id) override;
  void duplicate_selection(const QString& primary_id) override;
  engine::vec3 duplicate_offset(const QStringList& ids) override;
  void remove_selection(const QString& primary_id) override;

private:
  CommandHub* _hub();
  GameMain* _gm();
  EditorModelOps* _ops();
  void _mirror();
  void _later(std::function<void()> fn);
};
