#pragma once

#include "studio/edit/edit_change.h"

#include <QString>

class Edits;

// One undo step of an edit, from construction to destruction; the door
// announces what the step changed when the outermost step ends. A step
// opened inside another joins it (one Ctrl+Z takes back both).
class EditStep {
public:
  EditStep(Edits& edits, const QString& label);
  ~EditStep();
  EditStep(const EditStep&) = delete;
  EditStep& operator=(const EditStep&) = delete;

  // What the step changed, as far as the edit can tell; parts it leaves
  // out are found from the model's revisions.
  void told(const EditChange& change);
  // Every write of the step goes through the door and tells itself: when
  // the step told nothing and no revision moved, it changed nothing and is
  // not announced. Only an outermost step can say so.
  void tells_all();

private:
  Edits& _edits;
};
