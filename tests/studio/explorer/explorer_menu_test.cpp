// The explorer's context menu: its entries, what is enabled on which row,
// and the request each choice sends by the kind of the row pressed.

#include "explorer_input_fixture.h"
#include "world/component_kinds.h"

#include <QAction>
#include <QMenu>

namespace {

// Adds the right press and the menu choice to the input fixture. A choice is made by calling the
// id handler directly, so it also reaches entries that are disabled on the row, and the handler
// itself has to refuse them.
class ExplorerMenu : public ExplorerInput {
protected:
  void TearDown() override {
    // A test may end with the menu still open, so it is closed before the base class destroys the
    // explorer. x is null if SetUp stopped early.
    if (x) x->context_menu()->hide();
    ExplorerInput::TearDown();
  }
  // The press alone opens the menu; no release is sent.
  void right_press(const char* name) { mouse(QEvent::MouseButtonPress, on(row(name)), Qt::RightButton); }
  // Right press on the row, then the entry chosen; the requests it sent.
  QString choose(const char* name, int id) {
    right_press(name);
    // Hiding must not drop the context that the press set, because the handler below depends on
    // it.
    x->context_menu()->hide();
    // Cleared after the press, so the result holds only what the choice itself sent.
    log->clear();
    x->_on_context_menu_id_pressed(id);
    return log->joined();
  }
  bool enabled(int id) const { return x->menu_action(id)->isEnabled(); }
};

// Captions in menu order, "-" for a separator, submenus in brackets.
QString outline_menu(const QMenu* menu) {
  QStringList out;
  for (const QAction* a : menu->actions()) {
    if (a->isSeparator()) out << "-";
    else if (a->menu()) out << a->text() + " [" + outline_menu(a->menu()) + "]";
    else out << a->text();
  }
  return out.join(", ");
}

TEST_F(ExplorerMenu, EntriesStandInOrderWithTheirIdsIconsAndHints) {
  // The part after a tab is the key hint that Qt draws in the shortcut column. It is plain caption
  // text here, and the loop at the end checks that no real shortcut stands behind it.
  EXPECT_EQ(outline_menu(x->context_menu()),
            "Add Element [Script, -, Cube, Sphere, Cylinder, Wedge, Torus, Sculpture, -, Model, Light, Sound, "
            "TextLabel, ClickDetector, TouchDetector, Decal, PhysicsMove, Weld, Value], -, Copy\tCtrl+C, "
            "Paste\tCtrl+V, Cut\tCtrl+X, Duplicate, Copy+Paste [Copy+Paste\tCtrl+D, Copy+Paste in Original "
            "Location], Ungroup, Group\tCtrl+G, -, Select Children, Select Parent, -, Rename\tF2, Remove\tDelete, -, "
            "Save to JSON, Export to .zvmodel, -, New Script");
  // The ids follow neither the menu order nor the nesting: 21 sits inside the Copy+Paste submenu
  // and is still found by menu_action.
  const std::pair<int, const char*> ids[] = {
      {40, "Script"},   {41, "Cube"},          {46, "Sculpture"},     {50, "Model"},       {52, "Light"},
      {55, "ClickDetector"}, {60, "TouchDetector"}, {56, "Decal"},    {59, "Value"},       {10, "Copy\tCtrl+C"},
      {24, "Duplicate"}, {21, "Copy+Paste in Original Location"},     {22, "Ungroup"},     {23, "Group\tCtrl+G"},
      {17, "Select Children"}, {18, "Select Parent"}, {14, "Rename\tF2"}, {15, "Remove\tDelete"},
      {16, "Save to JSON"}, {33, "Export to .zvmodel"}, {30, "New Script"}};
  for (const auto& [id, caption] : ids) {
    // ASSERT stops the test here, since the next line would go through a null action.
    ASSERT_NE(x->menu_action(id), nullptr) << id;
    EXPECT_EQ(x->menu_action(id)->text(), caption) << id;
  }
  // Every entry has a shipped icon; the menu binds no keys of its own.
  for (int id : {40, 41, 42, 43, 44, 45, 46, 50, 52, 53, 54, 55, 56, 57, 58, 59, 60, 10, 11, 12, 14, 15, 16, 17,
                 18, 20, 21, 22, 23, 24, 30, 33}) {
    EXPECT_FALSE(x->menu_action(id)->icon().isNull()) << id;
    EXPECT_TRUE(x->menu_action(id)->shortcut().isEmpty()) << id;
  }
}

// The expected state of the entries that depend on the row. Ungroup and Export share one flag
// because they are enabled on the same rows in every case.
struct EnableCase {
  const char* row;
  bool group, ungroup_export, save_json, select_children, select_parent;
};

TEST_F(ExplorerMenu, EnablingFollowsTheRowPressed) {
  const EnableCase cases[] = {
      {"House", true, true, true, true, false},   // holds Wall and Roof
      {"Box", true, true, true, true, true},      // a folder: Group allowed; Crate selectable; House selectable
      {"Lamp", false, true, true, false, true},   // a light under Wall
      {"Wall", true, false, true, false, true},   // its children are a script and a light
      {"Crate", true, false, true, false, false}, // a folder is no selectable parent
      {"Door", true, false, false, false, true},
      {"World", true, false, false, true, false},
      {"Lighting", true, false, false, false, false},
  };
  for (const EnableCase& c : cases) {
    SCOPED_TRACE(c.row);
    // The press works out the enabled states, so the checks must follow it and each row needs a
    // press of its own.
    right_press(c.row);
    EXPECT_EQ(enabled(SceneExplorer::M_GROUP), c.group);
    EXPECT_EQ(enabled(SceneExplorer::M_UNGROUP), c.ungroup_export);
    EXPECT_EQ(enabled(SceneExplorer::M_EXPORT), c.ungroup_export);
    EXPECT_EQ(enabled(SceneExplorer::M_SAVE_JSON), c.save_json);
    EXPECT_EQ(enabled(SceneExplorer::M_SELECT_CHILDREN), c.select_children);
    EXPECT_EQ(enabled(SceneExplorer::M_SELECT_PARENT), c.select_parent);
    // These entries stay enabled on every row, even where they have no effect: World offers Copy
    // and Remove, yet choosing them sends nothing.
    for (int id : {10, 11, 12, 14, 15, 20, 21, 24, 30, 40, 41, 50, 60}) EXPECT_TRUE(enabled(id)) << id;
    x->context_menu()->hide();
  }
}

TEST_F(ExplorerMenu, ARightPressSetsTheContextAndLeavesTheSelection) {
  // Gives the test a selection that the right presses could disturb. The click logs its own
  // request, so the log is cleared before the loop.
  click("Floor");
  log->clear();
  // Each case gives the row, its kind, its id and the context parent. For a block or an entity the
  // parent is the row's own id, for a script it is the object that holds it, so Door gives b1.
  const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
      {"Wall", "block", "b1", "b1"}, {"Door", "script", "s1", "b1"}, {"House", "entity", "m1", "m1"},
      {"World", "root", "", ""},     {"Lighting", "lighting", "", ""}};
  for (const auto& [name, kind, id, parent] : cases) {
    SCOPED_TRACE(name);
    right_press(name);
    EXPECT_EQ(x->context_item(), row(name));
    EXPECT_EQ(x->_context_item_type, kind);
    EXPECT_EQ(x->_context_item_id, id);
    EXPECT_EQ(x->_context_parent_id, parent);
    EXPECT_TRUE(x->context_menu()->isVisible());
    x->context_menu()->hide();
  }
  // Checked once after all five presses: neither the selection nor the log may have changed
  // through any of them.
  EXPECT_EQ(selected(), "Floor");
  EXPECT_TRUE(log->lines.isEmpty());
  // On no row: nothing.
  mouse(QEvent::MouseButtonPress, QPoint(40, x->viewport()->height() - 5), Qt::RightButton);
  EXPECT_FALSE(x->context_menu()->isVisible());
  // The press on empty space keeps the old context, which is Lighting because that was the last
  // case of the loop.
  EXPECT_EQ(x->context_item(), row("Lighting"));
}

