/*
 * Runs the Studio's root object in a real window and checks what it builds, which project it opens
 * and how it reports trouble. Most tests open a full Studio through the shared fixture, let some
 * frames pass for work put off until later, then read the root's public fields. Others use a bare
 * root that never builds itself, which is enough for the toast, the facade defaults and the loss
 * of focus. World files are copies of the built-in default world in a temporary home, so its 41
 * blocks are the base that edits are counted from.
 */
#include "studio/editor_ui_builder.h"

#include "editor_model/editor_undo_manager.h"
#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/core/resources.h"
#include "engine/input/input_filter.h"
#include "engine/render/viewport3d.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/world3d.h"
#include "engine/scene/world_environment.h"
#include "studio/layout.h"
#include "studio/online/studio_api.h"
#include "studio/online/studio_ui.h"
#include "studio/online/team_create.h"
#include "studio/panels/properties_panel.h"
#include "studio/panels/scene_explorer.h"
#include "studio/project_controller.h"
#include "studio/studio_fixture.h"
#include "studio/studio_toast.h"
#include "support/console_capture.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include "shell/crash_guard.h"
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Writes the default world under the given name and returns the full path. An older file of that
// name is removed first, so a test does not start from what another one saved. The check is an
// EXPECT because GoogleTest's ASSERT cannot be used in a function that returns a value.
QString copy_default_world(const QString& name) {
  const QString path = zvtest::temp_home() + QStringLiteral("/") + name;
  QFile::remove(path);
  EXPECT_TRUE(engine::write_file_atomic(path, *engine::Resources::read(QStringLiteral("default_world.json"))));
  return path;
}

// A file that cannot be opened gives an empty array, the same as an empty file, so callers check
// for existence first where the difference matters.
QByteArray bytes_of(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stands in for the 3D view's mouse handling to see what the controller asks of it.
class FakeInteraction : public QObject, public ViewportInteractionDelegate {
public:
  // The counters tell a single call from a repeated one, which a flag could not.
  int marquees_cancelled = 0, drags_ended = 0;
  void cancel_marquee() override { ++marquees_cancelled; }
  void end_drag() override { ++drags_ended; }
  // Answers true because a root without a delegate answers false; the facade test can then tell
  // whether the call got through.
  bool is_over_viewport() override { return true; }
};

}  // namespace

using StudioShell = StudioTest;

TEST_F(StudioShell, BuildsOnlyAsTheRunningMainScene) {
  auto* nested = new EditorUIBuilder();
  auto* other = new engine::Node(QStringLiteral("OtherScene"));
  zvtest::tree().root()->add_child(other);
  // Placed under another node, the root is in the tree but is not the running scene, so it must
  // stay unbuilt and add no children of its own.
  other->add_child(nested);
  EXPECT_FALSE(nested->is_built());
  EXPECT_EQ(nested->child_count(), 0);
  delete other;
}

