// The context menu of the rows: built once, enabled for the row pressed, and
// each choice turned into a request by the row's kind.

#include "shell/stylesheet.h"
#include "studio/panels/scene_explorer.h"
#include "studio/panels/scene_explorer_rows.h"
#include "world/component_kinds.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>

// The position in this list doubles as a menu id offset: an item is built as M_ADD_SHAPE + i and
// read back as ADD_SHAPES[id - M_ADD_SHAPE], so "Wedge" is M_ADD_SHAPE + 3. The same text is the
// caption, picks the icon and is sent in block_add_requested.
const QStringList SceneExplorer::ADD_SHAPES = {QStringLiteral("Cube"),  QStringLiteral("Sphere"),
                                               QStringLiteral("Cylinder"), QStringLiteral("Wedge"),
                                               QStringLiteral("Torus"), QStringLiteral("Sculpture")};

using explorer_rows::K_BLOCK;
using explorer_rows::K_ENTITY;
using explorer_rows::K_SCRIPT;

namespace {


// Each text rule comes after the shared rule for the same selector, so where both set a property
// the later one wins.
void style_menu(QMenu* menu) {
  using S = Stylesheet;
  // The height is raised to at least 1 below, so a thickness of 0 still gives a 1px separator.
  const LineStyle sep = S::popup_separator();
  const QString text = S::css(S::POPUP_TEXT_COLOR);
  menu->setStyleSheet(
      S::popup_menu_style().rule(QStringLiteral("QMenu")) +
      QStringLiteral(" QMenu { color: %1; icon-size: %2px; padding: 2px; }").arg(text).arg(SceneExplorer::ICON_SIZE) +
      S::popup_item_normal().rule(QStringLiteral(" QMenu::item"), false) +
      QStringLiteral(" QMenu::item { color: %1; padding: 4px 18px 4px 8px; }").arg(text) +
      S::popup_item_hover().rule(QStringLiteral(" QMenu::item:selected"), false) +
      QStringLiteral(" QMenu::item:selected { color: %1; }").arg(S::css(S::POPUP_TEXT_HOVER)) +
      S::popup_item_pressed().rule(QStringLiteral(" QMenu::item:pressed"), false) +
      QStringLiteral(" QMenu::item:disabled { color: %1; }").arg(S::css(engine::Color(0.45f, 0.45f, 0.45f))) +
      QStringLiteral(" QMenu::separator { height: %1px; background: %2; margin: 3px 4px; }")
          .arg(std::max(sep.thickness, 1))
          .arg(S::css(sep.color)));
}

}  // namespace

// Moves a kind's own menu id into the range that starts at M_ADD_COMPONENT: a menu_id of
// FIRST_MENU_ID + 2 becomes M_ADD_COMPONENT + 2. _on_context_menu_id_pressed does the reverse sum,
// so the two must change together.
int SceneExplorer::component_item_id(const ComponentKind& kind) {
  return M_ADD_COMPONENT + kind.menu_id - component_kinds::FIRST_MENU_ID;
}

