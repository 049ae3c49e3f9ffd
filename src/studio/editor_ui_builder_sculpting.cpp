#include "editor_model/game_main.h"
#include "studio/editor_ui_builder.h"
#include "studio/viewport/connector.h"

#include <QPointer>

namespace {

// The selected block ids (tree rows first), without entities and repeats.
QStringList sculpt_ids(EditorUIBuilder& b, GameMain& gm) {
  Connector* hub = b._ensure_connector();
  if (!hub) return {};
  QStringList raw;
  if (ExplorerView* ex = b.my_explorer.get()) raw = ex->get_raw_selected_ids();
  if (raw.isEmpty()) raw = hub->get_multi_selection();
  if (raw.isEmpty() && !hub->get_selected_id().isEmpty()) raw << hub->get_selected_id();
  QStringList out;
  for (const QString& id : raw) {
    if (id.isEmpty() || id.startsWith(QLatin1String("E:")) || gm._is_entity_id(id) || out.contains(id)) continue;
    out << id;
  }
  return out;
}

void show_world(EditorUIBuilder& b, const QString& focus) {
  b._refresh_after_world_change(focus, true);
  Connector* hub = b._ensure_connector();
  if (hub && !focus.isEmpty()) hub->select_block(focus, false);
  // The consumed blocks may still be in the panel's selection.
  b._refresh_properties_for_selection();
}

engine::Task<> run_union(QPointer<EditorUIBuilder> self, QPointer<GameMain> gm, QStringList ids) {
  self->_push_undo(QStringLiteral("sculpt union"));
  const QVariantMap r = co_await gm->sculpt_union_selected(ids);
  if (!self) co_return;
  self->_finish_undo();
  const QString id = r.value(QStringLiteral("id")).toString();
  show_world(*self, id);
  self->_show_toast(id.isEmpty() ? QStringLiteral("Union failed") : QStringLiteral("Union applied"), !id.isEmpty());
}

}  // namespace

void EditorUIBuilder::_sculpt_union() {
  if (_refuses_edit()) return;
  GameMain* gm = _get_game_main();
  if (!gm) return;
  const QStringList ids = sculpt_ids(*this, *gm);
  if (ids.size() < 2) {
    _show_toast(QStringLiteral("Select 2+ blocks for Union"), false);
    return;
  }
  run_union(QPointer<EditorUIBuilder>(this), QPointer<GameMain>(gm), ids);
}

void EditorUIBuilder::_sculpt_negate() {
  if (_refuses_edit()) return;
  GameMain* gm = _get_game_main();
  if (!gm) return;
  const QStringList ids = sculpt_ids(*this, *gm);
  if (ids.isEmpty()) {
    _show_toast(QStringLiteral("Select blocks for Negate"), false);
    return;
  }
  _push_undo(QStringLiteral("sculpt negate"));
  const int n = gm->sculpt_negate_selected(ids);
  _finish_undo();
  show_world(*this, QString());
  _show_toast(QStringLiteral("Negate: %1").arg(n));
}

void EditorUIBuilder::_sculpt_separate() {
  if (_refuses_edit()) return;
  GameMain* gm = _get_game_main();
  if (!gm) return;
  const QStringList ids = sculpt_ids(*this, *gm);
  if (ids.isEmpty()) {
    _show_toast(QStringLiteral("Select a Sculpture to Separate"), false);
    return;
  }
  _push_undo(QStringLiteral("sculpt separate"));
  const QVariantMap r = gm->sculpt_separate_selected(ids);
  _finish_undo();
  const QVariantList restored = r.value(QStringLiteral("restored")).toList();
  if (r.isEmpty()) {
    // Nothing was a sculpture: no success to report.
    _show_toast(QStringLiteral("Select a Sculpture to Separate"), false);
    return;
  }
  show_world(*this, restored.isEmpty() ? QString() : restored.first().toString());
  _show_toast(QStringLiteral("Separated"));
}
