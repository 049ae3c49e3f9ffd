// Component field edits through the door, by the field its kind describes.

#include "editor_model/game_main.h"
#include "studio/edit/edits.h"
#include "world/component_kinds.h"

bool Edits::set_component_field(const QString& id, const ComponentField& field, const QVariant& value) {
  GameMain* gm = model();
  if (!gm || id.isEmpty()) return false;
  {
    const Below told_here(*this);
    if (!gm->set_component_field(id, field, value)) return false;
  }
  EditChange change;
  change.changed = {id};
  change.parts = EditChange::Entities;
  announce(change);
  return true;
}