// Files each action in _menu_actions under its id. _apply_menu_enabling uses the actions it looks
// up there unchecked, so the items it names have to be built here.
void SceneExplorer::_build_context_menu() {
  _context_menu = new QMenu(this);
  _context_menu->setObjectName(QStringLiteral("ExplorerContextMenu"));
  // The hint is drawn beside the caption only: these keys belong to the
  // Studio's own hotkeys, so the menu registers no shortcut.
  auto item = [this](QMenu* menu, int id, const QString& caption, const QString& icon, const QString& hint = {}) {
    // QMenu draws the text after a tab in its shortcut column.
    QAction* a = menu->addAction(hint.isEmpty() ? caption : caption + QLatin1Char('\t') + hint);
    const QIcon pic = load_icon(icon);
    if (!pic.isNull()) a->setIcon(pic);
    a->setData(id);
    // Overrides the application-wide setting that can hide icons in menus.
    a->setIconVisibleInMenu(true);
    connect(a, &QAction::triggered, this, [this, id] { _on_context_menu_id_pressed(id); });
    // Ids must be unique: a second item with the same id would take the first one's place here,
    // and enabling would no longer reach the first.
    _menu_actions.insert(id, a);
    return a;
  };
  QMenu* add = _context_menu->addMenu(QStringLiteral("Add Element"));
  add->setObjectName(QStringLiteral("ExplorerAddElement"));
  item(add, M_ADD_SCRIPT, QStringLiteral("Script"), QStringLiteral("script"));
  add->addSeparator();
  for (int i = 0; i < ADD_SHAPES.size(); ++i) {
    item(add, M_ADD_SHAPE + i, ADD_SHAPES[i], shape_icon_name(ADD_SHAPES[i]));
  }
  add->addSeparator();
  item(add, M_ADD_MODEL, QStringLiteral("Model"), QStringLiteral("model"));
  // The kinds come from the shared table, so a kind added there gets its item without a change
  // here.
  for (const ComponentKind& k : component_kinds::all()) item(add, component_item_id(k), k.type, k.icon);
  _context_menu->addSeparator();
  item(_context_menu, M_COPY, QStringLiteral("Copy"), QStringLiteral("copy"), QStringLiteral("Ctrl+C"));
  item(_context_menu, M_PASTE, QStringLiteral("Paste"), QStringLiteral("paste"), QStringLiteral("Ctrl+V"));
  item(_context_menu, M_CUT, QStringLiteral("Cut"), QStringLiteral("cut"), QStringLiteral("Ctrl+X"));
  item(_context_menu, M_DUPLICATE, QStringLiteral("Duplicate"), QStringLiteral("duplicate"));
  // The submenu's own action gets no id and stays out of _menu_actions; only its two items take
  // part in enabling and choosing.
  QMenu* copy_paste = _context_menu->addMenu(QStringLiteral("Copy+Paste"));
  copy_paste->setObjectName(QStringLiteral("ExplorerCopyPaste"));
  item(copy_paste, M_COPY_PASTE, QStringLiteral("Copy+Paste"), QStringLiteral("duplicate"), QStringLiteral("Ctrl+D"));
  item(copy_paste, M_COPY_PASTE_ORIGINAL, QStringLiteral("Copy+Paste in Original Location"),
       QStringLiteral("duplicate"));
  item(_context_menu, M_UNGROUP, QStringLiteral("Ungroup"), QStringLiteral("group"));
  item(_context_menu, M_GROUP, QStringLiteral("Group"), QStringLiteral("model"), QStringLiteral("Ctrl+G"));
  _context_menu->addSeparator();
  item(_context_menu, M_SELECT_CHILDREN, QStringLiteral("Select Children"), QStringLiteral("select"));
  item(_context_menu, M_SELECT_PARENT, QStringLiteral("Select Parent"), QStringLiteral("select"));
  _context_menu->addSeparator();
  item(_context_menu, M_RENAME, QStringLiteral("Rename"), QStringLiteral("edit"), QStringLiteral("F2"));
  item(_context_menu, M_REMOVE, QStringLiteral("Remove"), QStringLiteral("remove"), QStringLiteral("Delete"));
  _context_menu->addSeparator();
  item(_context_menu, M_SAVE_JSON, QStringLiteral("Save to JSON"), QStringLiteral("open"));
  item(_context_menu, M_EXPORT, QStringLiteral("Export to .zvmodel"), QStringLiteral("assetbox"));
  _context_menu->addSeparator();
  item(_context_menu, M_NEW_SCRIPT, QStringLiteral("New Script"), QStringLiteral("add"));
  for (QMenu* m : {_context_menu, add, copy_paste}) style_menu(m);
}

// --- rules

bool SceneExplorer::_is_selectable(const QTreeWidgetItem* row) {
  // The row may be null, as when a top-level row's parent is asked about, so the kind is tested
  // before row->data is touched. Blocks pass, and entities only as "Model" or "Group".
  const QString kind = row_kind(row);
  if (kind == K_BLOCK) return true;
  if (kind != K_ENTITY) return false;
  const QString type = row->data(0, ROLE_ENTITY_TYPE).toString();
  return type == QLatin1String("Model") || type == QLatin1String("Group");
}

