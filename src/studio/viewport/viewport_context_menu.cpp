// The 3D view's right-click menu: clipboard, editing and grouping commands
// for the block under the mouse, and an Add sub-menu of shapes and
// components. Opening it never changes the selection; the commands act on
// the block it was opened over.

#include "studio/viewport/viewport_context_menu.h"

#include "editor_model/game_main.h"
#include "shell/settings.h"
#include "shell/ui_scale.h"
#include "studio/viewport/block_lookup.h"
#include "studio/viewport/connector.h"
#include "studio/viewport/editor_viewport_interaction.h"
#include "studio/viewport/viewport_menu_commands.h"
#include "world/component_kinds.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>

namespace vm = viewport_menu;

namespace {

// A plain int, so that OR-ing it with a key gives the int that Item::accel stores and fromCombined
// later unpacks.
constexpr int CTRL = int(Qt::ControlModifier);

// One row of the main menu. accel is a combined key code, 0 for none; needs_target greys the entry
// out when the menu was opened away from a usable block.
struct Item {
  int id;
  const char* label;
  const char* icon;
  int accel;
  bool needs_target;
};

// A null id is a separator.
constexpr Item MAIN_ITEMS[] = {
    {vm::CUT, "Cut", "cut", CTRL | Qt::Key_X, true},
    {vm::COPY, "Copy", "copy", CTRL | Qt::Key_C, true},
    {vm::PASTE, "Paste", "paste", CTRL | Qt::Key_V, false},
    {vm::DUPLICATE, "Duplicate", "duplicate", CTRL | Qt::Key_D, true},
    {0, nullptr, nullptr, 0, false},
    {vm::REMOVE, "Delete", "delete", Qt::Key_Delete, true},
    {vm::RENAME, "Rename", "rename", Qt::Key_F2, true},
    {0, nullptr, nullptr, 0, false},
    {vm::GROUP, "Group as Model", "group", CTRL | Qt::Key_G, true},
};

// The component kinds the Add sub-menu offers for the block under the mouse.
const ComponentKind* block_menu_kind(int id) {
  // Tests the same flag that _ensure_add_submenu filters by, so an id of a kind the sub-menu does
  // not offer is turned down.
  const ComponentKind* k = component_kinds::by_menu_id(id);
  return k && k->on_block_menu ? k : nullptr;
}

}  // namespace

// Command entries of both menus are made here, so each one reports its own id to
// on_viewport_menu_pressed. The icon is left out while there is no command object to load it.
QAction* EditorViewportInteraction::_add_menu_action(QMenu* popup, int id, const QString& label, const QString& icon,
                                                     int accel) {
  QAction* action = popup->addAction(label);
  action->setData(id);
  if (ViewportMenuCommands* commands = builder ? builder->menu_commands() : nullptr; commands && !icon.isEmpty()) {
    action->setIcon(commands->load_icon(icon));
  }
  if (accel != 0) {
    // Shown beside the item; the keys themselves belong to the hotkeys.
    action->setShortcut(QKeySequence(QKeyCombination::fromCombined(accel)));
    // The narrow context keeps the entry from taking the key press away from the hotkeys. The next
    // call is needed because a platform may hide shortcuts in context menus by default.
    action->setShortcutContext(Qt::WidgetShortcut);
    action->setShortcutVisibleInContextMenu(true);
  }
  connect(action, &QAction::triggered, this, [this, id] { on_viewport_menu_pressed(id); });
  return action;
}

// Builds the popup once and returns the kept one afterwards; the caller fills it at each opening.
// Without a viewport panel there is no window to parent it to, so the result is null and no menu
// opens.
QMenu* EditorViewportInteraction::_ensure_context_menu() {
  if (context_menu) return context_menu.data();
  QWidget* panel = builder ? builder->viewport_panel() : nullptr;
  if (!panel) return nullptr;
  auto* popup = new QMenu(panel->window());
  popup->setObjectName(QString::fromLatin1(vm::POPUP_NAME));
  if (ViewportMenuCommands* commands = builder->menu_commands()) commands->style_popup_menu(popup);
  context_menu = popup;
  return popup;
}

// Filled once, because its entries depend on neither the target nor the clipboard. builder must be
// set by now; show_viewport_context_menu checks it.
QMenu* EditorViewportInteraction::_ensure_add_submenu(QMenu* popup) {
  if (add_submenu) return add_submenu.data();
  auto* sub = new QMenu(QStringLiteral("Add"), popup);
  sub->setObjectName(QString::fromLatin1(vm::ADD_SUB_NAME));
  if (ViewportMenuCommands* commands = builder->menu_commands()) commands->style_popup_menu(sub);
  for (int i = 0; i < int(vm::SHAPES.size()); ++i) {
    // The id is ADD_BASE plus the index, so the third shape gets ADD_BASE + 2;
    // on_viewport_menu_pressed subtracts ADD_BASE to find the shape again. Reordering SHAPES
    // therefore changes both sides together.
    const QString shape = QString::fromLatin1(vm::SHAPES[size_t(i)]);
    _add_menu_action(sub, vm::ADD_BASE + i, shape, shape.toLower(), 0);
  }
  sub->addSeparator();
  _add_menu_action(sub, vm::SCRIPT, QStringLiteral("Script"), QStringLiteral("script"), 0);
  _add_menu_action(sub, vm::MODEL, QStringLiteral("Model"), QStringLiteral("model"), 0);
  for (const ComponentKind& k : component_kinds::all()) {
    if (k.on_block_menu) _add_menu_action(sub, k.menu_id, k.type, k.icon, 0);
  }
  sub->menuAction()->setData(vm::ADD_MENU);
  add_submenu = sub;
  return sub;
}