TEST_F(StudioShell, OpensTheDefaultWorldThroughTheHub) {
  zvtest::ConsoleCapture console;
  EditorUIBuilder* studio = open();
  ASSERT_NE(studio, nullptr);
  ASSERT_TRUE(studio->is_built());
  EXPECT_TRUE(console.has("✅ Connector found and saved!"));
  ASSERT_NE(studio->connector_ref, nullptr);
  // Asking again must return the connector already found and not make or search out a second one.
  EXPECT_EQ(studio->_ensure_connector(), studio->connector_ref.data());
  ASSERT_NE(studio->_get_game_main(), nullptr);
  EXPECT_EQ(studio->connector_ref->get_blocks().size(), 41);

  // The frame, the store, the undo manager and the crash guard.
  ASSERT_NE(studio->layout, nullptr);
  EXPECT_EQ(window->centralWidget(), studio->layout->frame.data());
  EXPECT_EQ(studio->project_manager->parent_node(), studio);
  EXPECT_EQ(studio->connector_ref->project_manager, studio->project_manager);
  ASSERT_NE(studio->undo_manager, nullptr);
  // The first manager, made only for the crash guard, was replaced.
  zvtest::pump_frames(1);
  int managers = 0;
  for (engine::Node* c : studio->children()) managers += qobject_cast<EditorUndoManager*>(c) ? 1 : 0;
  EXPECT_EQ(managers, 1);
  EXPECT_NE(studio->_crash_guard, nullptr);

  // The explorer side and the delegates every command goes through (the root
  // rig of the windowless tests makes them by the same calls).
  ASSERT_NE(dynamic_cast<SceneExplorer*>(studio->my_explorer.get()), nullptr);
  EXPECT_EQ(studio->connector_ref->explorer(), studio->my_explorer.get());
  EXPECT_NE(dynamic_cast<PropertiesPanel*>(studio->properties_panel.get()), nullptr);
  EXPECT_NE(studio->script_editor.get(), nullptr);
  EXPECT_NE(studio->tabs_and_windows.get(), nullptr);
  EXPECT_NE(studio->clipboard_ops.get(), nullptr);
  EXPECT_NE(studio->hotkeys.get(), nullptr);
  EXPECT_NE(studio->transform_bar.get(), nullptr);
  EXPECT_NE(studio->viewport_interaction.get(), nullptr);
  EXPECT_NE(qobject_cast<StudioUI*>(studio->studio_ui.data()), nullptr);
  EXPECT_NE(qobject_cast<TeamCreate*>(studio->team_create.data()), nullptr);

  // The 3D view: a world of its own in the viewport panel, the camera in it.
  ASSERT_NE(studio->viewport_container, nullptr);
  EXPECT_EQ(studio->viewport_container->parentWidget(), studio->layout->viewport_panel_ref.data());
  EXPECT_EQ(studio->viewport_container->size(), QSize(856, 480));
  EXPECT_EQ(studio->viewport_container->focusPolicy(), Qt::NoFocus);
  ASSERT_NE(studio->viewport_ref, nullptr);
  EXPECT_EQ(studio->connector_ref->parent_node(), studio->viewport_ref.data());
  // The world and the connector are one node here, hung under the viewport. Without a world scene,
  // world_instance is a stand-alone floor and the connector is null.
  EXPECT_EQ(studio->world_instance, studio->connector_ref.data());
  engine::Camera3D* camera = studio->camera_ref;
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->parent_node(), studio->viewport_ref.data());
  EXPECT_EQ(camera->position(), engine::vec3(0.0f, 5.0f, 8.0f));
  EXPECT_NEAR(camera->rotation().x, -0.3f, 1e-5f);
  EXPECT_TRUE(camera->is_current());
  // The connector, the game and the viewport must all share this one camera, or picking and
  // drawing would not agree on the view.
  EXPECT_EQ(studio->connector_ref->_camera, camera);
  EXPECT_EQ(studio->_get_game_main()->camera(), camera);
  EXPECT_NE(studio->viewport_ref->render_scene(), nullptr);

  // The first search of the process announces itself, later ones do not.
  studio->_find_connector();
  // At most one, not exactly one: if an earlier test in the same process already searched, the
  // message does not appear here at all.
  EXPECT_LE(console.count("🔍 Searching for Connector..."), 1);
}

