// Object commands: adding models and components, the Add Element popup,
// duplicating and ungrouping models, what Group takes, and deleting the
// explorer's selected rows.

#include "studio/editor_ui_builder.h"

#include "studio/edit/editor_model_ops.h"
#include "studio/edit/edits.h"
#include "editor_model/game_main.h"
#include "engine/core/console.h"
#include "studio/group_target.h"
#include "studio/panels/explorer_index.h"
#include "studio/panels/scene_explorer.h"
#include "studio/viewport/connector.h"
#include "world/component_kinds.h"

using engine::print;

namespace {

// Carries out the object commands of the menu and explorer: adding, duplicating, ungrouping and
// deleting. A command that makes an object gets an id back, takes an empty id as failure, and ends
// by selecting the new object through _on_entity_selected. Changes go through edits, which also
// tells its listeners, so the explorer is not updated by hand here. _on_add_element_selected turns
// popup ids into these commands.
const QString S_TYPE = QStringLiteral("Type");

}  // namespace

// Looks for a selection in order: the explorer's rows, the hub's multi-selection, then the hub's
// single selected id. The first that is not empty wins and the sources are not merged;
// group_target_ids then turns the raw ids into what Group takes.
QStringList EditorUIBuilder::_selected_group_block_ids() {
  Connector* hub = _ensure_connector();
  GameMain* gm = _get_game_main();
  if (!hub || !gm) return {};
  QStringList raw;
  if (ExplorerView* ex = my_explorer.get()) raw = ex->get_raw_selected_ids();
  if (raw.isEmpty()) raw = hub->get_multi_selection();
  if (raw.isEmpty() && !hub->get_selected_id().isEmpty()) raw << hub->get_selected_id();
  if (raw.isEmpty()) return {};
  return group_target_ids(*gm, raw);
}

// A component type takes its parent from the current selection and stops without one. Another
// type, such as Model, is made with an empty parent.
void EditorUIBuilder::_on_entity_add(const QString& entity_type) {
  if (view_only.refuses()) return;
  GameMain* gm = _get_game_main();
  if (!gm) {
    print(QStringLiteral("❌ GameMain not found for entity creation"));
    return;
  }
  QString parent;
  if (is_component_type(entity_type)) {
    parent = _selected_target_for_light();
    if (parent.isEmpty()) {
      print(entity_type + QStringLiteral(" needs a parent object — select a block or model first"));
      return;
    }
    // The parent must be a block or an entity that is not itself a component. Blocks have no
    // entity type to test, so the entity check comes first.
    if (gm->_is_entity_id(parent) && is_component_type(gm->get_entity(parent).value(S_TYPE).toString())) {
      print(entity_type + QStringLiteral(" cannot be attached to another component"));
      return;
    }
  }
  // Without edits the id stays empty and follows the same path as a refused creation.
  const QString id = edits ? edits->add_entity(entity_type, parent) : QString();
  if (id.isEmpty()) {
    print(QStringLiteral("❌ Failed to create ") + entity_type);
    return;
  }
  print(QStringLiteral("➕ %1 created: %2 (%3)").arg(entity_type, gm->get_object_name(id), id));
  _on_entity_selected(id);
}

// The parent comes from the caller, not from the selection, so the selection may be elsewhere when
// a component is added.
void EditorUIBuilder::_on_component_add(const QString& entity_type, const QString& parent_id) {
  if (view_only.refuses()) return;
  GameMain* gm = _get_game_main();
  if (!gm) {
    print(QStringLiteral("❌ GameMain not found for component creation"));
    return;
  }
  if (parent_id.isEmpty()) {
    print(entity_type + QStringLiteral(" needs a parent object"));
    return;
  }
  const QString id = edits ? edits->add_entity(entity_type, parent_id) : QString();
  if (id.isEmpty()) return;
  print(QStringLiteral("➕ %1 added to %2: %3").arg(entity_type, parent_id, id));
  _on_entity_selected(id);
}

