#pragma once

#include "studio/edit/command_views.h"
#include "engine/math/aabb.h"
#include "engine/math/math.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class Edits;
namespace engine {
class MeshNode;
}

// The Studio's commands on models and block selections: which model, or
// which blocks, the user means (from the explorer and the world-scene hub),
// and duplicate, copy, paste, cut and delete of them. It keeps nothing but
// the root; each command that changes the world is one undo step.
class EditorModelOps : public QObject {
public:
  struct MixedTargets {
    QStringList entities;
    QStringList blocks;
  };

  void init(CommandRoot* root, Edits* door) {
    ui = root;
    edits = door;
  }
  CommandRoot* ui = nullptr;
  // The block clipboard's copy and cut go through the door.
  Edits* edits = nullptr;

  // --- what the selection means
  QStringList selected_block_ids();
  QString selected_entity_id();
  QStringList selected_entity_ids();
  // Both empty unless whole models and loose blocks are selected together.
  MixedTargets selected_mixed_targets();
  QStringList selection_ids(const QString& primary_id);
  // The blocks the 3D view shows selected (ids that name no block left out).
  QStringList view_selected_blocks();
  engine::vec3 duplicate_offset(const QStringList& ids);
  // The merged world box of the blocks (rotation ignored); empty for none.
  engine::AABB blocks_aabb(const QStringList& ids);
  QList<engine::MeshNode*> blocks_by_ids(const QStringList& ids);
  bool has_model_in_clipboard();
  bool has_block_in_clipboard();

  // --- commands
  void duplicate_models(const QStringList& ids);
  void duplicate_mixed(const QStringList& entity_ids, const QStringList& block_ids);
  void copy_model(const QString& id);
  void paste_model();
  QString _paste_target_block();
  void cut_model(const QString& id);
  void delete_model(const QString& id);
  void copy_selection(const QString& primary_id, const QStringList& ids = {});
  void cut_selection(const QString& primary_id, const QStringList& ids = {});
  void duplicate_selection(const QString& primary_id, const QStringList& ids = {});
  void remove_selection(const QString& primary_id);

private:
  CommandHub* _hub();
  GameMain* _gm();
  CommandExplorer* _explorer();
  QList<ExplorerTarget> _explorer_rows();
  void _select_copies(const QStringList& ids);
  void _after_model_removal();
};