QString EditorViewportInteraction::_menu_target_at(const QPointF& window_pos) {
  const QVariantMap hit = viewport_ray_hit(window_pos);
  auto* collider = qobject_cast<engine::Node*>(hit.value(QStringLiteral("collider")).value<QObject*>());
  engine::MeshNode* block = block_lookup::block_in_chain(collider, block_lookup::BLOCK_SEARCH_LEVELS);
  // A locked block gives the same empty id as a miss, so the entries that need a target are
  // disabled over it.
  if (!block || block_lookup::is_locked(block)) return {};
  return block_lookup::block_id(block);
}

void EditorViewportInteraction::show_viewport_context_menu(QMouseEvent* event) {
  if (!event || !builder || _view_only()) return;
  const QPointF window_pos = _window_point(event);
  // Set at each opening, even to empty, so that a command chosen later cannot act on the block of
  // an earlier menu.
  menu_target = _menu_target_at(window_pos);

  QMenu* popup = _ensure_context_menu();
  if (!popup) return;
  ViewportMenuCommands* commands = builder->menu_commands();
  const bool target = !menu_target.isEmpty();
  const bool can_paste = commands && (commands->has_block_in_clipboard() || commands->has_model_in_clipboard());

  // Rebuilt each time because the enabled states depend on the target and the clipboard. The Add
  // sub-menu survives this: its menu action belongs to the sub-menu, not to the popup, and only
  // has to be added again below.
  popup->clear();
  for (const Item& item : MAIN_ITEMS) {
    if (item.id == 0) {
      popup->addSeparator();
      continue;
    }
    QAction* action = _add_menu_action(popup, item.id, QString::fromLatin1(item.label), QString::fromLatin1(item.icon),
                                       item.accel);
    // Paste follows the clipboard alone and works over empty space too.
    action->setEnabled(item.id == vm::PASTE ? can_paste : (!item.needs_target || target));
  }
  popup->addAction(_ensure_add_submenu(popup)->menuAction());

  // Read at each opening, since the menus are kept and the scale may have changed in between. It
  // comes after the filling so that the new entries are there.
  const double scale = Settings::get_ui_content_scale();
  UIScale::apply(popup, scale);
  UIScale::apply(add_submenu.data(), scale);

  const QPoint at = window_pos.toPoint();
  // The point is relative to the window, which is also the popup's parent, while popup() expects
  // screen coordinates.
  QWidget* window = popup->parentWidget();
  popup->popup(window ? window->mapToGlobal(at) : at);
}

void EditorViewportInteraction::on_viewport_menu_pressed(int id) {
  ViewportMenuCommands* commands = builder ? builder->menu_commands() : nullptr;
  if (!commands) return;
  const QString& t = menu_target;
  const bool target = !t.isEmpty();
  switch (id) {
    case vm::COPY:
      if (target) commands->on_block_copy(t);
      return;
    case vm::PASTE:
      // A block in the clipboard takes precedence over a model.
      if (commands->has_block_in_clipboard()) commands->on_block_paste();
      else if (commands->has_model_in_clipboard()) commands->paste_model();
      return;
    case vm::CUT:
      if (target) commands->on_block_cut(t);
      return;
    case vm::DUPLICATE: {
      if (!target) return;
      Connector* hub = builder->ensure_connector();
      GameMain* gm = builder->game_main();
      // The whole model is duplicated only when the block has a root entity and the hub reports a
      // whole-model selection for it; if the hub, the game or the root is missing, just the block
      // is.
      const QString root = gm ? gm->get_root_entity_id(t) : QString();
      if (hub && !root.isEmpty() && hub->is_whole_model_selection(t)) commands->on_entity_duplicate(root);
      else commands->on_block_duplicate(t, false);
      return;
    }
    case vm::RENAME:
      if (target) commands->show_rename_dialog(t);
      return;
    case vm::REMOVE:
      if (target) commands->on_block_remove(t);
      return;
    case vm::GROUP:
      commands->on_group_pressed();
      return;
    case vm::SCRIPT:
      commands->on_script_new(t);
      return;
    case vm::MODEL:
      commands->on_entity_add(QStringLiteral("Model"));
      return;
    default:
      break;
  }
  // The range check guards the array index, and shape ids are settled before component kinds are
  // looked up.
  if (id >= vm::ADD_BASE && id < vm::ADD_BASE + int(vm::SHAPES.size())) {
    commands->add_block(QString::fromLatin1(vm::SHAPES[size_t(id - vm::ADD_BASE)]));
    return;
  }
  // The Add entries are not greyed out without a target, so a component picked over empty space is
  // dropped here.
  if (const ComponentKind* k = block_menu_kind(id); k && target) commands->on_component_add(k->type, t);
}
