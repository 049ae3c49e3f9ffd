/*
 * Folds successive changes of one step into their net result.
 */
#include "studio/edit/edit_change.h"

namespace {

void append_new(QStringList& to, const QStringList& ids) {
  for (const QString& id : ids) {
    if (!to.contains(id)) to.append(id);
  }
}

}  // namespace

void EditChange::merge(const EditChange& later) {
  if (label.isEmpty()) label = later.label;
  // A step holding a local change is local.
  from_partner = empty() ? later.from_partner : from_partner && later.from_partner;
  for (const QString& id : later.removed) {
    // An id this step added drops out of every list: added A, then removed A, leaves nothing to
    // tell.
    if (added.removeAll(id) > 0) {
      changed.removeAll(id);
      continue;
    }
    changed.removeAll(id);
    if (!removed.contains(id)) removed.append(id);
  }
  append_new(added, later.added);
  for (const QString& id : later.changed) {
    if (!added.contains(id) && !changed.contains(id)) changed.append(id);
  }
  fields |= later.fields;
  // Must follow the from_partner line, whose empty() test reads parts.
  parts |= later.parts;
  untold |= later.untold;
}