void EditorUIBuilder::_on_entity_duplicate(const QString& entity_id) {
  if (view_only.refuses()) return;
  GameMain* gm = _get_game_main();
  if (!gm || !edits) return;
  QString copy;
  {
    // No undo step, as before; the door still tells what came.
    const Edits::Below below(*edits);
    // Below lasts until the closing brace, so it covers the duplication and nothing after it.
    copy = gm->duplicate_entity(entity_id, true);
  }
  print(QStringLiteral("📦 Model duplicated: ") + copy);
  if (copy.isEmpty()) return;
  // Told by hand, since the copy was made beneath the door; it comes before the selection so that
  // listeners know the object by the time it is selected.
  edits->tell_made(copy);
  _on_entity_selected(copy);
}

void EditorUIBuilder::_on_entity_ungroup(const QString& entity_id) {
  if (edits) edits->ungroup(entity_id);
}

// True means the request is dealt with; false leaves it to the caller, as when there is no
// explorer or no row to delete.
bool EditorUIBuilder::_delete_from_explorer() {
  // Handled: nothing is deleted, and the key goes no further.
  if (view_only.refuses()) return true;
  auto* tree = qobject_cast<SceneExplorer*>(my_explorer.object());
  if (!tree) return false;
  const QList<DeleteTarget> targets = tree->selected_delete_targets();
  if (targets.isEmpty()) return false;
  // Block rows that no longer match what the 3D view shows selected are left
  // to the view's selection (the tree lags a change by a frame or more).
  if (auto* ops = dynamic_cast<EditorModelOps*>(model_ops.data())) {
    QSet<QString> rows;
    bool blocks_only = true;
    for (const DeleteTarget& t : targets) {
      // Once a row of another type is met this stays false, and the comparison with the 3D view
      // below is skipped.
      blocks_only = blocks_only && t.type == QLatin1String("block");
      rows.insert(t.id);
    }
    const QStringList view = ops->view_selected_blocks();
    // Compared as sets, so order and repeats do not matter. Rows a, b against a view of b, a go on
    // to deletion; rows a, b against a view of a alone return false. An empty view selection does
    // not stop the explorer.
    if (blocks_only && !view.isEmpty() && QSet<QString>(view.begin(), view.end()) != rows) return false;
  }
  // The targets are gathered first and removed in one remove_objects call, so the whole selection
  // goes to edits as a single request.
  QList<EditTarget> objects;
  for (const DeleteTarget& t : targets) {
    const EditTarget::Kind kind = t.type == QLatin1String("script")   ? EditTarget::Script
                                  : t.type == QLatin1String("entity") ? EditTarget::Entity
                                                                      : EditTarget::Block;
    // Block is also what the chain above gives for an unknown type, so the type is tested again: a
    // row of type "folder" would come out as Block and is passed over here.
    if (kind == EditTarget::Block && t.type != QLatin1String("block")) continue;
    objects.append({kind, t.id});
  }
  // The explorer follows what the door announces.
  return edits && edits->remove_objects(objects);
}

void EditorUIBuilder::_on_add_element_selected(int id) {
  if (view_only.refuses()) return;
  // Shape ids run on from AE_BASE in the order of ADD_SHAPES: AE_BASE + 2 adds ADD_SHAPES[2]. The
  // upper bound is exclusive, which keeps the index inside the array.
  if (id >= AE_BASE && id < AE_BASE + int(ADD_SHAPES.size())) {
    _add_block(QString::fromLatin1(ADD_SHAPES[size_t(id - AE_BASE)]));
  } else if (id == AE_SCRIPT) {
    _on_script_new(QString());
  } else if (id == AE_MODEL) {
    _on_entity_add(QStringLiteral("Model"));
  } else if (const ComponentKind* k = component_kinds::by_menu_id(id)) {
    // The component table supplies the type name, so a kind listed there needs no branch of its
    // own here.
    _on_entity_add(k->type);
  } else if (id == AE_UNION) {
    _sculpt_union();
  } else if (id == AE_NEGATE) {
    _sculpt_negate();
  } else if (id == AE_SEPARATE) {
    _sculpt_separate();
  }
}
