/*
 * Opens a step on the shared Edits door, merges told changes into its pending one, and closes it.
 */
#include "studio/edit/edit_step.h"

#include "studio/edit/edits.h"

EditStep::EditStep(Edits& edits, const QString& label) : _edits(edits) { _edits._open(label); }

EditStep::~EditStep() { _edits._close(); }

void EditStep::told(const EditChange& change) { _edits._pending.merge(change); }

void EditStep::tells_all() {
  if (_edits._depth == 1) _edits._tells_all = true;
}