// A row, the id chosen on it and the exact log text expected. An empty text means that the choice
// must send nothing.
struct ChoiceCase {
  const char* row;
  int id;
  const char* sent;
};

TEST_F(ExplorerMenu, EachChoiceSendsTheRequestOfItsRowKind) {
  using X = SceneExplorer;
  // A new shape takes an entity row as its parent, so House gives m1, but on a block such as Wall
  // the parent is empty. Shape ids count up from M_ADD_SHAPE in menu order: plus 5 goes from Cube
  // past Sphere, Cylinder, Wedge and Torus to Sculpture. Scripts do attach to blocks, and on a
  // script row they go to that script's holder. entity_add names only the kind and carries no row.
  const ChoiceCase cases[] = {
      // Add Element
      {"House", X::M_ADD_SHAPE, "block_add(Cube, m1)"},
      {"Wall", X::M_ADD_SHAPE, "block_add(Cube, )"},
      {"Lamp", X::M_ADD_SHAPE + 5, "block_add(Sculpture, l1)"},
      {"Door", X::M_ADD_SCRIPT, "script_new(b1)"},
      {"Lighting", X::M_ADD_SCRIPT, "script_new()"},
      {"Wall", X::component_item_id(*component_kinds::find("Light")), "entity_add(Light)"},
      {"World", X::component_item_id(*component_kinds::find("TouchDetector")), "entity_add(TouchDetector)"},
      {"Door", X::M_ADD_MODEL, "entity_add(Model)"},
      // block rows
      {"Wall", X::M_COPY, "block_copy(b1)"},
      {"Wall", X::M_PASTE, "block_paste()"},
      {"Wall", X::M_CUT, "block_cut(b1)"},
      {"Wall", X::M_COPY_PASTE, "block_duplicate(b1, false)"},
      {"Wall", X::M_COPY_PASTE_ORIGINAL, "block_duplicate(b1, true)"},
      {"Wall", X::M_DUPLICATE, "block_duplicate(b1, true)"},
      {"Wall", X::M_UNGROUP, ""},
      {"Wall", X::M_REMOVE, "block_remove(b1)"},
      {"Wall", X::M_SAVE_JSON, "save_json(b1)"},
      {"Wall", X::M_EXPORT, ""},
      {"Wall", X::M_NEW_SCRIPT, "script_new(b1)"},
      // script rows
      {"Door", X::M_COPY, "script_copy(s1)"},
      {"Door", X::M_PASTE, "script_paste(b1)"},
      {"Door", X::M_CUT, "script_cut(s1)"},
      {"Door", X::M_COPY_PASTE, "script_duplicate(s1)"},
      {"Door", X::M_COPY_PASTE_ORIGINAL, ""},
      {"Door", X::M_DUPLICATE, "script_duplicate(s1)"},
      {"Door", X::M_REMOVE, "script_delete(s1)"},
      {"Door", X::M_SAVE_JSON, ""},
      {"Door", X::M_NEW_SCRIPT, "script_new(b1)"},
      // entity rows
      {"House", X::M_COPY, ""},
      {"House", X::M_PASTE, ""},
      {"House", X::M_CUT, ""},
      {"House", X::M_COPY_PASTE, "entity_duplicate(m1)"},
      {"House", X::M_COPY_PASTE_ORIGINAL, "entity_duplicate(m1)"},
      {"House", X::M_DUPLICATE, "entity_duplicate(m1)"},
      {"House", X::M_UNGROUP, "entity_ungroup(m1)"},
      {"House", X::M_REMOVE, "entity_remove(m1)"},
      {"House", X::M_SAVE_JSON, "save_json(m1)"},
      {"House", X::M_EXPORT, "entity_export(m1)"},
      {"House", X::M_NEW_SCRIPT, "script_new(m1)"},
      // World and Lighting
      {"World", X::M_COPY, ""},
      {"Lighting", X::M_DUPLICATE, ""},
      {"World", X::M_REMOVE, ""},
      {"Lighting", X::M_RENAME, ""},
      {"World", X::M_NEW_SCRIPT, "script_new()"},
      // Group acts on the selection, only where it is enabled
      {"Hut", X::M_GROUP, "group_selection()"},
      {"Box", X::M_GROUP, "group_selection()"},
      {"Floor", X::M_GROUP, "group_selection()"},
      {"Lamp", X::M_GROUP, ""},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << " " << c.id);
    // The requests are only logged, so no case removes or renames a row that a later one needs.
    EXPECT_EQ(choose(c.row, c.id), c.sent);
  }
}