QList<QTreeWidgetItem*> SceneExplorer::_selectable_children(QTreeWidgetItem* row) const {
  QList<QTreeWidgetItem*> out;
  // Looks at direct children only; a null row gives an empty list.
  for (int i = 0; row && i < row->childCount(); ++i) {
    if (_is_selectable(row->child(i))) out << row->child(i);
  }
  return out;
}

// Refuses only entities of other types: blocks, scripts, World and Lighting pass. "Folder" is
// accepted here though _is_selectable turns it down.
bool SceneExplorer::_group_allowed(QTreeWidgetItem* row) const {
  if (row_kind(row) != K_ENTITY) return true;
  const QString type = row->data(0, ROLE_ENTITY_TYPE).toString();
  return type == QLatin1String("Model") || type == QLatin1String("Group") || type == QLatin1String("Folder");
}

void SceneExplorer::_apply_menu_enabling(QTreeWidgetItem* row) {
  // The same actions serve every opening, so what the last row switched off is switched on first.
  // Items not narrowed below stay enabled even where they have no effect: Copy at World ends in
  // _run_row_command without a request.
  for (QAction* a : std::as_const(_menu_actions)) a->setEnabled(true);
  const QString kind = row_kind(row);
  _menu_actions[M_UNGROUP]->setEnabled(kind == K_ENTITY);
  _menu_actions[M_EXPORT]->setEnabled(kind == K_ENTITY);
  _menu_actions[M_SAVE_JSON]->setEnabled(kind == K_BLOCK || kind == K_ENTITY);
  _menu_actions[M_GROUP]->setEnabled(_group_allowed(row));
  _menu_actions[M_SELECT_CHILDREN]->setEnabled(!_selectable_children(row).isEmpty());
  _menu_actions[M_SELECT_PARENT]->setEnabled(_is_selectable(row ? row->parent() : nullptr));
}

void SceneExplorer::open_context_menu(QTreeWidgetItem* row, const QPoint& global_pos) {
  // A row outside the tree opens nothing and leaves the earlier context as it was.
  if (!_in_tree(row)) return;
  const QString kind = row_kind(row);
  // popup() returns at once and the choice comes later, so the row is kept as a reference that
  // context_item() resolves again, with its kind and id noted beside it.
  _context_item = _ref(row);
  _context_item_type = kind;
  _context_item_id = row_id(row);
  if (kind == K_BLOCK || kind == K_ENTITY) _context_parent_id = row_id(row);
  else if (kind == K_SCRIPT) _context_parent_id = row->data(0, ROLE_PARENT_BLOCK_ID).toString();
  else _context_parent_id.clear();
  _apply_menu_enabling(row);
  _context_menu->popup(global_pos);
}

// --- choosing

void SceneExplorer::_on_context_menu_id_pressed(int id) {
  QTreeWidgetItem* row = context_item();
  if (!row) return;  // rebuilt while the menu was open
  const bool on_entity = _context_item_type == K_ENTITY;
  // With six shapes the range is M_ADD_SHAPE to M_ADD_SHAPE + 5. The pressed row's id goes along
  // only when it is an entity; otherwise the second argument is empty.
  if (id >= M_ADD_SHAPE && id < M_ADD_SHAPE + ADD_SHAPES.size()) {
    Q_EMIT block_add_requested(ADD_SHAPES[id - M_ADD_SHAPE], on_entity ? _context_item_id : QString());
    return;
  }
  if (id == M_ADD_SCRIPT) {
    Q_EMIT script_new_requested(_context_parent_id);
    return;
  }
  if (id == M_ADD_MODEL) {
    Q_EMIT entity_add_requested(QStringLiteral("Model"));
    return;
  }
  // Undoes component_item_id. An id that matches no kind gives null and falls through to the
  // commands below, so their ids must not map onto a component's menu id.
  if (const ComponentKind* k = component_kinds::by_menu_id(id - M_ADD_COMPONENT + component_kinds::FIRST_MENU_ID)) {
    Q_EMIT entity_add_requested(k->type);
    return;
  }
  if (id == M_GROUP) {
    // The request carries no id: it concerns the selection, and the pressed row only decides
    // whether it may go out.
    if (_group_allowed(row)) Q_EMIT group_selection_requested();
    return;
  }
  if (id == M_SELECT_CHILDREN) {
    const QList<QTreeWidgetItem*> children = _selectable_children(row);
    if (children.isEmpty()) return;
    {
      // The inner block ends the quiet guard before the result is reported, so it covers the
      // selection change alone.
      QuietSelection quiet(this);
      _multi_selecting = true;
      _select_only(children);
      _multi_selecting = false;
    }
    if (children.size() == 1) {
      _emit_single(children.first());
    } else {
      // Several rows have no single id to remember. update_named restores the selection from these
      // three, so an old id left here would bring back a row no longer chosen.
      selected_id.clear();
      _selected_entity_id.clear();
      selected_script_id.clear();
      _emit_multi();
    }
    return;
  }
  if (id == M_SELECT_PARENT) {
    QTreeWidgetItem* parent = row->parent();
    if (!_is_selectable(parent)) return;
    {
      QuietSelection quiet(this);
      _select_alone(parent);
    }
    _emit_single(parent);
    return;
  }
  _run_row_command(id, row);
}

