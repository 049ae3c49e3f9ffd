/*
 * Mounts the MainUI node in the test scene tree and checks the default world it builds, the labels
 * and ids of its menu items, and the console lines its commands write. The mount helper makes the
 * world scene unavailable, adds the node to the root and runs two frames before the tests look at
 * the result. The tests delete the node themselves at the end.
 */
#include "studio/main_ui.h"

#include "engine/scene/directional_light.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/world3d.h"
#include "engine/scene/world_environment.h"
#include "studio/editor_menu.h"
#include "studio/editor_ui_builder.h"
#include "studio/menu_bar_button.h"
#include "studio/studio_fixture.h"
#include "support/console_capture.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class MainUITest : public StudioTest {
protected:
  MainUI* mount() {
    // The factory yields a null node, which leads MainUI to build its default world in place of
    // the scene.
    zvtest::tree().register_scene(QString::fromLatin1(EditorUIBuilder::WORLD_SCENE),
                                  []() -> engine::Node* { return nullptr; });
    auto* ui = new MainUI(window.get());
    zvtest::tree().root()->add_child(ui);
    zvtest::pump_frames(2);
    return ui;
  }
  static QMenu* popup(MainUI* ui, const char* key) {
    // Yields null if the metadata is missing or holds something other than a MenuBarButton, which
    // the case loop asserts against before using the menu.
    auto* b = qobject_cast<MenuBarButton*>(ui->get_meta(key).value<QObject*>());
    return b ? b->get_popup() : nullptr;
  }
};

}  // namespace

TEST_F(MainUITest, WithoutTheWorldSceneItShowsTheDefaultWorldOnce) {
  zvtest::ConsoleCapture console;
  MainUI* ui = mount();
  // Only the first three matching lines are compared, so later ones are allowed.
  EXPECT_EQ(console.lines.filter("===").mid(0, 3),
            QStringList({"=== MainUI initializing ===", "=== 3D Viewport created ===", "=== Default world created ==="}));
  ASSERT_TRUE(ui->world_instance && ui->viewport_ref);
  auto* sun = ui->world_instance->find_child_of_type<engine::DirectionalLight>();
  ASSERT_NE(sun, nullptr);
  EXPECT_NEAR(sun->rotation().x, -45.0f, 1e-4f);  // radians, as written
  EXPECT_NEAR(sun->rotation().y, 45.0f, 1e-4f);
  auto* ground = ui->world_instance->find_child_of_type<engine::MeshNode>();
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(ground->position(), engine::vec3(0.0f, -0.25f, 0.0f));
  EXPECT_NE(ui->world_instance->find_child_of_type<engine::WorldEnvironment>(), nullptr);

  // Entering the tree again builds nothing.
  zvtest::tree().root()->remove_child(ui);
  zvtest::tree().root()->add_child(ui);
  zvtest::pump_frames(2);
  EXPECT_EQ(console.count("=== MainUI initializing ==="), 1);
  EXPECT_EQ(ui->viewport_ref->children().size(), 2u);  // camera and world
  delete ui;
}

TEST_F(MainUITest, MenuItemsOnlyWriteTraceLines) {
  MainUI* ui = mount();
  struct Case {
    const char* menu;
    int id;
    const char* label;
    QStringList lines;
  };
  const Case cases[] = {
      {"file_btn", 0, "New Project", {"ProjectManager not initialized"}},
      {"file_btn", 1, "Open Project", {"ProjectManager not initialized"}},
      {"file_btn", 3, "Exit", {"ProjectManager not initialized"}},
      {"edit_btn", 0, "Undo", {}},
      {"edit_btn", 1, "Redo", {}},
      {"edit_btn", 3, "Edit Place", {}},
      {"test_btn", 0, "Play Game", {"--- Play Game ---"}},
      {"test_btn", 1, "Output", {"--- Output ---"}},
  };
  for (const Case& c : cases) {
    QMenu* menu = popup(ui, c.menu);
    ASSERT_NE(menu, nullptr);
    // The id doubles as the position in the menu: the separator takes position 2 of the File menu,
    // so Exit is 3. Past the end, value returns null, which the next check catches.
    QAction* item = menu->actions().value(c.id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), c.label);
    EXPECT_EQ(EditorMenu::item_id(item), c.id);
    zvtest::ConsoleCapture console;
    item->trigger();
    EXPECT_EQ(console.lines, c.lines) << c.label;
  }
  EXPECT_TRUE(popup(ui, "file_btn")->actions().value(2)->isSeparator());
  auto* move = qobject_cast<QPushButton*>(ui->get_meta("move_btn").value<QObject*>());
  ASSERT_NE(move, nullptr);
  zvtest::ConsoleCapture console;
  move->click();
  EXPECT_EQ(console.lines, QStringList{"--- Move pressed ---"});
  delete ui;
}