TEST_F(ExplorerMenu, GroupLeavesTheSelectionAsItWas) {
  click("Wall");
  click("Floor", Qt::ControlModifier);
  // Post lies outside the selection, and the request carries no ids. Whoever receives it has to
  // read the selection, so the press and the choice must leave Wall and Floor selected.
  EXPECT_EQ(choose("Post", SceneExplorer::M_GROUP), "group_selection()");
  EXPECT_EQ(selected(), "Wall Floor");
}

// The steps build on each other: a choice that finds nothing to select is checked against the
// selection left by the step before it.
TEST_F(ExplorerMenu, SelectChildrenAndSelectParent) {
  // Hut holds one block and one script: the block alone.
  EXPECT_EQ(choose("Hut", SceneExplorer::M_SELECT_CHILDREN), "block_selected(b5)");
  EXPECT_EQ(selected(), "Post");
  // A single result counts as an ordinary block selection, so its id is remembered and the other
  // two stay empty.
  EXPECT_EQ(remembered(), "block=b5 entity= script=");
  // House holds two blocks (and a folder, which is not selectable).
  EXPECT_EQ(choose("House", SceneExplorer::M_SELECT_CHILDREN), "multi_objects_selected(b1 b2)");
  EXPECT_EQ(selected(), "Wall Roof");
  // With two rows selected no single id is valid, so b5 from the step before must be gone as well.
  EXPECT_EQ(remembered(), "block= entity= script=");
  // Wall holds only a script and a light, neither of which this command selects, so nothing is
  // sent and the earlier selection stays.
  EXPECT_EQ(choose("Wall", SceneExplorer::M_SELECT_CHILDREN), "");
  EXPECT_EQ(selected(), "Wall Roof");

  EXPECT_EQ(choose("Roof", SceneExplorer::M_SELECT_PARENT), "entity_selected(m1)");
  EXPECT_EQ(selected(), "House");
  // The parent of a light can be a block, in which case the block signal is sent and not the
  // entity one.
  EXPECT_EQ(choose("Lamp", SceneExplorer::M_SELECT_PARENT), "block_selected(b1)");
  EXPECT_EQ(choose("Crate", SceneExplorer::M_SELECT_PARENT), "");  // inside a folder
  // Still the Wall of the Lamp step, because the choice on Crate changed nothing.
  EXPECT_EQ(selected(), "Wall");
}