void SceneExplorer::_run_row_command(int id, QTreeWidgetItem* row) {
  const QString& kind = _context_item_type;
  const QString& oid = _context_item_id;
  const bool block = kind == K_BLOCK, script = kind == K_SCRIPT, entity = kind == K_ENTITY;
  // Handled before the kind test below, because it also works at World and Lighting.
  if (id == M_NEW_SCRIPT) {
    // The context parent: the block or entity itself, a script's parent, "" at World or Lighting.
    Q_EMIT script_new_requested(_context_parent_id);
    return;
  }
  // Past this point the row is one of three kinds, which is why a plain else below can stand for
  // entity.
  if (!block && !script && !entity) return;  // World and Lighting
  switch (id) {
    case M_COPY:
      if (block) Q_EMIT block_copy_requested(oid);
      else if (script) Q_EMIT script_copy_requested(oid);
      break;
    case M_PASTE:
      // A block paste names no target, while a script paste goes to the pressed script's parent.
      // Entities have no request for copy, paste or cut.
      if (block) Q_EMIT block_paste_requested();
      else if (script) Q_EMIT script_paste_requested(_context_parent_id);
      break;
    case M_CUT:
      if (block) Q_EMIT block_cut_requested(oid);
      else if (script) Q_EMIT script_cut_requested(oid);
      break;
    case M_COPY_PASTE:
      if (block) Q_EMIT block_duplicate_requested(oid, false);
      else if (script) Q_EMIT script_duplicate_requested(oid);
      else Q_EMIT entity_duplicate_requested(oid);
      break;
    case M_COPY_PASTE_ORIGINAL:
      if (block) Q_EMIT block_duplicate_requested(oid, true);
      else if (entity) Q_EMIT entity_duplicate_requested(oid);
      break;
    // For blocks and entities this sends the same request as M_COPY_PASTE_ORIGINAL, but it serves
    // scripts too.
    case M_DUPLICATE:
      if (block) Q_EMIT block_duplicate_requested(oid, true);
      else if (script) Q_EMIT script_duplicate_requested(oid);
      else Q_EMIT entity_duplicate_requested(oid);
      break;
    case M_UNGROUP:
      if (entity) Q_EMIT entity_ungroup_requested(oid);
      break;
    case M_RENAME:
      // Only opens the editor; the rename request follows from _confirm_rename.
      start_rename(row);
      break;
    case M_REMOVE:
      if (block) Q_EMIT block_remove_requested(oid);
      else if (script) Q_EMIT script_delete_requested(oid);
      else Q_EMIT entity_remove_requested(oid);
      break;
    case M_SAVE_JSON:
      if (block || entity) Q_EMIT object_save_json_requested(oid);
      break;
    case M_EXPORT:
      if (entity) Q_EMIT entity_export_requested(oid);
      break;
    default:
      break;
  }
}
