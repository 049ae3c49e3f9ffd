/*
 * Joins selected blocks into a union, negates them or takes sculptures apart, each through Edits.
 * The three commands share one path: refuse in view-only mode, collect the block ids, run the
 * edit, then refresh the selection and report with a toast. Union is the one that runs as a
 * coroutine, so its result arrives after the command has returned. The other two finish within the
 * call.
 */
#include "editor_model/game_main.h"
#include "studio/edit/edits.h"
#include "studio/editor_ui_builder.h"
#include "studio/viewport/connector.h"

#include <QPointer>

namespace {

// The selected block ids (tree rows first), without entities and repeats.
QStringList sculpt_ids(EditorUIBuilder& b, GameMain& gm) {
  // Without a hub the list is empty even if the explorer has rows selected, so the callers report
  // too small a selection.
  Connector* hub = b._ensure_connector();
  if (!hub) return {};
  QStringList raw;
  if (ExplorerView* ex = b.my_explorer.get()) raw = ex->get_raw_selected_ids();
  // The sources are tried in turn and never merged: the explorer's rows, then the hub's
  // multi-selection, then its single selected block.
  if (raw.isEmpty()) raw = hub->get_multi_selection();
  if (raw.isEmpty() && !hub->get_selected_id().isEmpty()) raw << hub->get_selected_id();
  QStringList out;
  for (const QString& id : raw) {
    // Entities are dropped by prefix or by asking the world, and repeats by looking in the result.
    // "E:7", "b1", "b1", "b2" becomes "b1", "b2", in selection order, so the count tested for a
    // union is one of distinct blocks.
    if (id.isEmpty() || id.startsWith(QLatin1String("E:")) || gm._is_entity_id(id) || out.contains(id)) continue;
    out << id;
  }
  return out;
}

// The explorer follows the door's announcement; the hub and the page show
// what the sculpting left.
void show_world(EditorUIBuilder& b, const QString& focus) {
  // An empty focus leaves the hub's selection alone; the properties are refreshed in either case.
  Connector* hub = b._ensure_connector();
  if (hub && !focus.isEmpty()) hub->select_block(focus, false);
  // The consumed blocks may still be in the panel's selection.
  b._refresh_properties_for_selection();
}

// The arguments are taken by value so that they live in the coroutine's frame across the wait. The
// controller may be destroyed meanwhile, hence the check before it is touched again. An empty id
// from the edit means failure.
engine::Task<> run_union(QPointer<EditorUIBuilder> self, QPointer<Edits> edits, QStringList ids) {
  const QString id = co_await edits->sculpt_union(ids);
  if (!self) co_return;
  show_world(*self, id);
  self->_show_toast(id.isEmpty() ? QStringLiteral("Union failed") : QStringLiteral("Union applied"), !id.isEmpty());
}

}  // namespace

void EditorUIBuilder::_sculpt_union() {
  if (view_only.refuses()) return;
  GameMain* gm = _get_game_main();
  if (!gm || !edits) return;
  const QStringList ids = sculpt_ids(*this, *gm);
  // One block cannot be joined with itself, and since repeats are already gone, two entries here
  // are two different blocks.
  if (ids.size() < 2) {
    _show_toast(QStringLiteral("Select 2+ blocks for Union"), false);
    return;
  }
  run_union(QPointer<EditorUIBuilder>(this), QPointer<Edits>(edits.get()), ids);
}

void EditorUIBuilder::_sculpt_negate() {
  if (view_only.refuses()) return;
  GameMain* gm = _get_game_main();
  if (!gm || !edits) return;
  const QStringList ids = sculpt_ids(*this, *gm);
  if (ids.isEmpty()) {
    _show_toast(QStringLiteral("Select blocks for Negate"), false);
    return;
  }
  const int n = edits->sculpt_negate(ids);
  show_world(*this, QString());
  _show_toast(QStringLiteral("Negate: %1").arg(n));
}

void EditorUIBuilder::_sculpt_separate() {
  if (view_only.refuses()) return;
  GameMain* gm = _get_game_main();
  if (!gm || !edits) return;
  const QStringList ids = sculpt_ids(*this, *gm);
  if (ids.isEmpty()) {
    _show_toast(QStringLiteral("Select a Sculpture to Separate"), false);
    return;
  }
  // No value means that nothing was separated, which differs from an empty list: that still counts
  // as success.
  const std::optional<QStringList> restored = edits->sculpt_separate(ids);
  if (!restored) {
    // Nothing was a sculpture: no success to report.
    _show_toast(QStringLiteral("Select a Sculpture to Separate"), false);
    return;
  }
  // value(0) gives an empty string for an empty list, and show_world then selects nothing instead
  // of reading out of range.
  show_world(*this, restored->value(0));
  _show_toast(QStringLiteral("Separated"));
}
