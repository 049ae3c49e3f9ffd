/*
 * Gives the controller one interface for clipboard, grouping, selection and pick commands, where
 * an implementer overrides just what it offers. By default the commands do nothing and most
 * queries give a zero point, false or an empty id. A pick spans two calls, a start and the
 * matching finish, so the implementer has to hold its state in between.
 */
#pragma once

#include "engine/math/math.h"

#include <QString>
#include <QStringList>

// What the Studio controller forwards to its clipboard-and-picks object
// (block and model clipboard, grouping, the selection commands, pick modes).
// Defaults are what the facades give while the object is missing.
class ClipboardDelegate {
public:
  virtual ~ClipboardDelegate() = default;

  virtual void on_block_copy(const QString& block_id) {}
  virtual void on_block_cut(const QString& block_id) {}
  virtual void on_block_paste() {}
  virtual engine::vec3 paste_target() { return engine::vec3(0.0f); }
  virtual void on_block_duplicate(const QString& block_id, bool at_original) {}
  virtual void on_block_remove(const QString& block_id) {}
  virtual void on_group_pressed() {}
  virtual void on_group_menu_pressed(int id) {}
  virtual void on_group_to_folder() {}
  virtual void on_ungroup_pressed() {}
  virtual void copy_model(const QString& entity_id) {}
  virtual void paste_model() {}
  virtual void cut_model(const QString& entity_id) {}
  virtual void delete_model(const QString& entity_id) {}
  virtual bool has_model_in_clipboard() { return false; }
  virtual bool has_block_in_clipboard() { return false; }
  virtual QString selected_entity_id() { return {}; }
  // The result is never empty by default: an empty id still gives a list holding one empty string.
  virtual QStringList selection_ids(const QString& primary_id) { return {primary_id}; }
  virtual void copy_selection(const QString& primary_id) {}
  virtual void cut_selection(const QString& primary_id) {}
  virtual void duplicate_selection(const QString& primary_id) {}
  // The same step as the first paste without a target: one metre in x and z.
  virtual engine::vec3 duplicate_offset(const QStringList& ids) { return engine::vec3(1.0f, 0.0f, 1.0f); }
  virtual void remove_selection(const QString& primary_id) {}
  virtual void start_parent_pick(const QString& target_id) {}
  virtual void start_primary_pick(const QString& entity_id) {}
  // The finishing call passes just the picked id, so both the entity and the field must be
  // remembered from here.
  virtual void start_weld_pick(const QString& entity_id, const QString& field) {}
  virtual void finish_weld_pick(const QString& picked_id) {}
  virtual void finish_primary_pick(const QString& picked_id) {}
  virtual void finish_parent_pick(const QString& picked_id) {}
  virtual void cancel_picks() {}
};
