#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Connector;
class Edits;
class ExplorerView;
class GameMain;

namespace engine {
class Camera3D;
}  // namespace engine

// One selected explorer row: "block", "entity" or "script", and its id.
struct CurveExplorerRow {
  QString type;
  QString id;
};

// What the curve maker asks of the Studio controller that made it. Every
// answer may be missing; the panel then resolves no selection or skips the
// step (undo, explorer refresh, selection) without a word.
class CurveMakerHost {
public:
  virtual ~CurveMakerHost() = default;

  virtual Connector* hub() { return nullptr; }
  virtual GameMain* game_main() { return nullptr; }
  virtual engine::Camera3D* camera() const { return nullptr; }
  virtual ExplorerView* explorer() const { return nullptr; }
  // The explorer's selected rows in tree order.
  virtual QList<CurveExplorerRow> explorer_rows() const { return {}; }

  // False when the world may not be edited here (the Studio says why).
  virtual bool may_edit() { return true; }
  // The edits door: a build is one step of it, told with the copies' ids.
  virtual Edits* edits() { return nullptr; }
  // The explorer's entities, then its blocks, from the world model.
  virtual void refresh_explorer() {}
  // Selects a model's blocks as one group and shows it in the explorer.
  virtual void on_entity_selected(const QString& entity_id) {}
  // The panel's own close button.
  virtual void close_curve_maker() {}
};