TEST_F(StudioShell, WithoutAWorldSceneALitFloorAndNoProject) {
  // The file is valid and is passed as an argument, so the empty project path below comes from the
  // missing world scene and not from a bad file.
  const QString project = copy_default_world("unopened.zvproj");
  zvtest::ConsoleCapture console;
  EditorUIBuilder* studio = open(false, {project});
  ASSERT_TRUE(studio && studio->is_built());
  EXPECT_FALSE(console.has("✅ Connector found and saved!"));
  EXPECT_EQ(studio->connector_ref, nullptr);
  EXPECT_EQ(studio->_get_game_main(), nullptr);
  EXPECT_EQ(studio->project_manager->get_project_path(), "");

  engine::Node* world = studio->world_instance;
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->parent_node(), studio->viewport_ref.data());
  auto* env = world->find_child_of_type<engine::WorldEnvironment>();
  ASSERT_TRUE(env && env->environment());
  auto* sun = world->find_child_of_type<engine::DirectionalLight>();
  ASSERT_NE(sun, nullptr);
  EXPECT_NEAR(sun->rotation().x, -45.0f, 1e-4f);
  EXPECT_NEAR(sun->rotation().y, 45.0f, 1e-4f);
  auto* ground = world->find_child_of_type<engine::MeshNode>();
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(ground->position(), engine::vec3(0.0f, -0.25f, 0.0f));
  EXPECT_EQ(ground->children().size(), 0u);  // drawn only, no collider
  // Editing is off: closing asks nothing and holds nothing.
  zvtest::pump_frames(3);
  EXPECT_FALSE(studio->unsaved.has_changes());
  // False means that closing is not held back by a question.
  EXPECT_FALSE(studio->project_controller()->hold_close());
}

// All four files exist and hold the same world, so only the ending and the position of an argument
// decide. In the first row the option is skipped, first.json opens and second.zvproj is ignored;
// the upper-case ending opens nothing, as the match heeds case.
TEST_F(StudioShell, OnlyTheFirstProjectArgumentWithAKnownEndingOpens) {
  EditorUIBuilder* studio = open();
  ASSERT_TRUE(studio && studio->is_built());
  const QString json = copy_default_world("first.json");
  const QString zvproj = copy_default_world("second.zvproj");
  const QString upper = copy_default_world("upper.ZVPROJ");
  const QString plain = copy_default_world("old.project");
  struct Case {
    QStringList args;
    QString opened;
  };
  const Case cases[] = {
      {{"--screenshot=a.png", json, zvproj}, json},
      {{zvproj, json}, zvproj},
      {{upper}, ""},
      {{plain}, plain},
  };
  for (const Case& c : cases) {
    // The path is emptied before each row. Otherwise the row that expects nothing to open would
    // read the path left by the row before it.
    studio->project_manager->current_project_path.clear();
    engine::Os::set_command_line(c.args);
    studio->_load_project_from_args();
    EXPECT_EQ(studio->project_manager->get_project_path(), c.opened) << c.args.join(' ').toStdString();
  }
}