TEST_F(ExplorerMenu, AChoiceAfterTheRowWasRebuiltAwayDoesNothing) {
  right_press("Wall");
  // The rebuild replaces the row items, so the explorer has to forget the context row. Otherwise
  // the choices below would act on an item that no longer exists.
  w.show_in(*x);
  log->clear();
  x->_on_context_menu_id_pressed(SceneExplorer::M_REMOVE);
  // Add Element uses the context as well, so it is refused just like Remove and does not fall back
  // to the top level.
  x->_on_context_menu_id_pressed(SceneExplorer::M_ADD_SHAPE);
  EXPECT_TRUE(log->lines.isEmpty());
  EXPECT_EQ(x->context_item(), nullptr);
}

TEST_F(ExplorerMenu, TriggeringAnEntryOfTheMenuChoosesIt) {
  right_press("Roof");
  log->clear();
  // trigger() goes through the action's own signal, unlike choose(), so this covers the connection
  // from the menu and its submenus to the handler.
  x->menu_action(SceneExplorer::M_COPY_PASTE)->trigger();  // in the Copy+Paste submenu
  // No second right press is made: the context row stays valid after a choice. The parent is empty
  // because Roof is a block.
  x->menu_action(SceneExplorer::M_ADD_SHAPE + 1)->trigger();
  EXPECT_EQ(log->joined(), "block_duplicate(b2, false); block_add(Sphere, )");
}

}  // namespace
