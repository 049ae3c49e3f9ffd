/*
 * Declares the adapter between the editor hotkeys and the Studio, built on a set of std::function
 * members instead of a pointer to the controller. The root fills in Services and passes it to
 * make(), which returns hotkeys that own their host. The overrides then either run one of the
 * functions or ask a getter for the object that does the work. An unset function and a getter that
 * returns null are both allowed and lead to a no-op or an empty answer.
 */
#pragma once

#include "studio/hotkeys_host.h"

#include <QObject>
#include <functional>

// Names are enough, as the header handles these types only through pointers. The source file needs
// the full definitions to call them.
class Connector;
class EditorHotkeys;
class EditorModelOps;
class ExplorerView;
class GameMain;

// The Studio as the editor hotkeys see it: the root's commands and what the
// keys read, handed in by the root; the model commands go to EditorModelOps.
class StudioHotkeysHost : public HotkeysHost {
public:
  // The functions are kept as long as the host lives. Whatever they capture has to live as long
  // too, or be checked inside the function.
  struct Services {
    // --- the root's commands; one left unset is not offered
    std::function<void()> cancel_picks;
    std::function<void()> lock_camera_wasd;
    std::function<void()> undo_last;
    std::function<void()> redo_last;
    std::function<void(const QString& id)> script_copy;
    std::function<void(const QString& id)> script_cut;
    std::function<void(const QString& id)> script_duplicate;
    std::function<void(const QString& parent_id)> script_paste;
    std::function<void()> block_paste;
    std::function<void()> group_to_folder;
    std::function<void()> group;
    std::function<void()> ungroup;
    std::function<void()> focus_camera_on_selection;
    std::function<void(const QString& id)> rename;
    // Returns a result, unlike the other commands here, so that the key handling can learn whether
    // the explorer took the delete.
    std::function<bool()> delete_from_explorer;
    std::function<void(const QStringList& ids, double x, double y, double z)> rotate_selection_by;
    // --- what the keys read; each may give none
    std::function<Connector*()> hub;
    std::function<ExplorerView*()> explorer;
    std::function<GameMain*()> world;
    std::function<EditorModelOps*()> ops;
  };

  // Taken by value and moved, so a caller that passes a temporary or moves its Services in avoids
  // copying the functions.
  explicit StudioHotkeysHost(Services services) : _s(std::move(services)) {}

  // The hotkeys over a host of these services, owned by `parent`.
  static EditorHotkeys* make(Services services, QObject* parent);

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

  // Tells a missing EditorModelOps apart from an empty selection, which the list queries below
  // cannot do because both give an empty list.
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
  // The three getters check the function before calling it and may still return null, so their
  // callers test the result as well.
  EditorModelOps* _ops() const { return _s.ops ? _s.ops() : nullptr; }
  GameMain* _gm() const { return _s.world ? _s.world() : nullptr; }
  Connector* _hub() const { return _s.hub ? _s.hub() : nullptr; }
  Services _s;
};
