/*
 * Holds a primary id beside a group of ids; the group becomes the target only from two ids up, and
 * setters signal only when a stored value differs.
 */
#include "studio/edit/selection_state.h"

QStringList SelectionState::targets() const {
  if (ids.size() > 1) return ids;
  if (primary.isEmpty()) return {};
  return {primary};
}

void SelectionState::set(const QString& primary_id, const QStringList& multi) {
  if (primary == primary_id && ids == multi) return;
  primary = primary_id;
  ids = multi;
  Q_EMIT changed();
}

void SelectionState::set_primary(const QString& primary_id) {
  if (primary == primary_id) return;
  primary = primary_id;
  Q_EMIT changed();
}

void SelectionState::clear() { set(QString(), {}); }
