/*
 * Opens the viewport's right-click menu over a few blocks and checks which block it targets, which
 * items are enabled and which command each one calls. A hand-made mouse release goes to
 * show_viewport_context_menu, which finds the block under the pointer, keeps its id in menu_target
 * and fills the popup. Triggering an action, or passing an id straight to
 * on_viewport_menu_pressed, then ends in a ViewportMenuCommands call. Those commands are only
 * written down as text, so the blocks and the selection stay as the test arranged them.
 */
#include "studio/viewport/viewport_context_menu.h"

#include "engine/physics/collision_shape.h"
#include "engine/physics/shape.h"
#include "engine/physics/static_body.h"
#include "engine/scene/camera3d.h"
#include "studio/hub/selection_fixture.h"
#include "studio/viewport/editor_viewport_interaction.h"
#include "studio/viewport/viewport_menu_commands.h"
#include "world/block_keys.h"
#include "world/component_kinds.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>
#include <memory>

namespace {

using engine::vec3;
namespace vm = viewport_menu;

// Takes the id from the component table, so the tests do not repeat its numbers. The type must be
// in that table, since the result is used without a check.
int kind_id(const char* type) { return component_kinds::find(QString::fromLatin1(type))->menu_id; }

// The controller's commands written down; the clipboards hold what the test says.
class RecordingCommands : public ViewportMenuCommands {
public:
  QStringList calls;
  bool blocks_copied = false;
  bool model_copied = false;
  // Counts over the host's whole life, so it shows whether a menu was built or styled a second
  // time.
  int styled = 0;
  void on_block_copy(const QString& id) override { calls << "copy " + id; }
  void on_block_cut(const QString& id) override { calls << "cut " + id; }
  void on_block_paste() override { calls << "paste blocks"; }
  void paste_model() override { calls << "paste model"; }
  // The suffix appears only for a copy at the original spot, so an expected "duplicate block a"
  // also proves that the flag was false.
  void on_block_duplicate(const QString& id, bool at_original) override {
    calls << QStringLiteral("duplicate block %1%2").arg(id, at_original ? " in place" : "");
  }
  void on_block_remove(const QString& id) override { calls << "remove " + id; }
  void on_entity_duplicate(const QString& id) override { calls << "duplicate model " + id; }
  void on_entity_add(const QString& type) override { calls << "add entity " + type; }
  void on_component_add(const QString& kind, const QString& parent) override {
    calls << QStringLiteral("add %1 to %2").arg(kind, parent);
  }
  // The quotes keep an empty parent visible in the recorded text.
  void on_script_new(const QString& parent) override { calls << "script under '" + parent + "'"; }
  void on_group_pressed() override { calls << "group"; }
  void show_rename_dialog(const QString& id) override { calls << "rename " + id; }
  void add_block(const QString& shape) override { calls << "add block " + shape; }
  bool has_block_in_clipboard() override { return blocks_copied; }
  bool has_model_in_clipboard() override { return model_copied; }
  void style_popup_menu(QMenu*) override { ++styled; }
};

// The pointers are borrowed from the fixture; only the recorder belongs to the host. Tests change
// view_only and the recorder's clipboard flags directly.
class MenuHost : public ViewportHost {
public:
  engine::Camera3D* cam = nullptr;
  Connector* hub = nullptr;
  QWidget* panel = nullptr;
  bool view_only = false;
  RecordingCommands commands;
  engine::Camera3D* camera() const override { return cam; }
  Connector* ensure_connector() override { return hub; }
  GameMain* game_main() override { return hub ? hub->get_game_main() : nullptr; }
  bool has_layout() const override { return true; }
  QWidget* viewport_panel() const override { return panel; }
  bool team_view_only() const override { return view_only; }
  ViewportMenuCommands* menu_commands() override { return &commands; }
};

// The middle of the 800 × 600 panel. From the camera at (0, 0.5, 10) this ray runs straight down
// -Z into a block at (0, 0.5, 0).
constexpr QPointF CENTRE(400.0, 300.0);
// Near the top edge, where the ray passes above the blocks and hits nothing.
constexpr QPointF SKY(400.0, 5.0);

class ContextMenuTest : public SelectionTest {
protected:
  // The camera, hub and panel are all in the host before the interaction object is built on it.
  void SetUp() override {
    SelectionTest::SetUp();
    cam = new engine::Camera3D();
    world->add_child(cam);
    cam->set_position(vec3(0.0f, 0.5f, 10.0f));  // looking down -Z; (0, 0.5, 0) at the centre
    // Matches the panel's size, so a pixel on the panel is the same pixel for the camera.
    cam->set_viewport_size(engine::vec2(800.0f, 600.0f));
    hub->setup_camera(cam);
    window.resize(800, 600);
    // The window is its Qt parent and deletes it.
    panel = new QWidget(&window);
    panel->setGeometry(0, 0, 800, 600);
    host.cam = cam;
    host.hub = hub;
    host.panel = panel;
    ui = std::make_unique<EditorViewportInteraction>(&host);
  }
  void TearDown() override {
    // The popup may be absent, as it is after the view-only test. Otherwise it is closed before
    // its owner goes, and the owner goes before the base fixture removes the scene and hub it
    // works on.
    if (ui->context_menu) ui->context_menu->hide();
    ui.reset();
    SelectionTest::TearDown();
  }
  void open(const QPointF& at = CENTRE) {
    // In a release event the button that came up is named first and the set of buttons still held
    // is empty. One point serves as local, scene and global position.
    QMouseEvent e(QEvent::MouseButtonRelease, at, at, at, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    ui->show_viewport_context_menu(&e);
  }
  // The enabled items' labels, sub-menu entry included.
  QStringList enabled() const {
    QStringList out;
    for (QAction* a : ui->context_menu->actions()) {
      if (!a->isSeparator() && a->isEnabled()) out << a->text();
    }
    return out;
  }
  // Separators are skipped because an action without data reads as id 0 and could be mistaken for
  // an item. Gives null when the id is not in this menu.
  QAction* item(QMenu* menu, int id) const {
    for (QAction* a : menu->actions()) {
      if (!a->isSeparator() && a->data().toInt() == id) return a;
    }
    return nullptr;
  }
  // Clicks an item the way the popup does.
  void pick(int id) {
    // Ids from ADD_BASE upwards live in the sub-menu, except ADD_MENU, which is the entry in the
    // main popup that opens it.
    QMenu* menu = id >= vm::ADD_BASE && id != vm::ADD_MENU ? ui->add_submenu.data() : ui->context_menu.data();
    QAction* a = item(menu, id);
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_TRUE(a) << id;
    a->trigger();
  }
  engine::Camera3D* cam = nullptr;
  QWidget window;
  QWidget* panel = nullptr;
  MenuHost host;
  std::unique_ptr<EditorViewportInteraction> ui;
};

TEST_F(ContextMenuTest, TheMainAndAddTablesInOrderWithIconsAndAccelerators) {
  load({cube("a", 0, 0.5, 0)});
  open();
  ASSERT_TRUE(ui->context_menu);
  EXPECT_EQ(ui->context_menu->objectName(), "ViewportContextMenu");
  EXPECT_EQ(ui->menu_target, "a");
  // Each entry is written as id, label and shortcut. The Add entry has no shortcut, so its text
  // ends in a space.
  QStringList main;
  for (QAction* a : ui->context_menu->actions()) {
    main << (a->isSeparator() ? QStringLiteral("-")
                              : QStringLiteral("%1 %2 %3").arg(a->data().toInt()).arg(a->text(),
                                                                                    a->shortcut().toString()));
  }
  EXPECT_EQ(main, (QStringList{"3 Cut Ctrl+X", "1 Copy Ctrl+C", "2 Paste Ctrl+V", "4 Duplicate Ctrl+D", "-",
                               "6 Delete Del", "5 Rename F2", "-", "8 Group as Model Ctrl+G", "999 Add "}));
  for (QAction* a : ui->context_menu->actions()) {
    if (!a->shortcut().isEmpty()) {
      // Qt can leave shortcuts out of context menus, so each action that has one must ask for it
      // to be shown.
      EXPECT_TRUE(a->isShortcutVisibleInContextMenu()) << qPrintable(a->text());
    }
  }

  ASSERT_TRUE(ui->add_submenu);
  EXPECT_EQ(ui->add_submenu->objectName(), "ViewportAddSub");
  // As a child of the popup, the sub-menu is deleted together with it.
  EXPECT_EQ(ui->add_submenu->parent(), ui->context_menu.data());
  EXPECT_EQ(ui->context_menu->actions().last()->menu(), ui->add_submenu.data());
  QStringList add;
  for (QAction* a : ui->add_submenu->actions()) {
    if (a->isSeparator()) add << "-";
    else add << QStringLiteral("%1 %2").arg(a->data().toInt()).arg(a->text());
    EXPECT_TRUE(a->isEnabled());
    EXPECT_TRUE(a->shortcut().isEmpty());
  }
  // The order is not by id: 211 stands between 206 and 207, so sorting the entries would break
  // this.
  EXPECT_EQ(add, (QStringList{"100 Cube", "101 Sphere", "102 Cylinder", "103 Wedge", "104 Torus", "105 SpawnBlock",
                              "106 SeatBlock", "107 Sculpture", "-", "200 Script", "201 Model", "203 Light",
                              "204 Sound", "205 TextLabel", "206 ClickDetector", "211 TouchDetector", "207 Decal",
                              "208 PhysicsMove", "209 Weld"}));
  // The popup and the sub-menu each took the shared look once.
  EXPECT_EQ(host.commands.styled, 2);
}

TEST_F(ContextMenuTest, WhatIsEnabledFollowsTheTargetAndTheClipboards) {
  // The second block stands behind the first on the same centre ray.
  load({cube("a", 0, 0.5, 0), cube("locked", 0, 0.5, -3)});
  struct Case {
    const char* name;
    QPointF at;
    bool blocks_copied, model_copied;
    bool lock_front;
    QStringList enabled;
    QString target;
  };
  // Add is in each list because creating something needs no target. Paste depends only on the
  // clipboards, and the other items depend on the target.
  const QStringList all{"Cut", "Copy", "Paste", "Duplicate", "Delete", "Rename", "Group as Model", "Add"};
  const QStringList no_paste{"Cut", "Copy", "Duplicate", "Delete", "Rename", "Group as Model", "Add"};
  const QList<Case> cases{
      {"block, nothing copied", CENTRE, false, false, false, no_paste, "a"},
      {"block, blocks copied", CENTRE, true, false, false, all, "a"},
      {"sky, nothing copied", SKY, false, false, false, {"Add"}, ""},
      {"sky, a model copied", SKY, false, true, false, {"Paste", "Add"}, ""},
      {"locked block in front", CENTRE, true, false, true, {"Paste", "Add"}, ""},
  };
  for (const Case& c : cases) {
    // Set before opening, since the target is chosen then, and set for each row so that no lock
    // carries over. With the front block locked the target is empty: the ray does not go on to the
    // block behind.
    gm()->get_block_by_id("a")->set_meta(BlockKeys::LOCKED, c.lock_front);
    host.commands.blocks_copied = c.blocks_copied;
    host.commands.model_copied = c.model_copied;
    open(c.at);
    EXPECT_EQ(enabled(), c.enabled) << c.name;
    EXPECT_EQ(ui->menu_target, c.target) << c.name;
  }
}

TEST_F(ContextMenuTest, TheTargetIsTheBlockBehindAComponentAndTheSelectionStays) {
  load({cube("a", 0, 0.5, 0), cube("b", 3, 0.5, 0)});
  // A component's pick body in front of a: layer 16, which the menu's ray passes.
  auto* component = new engine::StaticBody();
  // At z = 3 this body lies between the camera at z = 10 and the block at z = 0, so a ray that did
  // not pass it would meet it first.
  component->add_child(new engine::CollisionShape(engine::Shape::box(vec3(1.0f))));
  component->set_collision_layer(16);
  component->set_meta("is_component_pick", true);
  hub->add_child(component);
  component->set_position(vec3(0.0f, 0.5f, 3.0f));
  // Selecting another block tells the menu's target apart from the selection: Delete must act on a
  // while b stays selected.
  hub->select_block("b", false);
  open();
  EXPECT_EQ(ui->menu_target, "a");
  EXPECT_EQ(hub->get_selected_id(), "b");
  pick(vm::REMOVE);
  EXPECT_EQ(host.commands.calls, QStringList{"remove a"});
  EXPECT_EQ(hub->get_selected_id(), "b");
  // Deleted by hand while the hub, its parent, still exists.
  delete component;
}

TEST_F(ContextMenuTest, EachItemReachesItsCommandWithTheTarget) {
  load({cube("a", 0, 0.5, 0)});
  // One opening serves all the rows, because the recorded commands change neither the target nor
  // the popup.
  open();
  struct Case {
    int id;
    QString call;
  };
  const QList<Case> cases{
      {vm::COPY, "copy a"},
      {vm::CUT, "cut a"},
      {vm::DUPLICATE, "duplicate block a"},
      {vm::RENAME, "rename a"},
      {vm::REMOVE, "remove a"},
      {vm::GROUP, "group"},
      {vm::ADD_BASE, "add block Cube"},
      {vm::ADD_BASE + 7, "add block Sculpture"},
      {vm::SCRIPT, "script under 'a'"},
      {vm::MODEL, "add entity Model"},
      {kind_id("Light"), "add Light to a"},
      {kind_id("Sound"), "add Sound to a"},
      {kind_id("TextLabel"), "add TextLabel to a"},
      {kind_id("ClickDetector"), "add ClickDetector to a"},
      {kind_id("TouchDetector"), "add TouchDetector to a"},
      {kind_id("Decal"), "add Decal to a"},
      {kind_id("PhysicsMove"), "add PhysicsMove to a"},
      {kind_id("Weld"), "add Weld to a"},
  };
  for (const Case& c : cases) {
    // Cleared before each pick, so the comparison also catches an item that runs two commands.
    host.commands.calls.clear();
    pick(c.id);
    EXPECT_EQ(host.commands.calls, QStringList{c.call}) << c.id;
  }
  // Ids without a command, and the sub-menu's own entry, do nothing.
  host.commands.calls.clear();
  // These ids have no action to trigger, so they go straight to the handler. 108 is one past the
  // last shape (107), and 202, 210 and 212 lie beside component ids that are in use.
  for (int id : {vm::ADD_MENU, 0, 7, 108, 202, 210, 212}) ui->on_viewport_menu_pressed(id);
  EXPECT_TRUE(host.commands.calls.isEmpty());
}

TEST_F(ContextMenuTest, WithoutATargetOnlyPasteAndTheCreatingItemsAct) {
  load({cube("a", 0, 0.5, 0)});
  open(SKY);
  for (int id :
       {vm::COPY, vm::CUT, vm::DUPLICATE, vm::RENAME, vm::REMOVE, kind_id("Light"), kind_id("Weld"), kind_id("TouchDetector")}) {
    // With no target the popup greys these items out, so the handler is called directly to show
    // that it checks the target itself.
    ui->on_viewport_menu_pressed(id);
  }
  EXPECT_TRUE(host.commands.calls.isEmpty());
  ui->on_viewport_menu_pressed(vm::SCRIPT);
  // Shapes count from ADD_BASE, so 101 is the second one, Sphere.
  ui->on_viewport_menu_pressed(vm::ADD_BASE + 1);
  EXPECT_EQ(host.commands.calls, (QStringList{"script under ''", "add block Sphere"}));

  // Paste takes the blocks first, else the model, else nothing.
  struct Case {
    bool blocks, model;
    QStringList calls;
  };
  for (const Case& c : QList<Case>{{true, true, {"paste blocks"}}, {false, true, {"paste model"}}, {false, false, {}}}) {
    host.commands.calls.clear();
    // The popup is not opened again between rows: Paste looks at the clipboards when it is
    // pressed.
    host.commands.blocks_copied = c.blocks;
    host.commands.model_copied = c.model;
    ui->on_viewport_menu_pressed(vm::PASTE);
    EXPECT_EQ(host.commands.calls, c.calls) << c.blocks << c.model;
  }
}

TEST_F(ContextMenuTest, DuplicateTakesTheModelWhenItIsSelectedWhole) {
  load({cube("m1", 0, 0.5, 0, "M"), cube("m2", 2, 0.5, 0, "M"), cube("lone", -3, 0.5, 0)}, {model("M")});
  // These two are all of M's blocks, so the model counts as selected whole and Duplicate takes M.
  // With only m1 selected, the same click on the same block duplicates just that block. The calls
  // are not cleared in between, so both are expected in order.
  hub->select_block_ids({"m1", "m2"}, false);
  open();
  pick(vm::DUPLICATE);
  hub->select_block("m1", false);
  open();
  pick(vm::DUPLICATE);
  EXPECT_EQ(host.commands.calls, (QStringList{"duplicate model M", "duplicate block m1"}));
}

TEST_F(ContextMenuTest, OpeningAgainAndAgainKeepsOnePopupAndOneSubMenu) {
  load({cube("a", 0, 0.5, 0)});
  // Alternates between a block and empty space, so the one popup has to be refilled for both kinds
  // of target.
  for (int i = 0; i < 10; ++i) open(i % 2 ? SKY : CENTRE);
  EXPECT_EQ(window.findChildren<QMenu*>("ViewportContextMenu").size(), 1);
  EXPECT_EQ(window.findChildren<QMenu*>("ViewportAddSub").size(), 1);
  // Seven commands, two separators and the Add entry; a popup that was filled again without being
  // emptied would hold more.
  EXPECT_EQ(ui->context_menu->actions().size(), 10);
  EXPECT_EQ(host.commands.styled, 2);
  // One press of an item after many openings runs once.
  host.commands.calls.clear();
  // The last pass of the loop (i = 9) opened on the sky, so the menu is opened on the block again
  // to give Copy a target.
  open();
  pick(vm::COPY);
  pick(vm::ADD_BASE);
  EXPECT_EQ(host.commands.calls, (QStringList{"copy a", "add block Cube"}));
}

TEST_F(ContextMenuTest, AViewOnlyGuestGetsNoMenu) {
  load({cube("a", 0, 0.5, 0)});
  // The guest check comes before anything is built: no popup exists afterwards and no target is
  // stored, although the pointer is over a block.
  host.view_only = true;
  open();
  EXPECT_FALSE(ui->context_menu);
  EXPECT_TRUE(ui->menu_target.isEmpty());
}

}  // namespace