TEST_F(StudioShell, AProjectArgumentThatDoesNotOpenIsToldInTheWindowOverTheDefaultWorld) {
  const QString broken = zvtest::temp_home() + "/broken.zvproj";
  // The file exists but is not valid JSON, which separates "could not be read" from "does not
  // exist" in the two messages.
  ASSERT_TRUE(engine::write_file_atomic(broken, "{not json"));
  struct Case {
    QString path, says;
  };
  const Case cases[] = {{zvtest::temp_home() + "/gone.zvproj", "\"gone.zvproj\" does not exist"},
                        {broken, "\"broken.zvproj\" could not be read"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    // Each case opens a Studio anew with the bad path as its argument, since the message belongs
    // to start-up.
    EditorUIBuilder* studio = open(true, {c.path});
    ASSERT_TRUE(studio && studio->is_built());
    zvtest::pump_frames(3);
    ASSERT_NE(studio->toast(), nullptr);
    EXPECT_TRUE(studio->toast()->text().contains(c.says)) << studio->toast()->text().toStdString();
    EXPECT_TRUE(studio->toast()->text().contains("The default world is open instead."));
    // The path stays empty, so the file that failed is not taken for the open project, and the 41
    // blocks show that the default world is complete.
    EXPECT_EQ(studio->project_manager->get_project_path(), "");
    EXPECT_EQ(studio->_get_game_main()->block_count(), 41);
    EXPECT_FALSE(studio->unsaved.has_changes());
  }
}

// The toast over a plain main window: its place, its one message and its
// fade run on frames and need no Studio.
TEST_F(StudioShell, ToastShowsOneMessageAtATimeAndFades) {
  auto* toast = new StudioToast(window.get());
  zvtest::tree().root()->add_child(toast);
  toast->show_message("a");
  // One second at 60 frames a second. The second message has to restart the clock: counted from
  // the first one, the check after 165 more frames would fall at 3.75 s, when the toast is already
  // gone.
  zvtest::pump_frames(60);
  toast->show_message("b", false);
  EXPECT_EQ(window->findChildren<QWidget*>("StudioToast").size(), 1);
  const QRect r = toast->panel()->geometry();
  EXPECT_EQ(r.width(), 560);
  // Centred in a window 1152 wide: (1152 - 560) / 2 = 296.
  EXPECT_EQ(r.x(), (1152 - 560) / 2);
  EXPECT_EQ(window->height() - r.top(), 104);
  // QRect's bottom() is top + height - 1, hence the + 1. With 104 from the top edge and 36 from
  // the lower edge to the window's bottom, the panel is 68 high.
  EXPECT_EQ(window->height() - (r.bottom() + 1), 36);
  // Clicks have to pass through to whatever lies under the notice.
  EXPECT_TRUE(toast->panel()->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(toast->text(), "b");
  EXPECT_EQ(toast->text_color(), StudioToast::ERROR_COLOR);

  zvtest::pump_frames(165);  // 2.75 s: still whole
  EXPECT_TRUE(toast->is_showing());
  EXPECT_DOUBLE_EQ(toast->opacity(), 1.0);
  zvtest::pump_frames(15);  // 3.0 s: fading
  EXPECT_TRUE(toast->is_showing());
  EXPECT_GT(toast->opacity(), 0.0);
  EXPECT_LT(toast->opacity(), 1.0);
  zvtest::pump_frames(20);  // 3.33 s: gone
  EXPECT_FALSE(toast->is_showing());
  // A toast that has faded out can be used again, and leaving out the second argument gives the OK
  // colour.
  toast->show_message("c");
  EXPECT_TRUE(toast->is_showing());
  EXPECT_EQ(toast->text_color(), StudioToast::OK_COLOR);
  // The test hung the toast under the tree's shared root, so it takes it away again before the
  // next test.
  delete toast;
}

// The root makes its toast once, over the main window, and every notice
// reuses it; a root that is not the running scene is enough for that.
TEST_F(StudioShell, TheStudioShowsEveryNoticeInItsOneToast) {
  auto* studio = new EditorUIBuilder();
  zvtest::tree().root()->add_child(studio);
  ASSERT_FALSE(studio->is_built());
  // The toast is made by the first notice; the second one must come back with the same pointer and
  // only change its text and colour.
  studio->_show_toast("a");
  StudioToast* toast = studio->toast();
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->parent_node(), studio);
  studio->_show_toast("b", false);
  EXPECT_EQ(studio->toast(), toast);
  EXPECT_EQ(window->findChildren<QWidget*>("StudioToast").size(), 1);
  EXPECT_EQ(toast->panel()->geometry().x(), (1152 - 560) / 2);
  EXPECT_EQ(toast->text(), "b");
  EXPECT_EQ(toast->text_color(), StudioToast::ERROR_COLOR);
  // The toast is a child of the root, so it needs no delete of its own.
  delete studio;
}

// Worlds that come from the account window or a co-editing session replace
// the open one: they ask the same question first.
TEST_F(StudioShell, TheAccountWindowAndCoEditingAskBeforeReplacingAChangedWorld) {
  const QString path = copy_default_world("keep.zvproj");
  EditorUIBuilder* studio = open(true, {path});
  ASSERT_TRUE(studio && studio->is_built());
  zvtest::pump_frames(3);
  auto* account = qobject_cast<StudioUI*>(studio->studio_ui.data());
  auto* team = qobject_cast<TeamCreate*>(studio->team_create.data());
  ASSERT_TRUE(account && account->api && team && account->editor.confirm_leave);
  // Looked up by name at each call and not kept, because every question opens a new dialog and the
  // old pointer would dangle.
  auto dialog = [&] { return window->findChild<QMessageBox*>("LeaveGuardDialog"); };
  auto answer = [&](const char* button) {
    ASSERT_NE(dialog(), nullptr);
    dialog()->findChild<QAbstractButton*>(button)->click();
    // Deletions put off with deleteLater are carried out now. A closed dialog still waiting for
    // its deletion would be found by the next lookup and taken for a new question.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };

  // The account window's question: none while nothing changed, then Cancel stays and Save goes on.
  int went = 0;
  // went counts how often the action really ran. With no changes it runs at once, without a
  // dialog, and gives 1; Cancel leaves it at 1, and Save brings it to 2.
  account->editor.confirm_leave("opening a world from the site", [&] { ++went; });
  EXPECT_EQ(went, 1);
  // Adding a cube is the edit that makes the world count as changed.
  studio->_on_add_cube_pressed();
  account->editor.confirm_leave("opening a world from the site", [&] { ++went; });
  answer("CancelButton");
  EXPECT_EQ(went, 1);
  EXPECT_TRUE(studio->unsaved.has_changes());
  account->editor.confirm_leave("opening a world from the site", [&] { ++went; });
  answer("SaveButton");
  EXPECT_EQ(went, 2);
  EXPECT_FALSE(studio->unsaved.has_changes());

  // Joining a session over an edit asks; Cancel leaves Join as it was and looks nothing up.
  account->api->token = QStringLiteral("tok");
  account->api->username = QStringLiteral("ann");
  studio->_on_add_cube_pressed();
  team->join_by_code(QStringLiteral("ABC123"));
  ASSERT_NE(dialog(), nullptr);
  EXPECT_TRUE(dialog()->text().contains("joining a Raru Vivudi session"));
  // After Cancel the join must leave no trace: the button still works, no role is set, no request
  // is under way and the edit is still unsaved.
  answer("CancelButton");
  EXPECT_TRUE(team->_join_btn->isEnabled());
  EXPECT_TRUE(team->_role.isEmpty());
  EXPECT_EQ(account->api->requests_in_flight(), 0);
  EXPECT_TRUE(studio->unsaved.has_changes());
}

TEST_F(StudioShell, TheCrashBackupFollowsEditsAndGoesWithTheSave) {
  const QString path = copy_default_world("backed.zvproj");
  EditorUIBuilder* studio = open(true, {path});
  ASSERT_TRUE(studio && studio->is_built());
  zvtest::pump_frames(3);
  const QString backup = EditorUndoManager::backup_path();
  // A backup left from before is removed, so the file found later can only have been written for
  // this test's edit.
  QFile::remove(backup);
  // A load is no edit: nothing is owed.
  EXPECT_FALSE(studio->undo_manager->backup_pending());

  studio->_on_add_cube_pressed();
  // Both conditions are needed: the file has to exist, and no write may still be owed, or the
  // parse below could read an outdated state. The wait ends early once both hold.
  ASSERT_TRUE(zvtest::wait_until([&] { return QFile::exists(backup) && !studio->undo_manager->backup_pending(); }, 4000));
  const QVariantMap doc = engine::Json::parse(bytes_of(backup)).value.toMap();
  // 41 blocks in the default world plus the added cube make 42.
  EXPECT_EQ(doc.value("blocks").toList().size(), 42);  // the world after the edit
  EXPECT_EQ(doc.value("project_path").toString(), path);

  studio->save_project_from_menu();
  // Once the edit is in the project file the backup must go, or the next start would find a backup
  // for work that was saved.
  EXPECT_FALSE(QFile::exists(backup));
  EXPECT_FALSE(studio->unsaved.has_changes());
}

TEST_F(StudioShell, FacadesWithoutDelegatesGiveTheirDefaults) {
  // This root is neither in the tree nor built, so each call below meets an empty delegate slot
  // and has to return a usable default instead of reaching through it.
  EditorUIBuilder bare;
  EXPECT_TRUE(bare._load_icon("cube").isNull());
  // The button comes back without an owner, so the test holds it in a unique_ptr.
  std::unique_ptr<QAbstractButton> tool(bare._create_tool_button("Move", "move", true));
  EXPECT_EQ(tool->text(), "Move");
  EXPECT_TRUE(tool->isCheckable());
  std::unique_ptr<QAbstractButton> menu(bare._make_menu_button("File"));
  EXPECT_EQ(menu->text(), "File");
  EXPECT_FALSE(bare._is_tool_active());
  EXPECT_EQ(bare._get_snap_text(), "50");
  // Without the delegate the text is not parsed: "12" still gives the default of 50.
  EXPECT_EQ(bare._parse_snap_value("12"), 50.0);
  EXPECT_EQ(bare._get_rot_snap_deg(), 15.0);
  EXPECT_EQ(bare._paste_target(), engine::vec3(0.0f));
  EXPECT_EQ(bare._selection_ids("b7"), QStringList{"b7"});
  EXPECT_EQ(bare._duplicate_offset({"b7"}), engine::vec3(1.0f, 0.0f, 1.0f));
  EXPECT_FALSE(bare._has_block_in_clipboard());
  EXPECT_EQ(bare._selected_entity_id(), "");
  EXPECT_EQ(bare._viewport_mouse_pos(QPointF(3, 4)), QPointF(3, 4));
  EXPECT_EQ(bare._find_block_in_parent_chain(&bare), nullptr);
  EXPECT_TRUE(bare._viewport_ray_hit(QPointF(1, 1)).isEmpty());
  EXPECT_TRUE(bare._current_world_snapshot().isEmpty());
  EXPECT_EQ(bare._project_blocks_for_guard(), 0);
  EXPECT_EQ(bare._active_tab(), "view");
  EXPECT_EQ(bare._get_game_main(), nullptr);

  // A delegate once set is reached; once gone, the facade is inert again.
  auto* interaction = new FakeInteraction();
  // The fake answers true where the bare root answers false, so the two checks show when the
  // delegate is reached. It is deleted while still set, and the slot must notice that by itself.
  bare.viewport_interaction.set(interaction);
  EXPECT_TRUE(bare._is_over_viewport());
  delete interaction;
  EXPECT_FALSE(bare._is_over_viewport());
}

// A bare root is enough: the focus loss comes from the window's input filter.
TEST_F(StudioShell, LosingTheWindowFocusEndsMarqueeAndDragAndForgetsHeldKeys) {
  // A QObject as well as a delegate, like the other fake; it overrides only clear_held, the one
  // call this test expects of the hotkeys.
  struct Keys : QObject, HotkeysDelegate {
    int cleared = 0;
    void clear_held() override { ++cleared; }
  };
  EditorUIBuilder bare;
  engine::InputFilter filter(&zvtest::tree());
  // The root learns of the focus loss through this filter, so it is connected before the filter is
  // installed and the event is sent.
  bare.set_input_filter(&filter);
  FakeInteraction interaction;
  Keys keys;
  bare.viewport_interaction.set(&interaction);
  bare.hotkeys.set(&keys);
  filter.install();
  QEvent deactivate(QEvent::WindowDeactivate);
  // sendEvent delivers before it returns, so the counters can be read right away without pumping
  // frames.
  QApplication::sendEvent(window.get(), &deactivate);
  EXPECT_EQ(interaction.marquees_cancelled, 1);
  EXPECT_EQ(interaction.drags_ended, 1);
  EXPECT_EQ(keys.cleared, 1);
  // Another window's loss is not the Studio's.
  QWidget other;
  QApplication::sendEvent(&other, &deactivate);
  EXPECT_EQ(interaction.drags_ended, 1);
  // The fakes are declared after the root and so are destroyed before it. Emptying the slots first
  // keeps the root from holding delegates that are already gone.
  bare.hotkeys.reset();
  bare.viewport_interaction.reset();
}
