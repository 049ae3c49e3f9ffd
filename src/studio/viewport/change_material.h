#pragma once

#include "engine/core/node.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class Connector;
class GameMain;

namespace engine {
class MeshNode;
}

// Sets the material of the selected blocks, of one block or of every block,
// and steps the selection through the material table. It finds the world-
// scene hub and the world model on its own wherever it is placed. Changes
// open no undo step.
class ChangeMaterial : public engine::Node {
  Q_OBJECT
public:
  ChangeMaterial();

  // The hub, given here or found in the tree and then kept.
  QPointer<Connector> connector;

  void init(Connector* hub) { connector = hub; }
  // How many selected blocks changed; 0 for a name not in the table.
  int set_material_for_selection(const QString& name);
  bool set_material_by_id(const QString& block_id, const QString& name);
  int set_material_for_all(const QString& name);
  // The table's next name after the first selected block's material, set on
  // the whole selection; "" with nothing selected.
  QString cycle_material_for_selection();
  // The first selected block's material, "" with no selection.
  QString get_material_for_selection();
  // The table's names, in order.
  static QStringList available_materials();

  // One block: through the world model's record when it keeps one, else on
  // the node itself. False for a node that is no live block mesh.
  bool _set_on_block(engine::MeshNode* block, const QString& name);
  Connector* _hub();
  GameMain* _world_model();
  QList<engine::MeshNode*> _selected_blocks();

private:
  // False (with the console line) for a name not in the table.
  static bool _check_name(const QString& name);
  // After a change that passed the name check.
  void _refresh();
  static QString _material_of(engine::MeshNode* block, GameMain* model);
};
