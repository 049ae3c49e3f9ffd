/*
 * Puts together a studio window: the frame, a row of menus, a 3D view and a world inside it.
 * enter_tree starts _build once; it adds a Layout, waits a frame for the panels to exist, then
 * fills the menu row and the viewport. _create_3d_viewport must set viewport_ref and camera_ref
 * before _load_world uses them. If the world scene cannot be instantiated, a plain default world
 * takes its place.
 */
#include "studio/main_ui.h"

#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/geometry/primitives.h"
#include "engine/render/viewport3d.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/world3d.h"
#include "engine/scene/world_environment.h"
#include "engine/ui/windows.h"
#include "studio/actions.h"
#include "studio/editor_menu.h"
#include "studio/editor_ui_builder.h"
#include "studio/layout.h"
#include "studio/menu_bar_button.h"
#include "studio/studio_subview.h"
#include "studio/viewport/connector.h"
#include "world/atmosphere.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLayoutItem>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using engine::print;

namespace {
// Items take their position as id, separators counted.
MenuBarButton* menu_button(const QString& label, const QStringList& items) {
  auto* button = new MenuBarButton(label);
  // Keeps a click on the button from taking the keyboard focus away from the widget that has it.
  button->setFocusPolicy(Qt::NoFocus);
  QMenu* popup = button->get_popup();
  for (int i = 0; i < items.size(); ++i) {
    // An empty entry becomes a separator but still uses up its index: in the File menu New Project
    // is 0, Open Project 1 and Exit 3. Inserting an entry shifts the ids the command handlers
    // receive.
    if (items[i].isEmpty()) {
      popup->addSeparator();
      continue;
    }
    popup->addAction(EditorMenu::literal(items[i]))->setData(i);
  }
  return button;
}
}  // namespace

MainUI::MainUI(QWidget* host) : engine::Node(QStringLiteral("MainUI")), _host(host) {}

MainUI::~MainUI() = default;

void MainUI::enter_tree() {
  // A node can enter the tree again after leaving it; the flag keeps that from building a second
  // frame.
  if (_initialized) return;
  _initialized = true;
  _build();
}

// A coroutine that enter_tree does not wait for, so the menus and the viewport do not exist yet
// when enter_tree returns.
engine::Task<> MainUI::_build() {
  print(QStringLiteral("=== MainUI initializing ==="));
  QWidget* host = _host ? _host.data() : engine::ui::Windows::main_window();
  auto* frame = new Layout(host);
  add_child(frame);
  layout = frame;
  // The frame builds its bars and panels as it enters.
  co_await tree()->next_frame(this);
  _build_menus();
  _create_3d_viewport();
}

void MainUI::_build_menus() {
  QWidget* row = layout ? layout->top_bar_container.data() : nullptr;
  // A frame that had no host built nothing, so its row is null and no menus are made.
  if (!row || !row->layout()) return;
  QLayout* box = row->layout();
  while (QLayoutItem* item = box->takeAt(0)) {
    // takeAt gives up ownership of the layout item, so it is deleted here. The widget goes through
    // deleteLater, since one of its own events may still be running.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  MenuBarButton* file = menu_button(QStringLiteral("File"),
                                    {QStringLiteral("New Project"), QStringLiteral("Open Project"), QString(),
                                     QStringLiteral("Exit")});
  MenuBarButton* edit = menu_button(QStringLiteral("Edit"), {QStringLiteral("Undo"), QStringLiteral("Redo"), QString(),
                                                             QStringLiteral("Edit Place")});
  MenuBarButton* test = menu_button(QStringLiteral("Test/Debug"), {QStringLiteral("Play Game"), QStringLiteral("Output")});
  auto* move = new QPushButton(QStringLiteral("Move"));
  move->setFocusPolicy(Qt::NoFocus);
  for (QWidget* w : {static_cast<QWidget*>(file), static_cast<QWidget*>(edit), static_cast<QWidget*>(test),
                     static_cast<QWidget*>(move)})
    box->addWidget(w);
  set_meta(QStringLiteral("file_btn"), QVariant::fromValue<QObject*>(file));
  set_meta(QStringLiteral("edit_btn"), QVariant::fromValue<QObject*>(edit));
  set_meta(QStringLiteral("test_btn"), QVariant::fromValue<QObject*>(test));
  set_meta(QStringLiteral("move_btn"), QVariant::fromValue<QObject*>(move));

  // No project store and no owner: the commands can only write their trace lines.
  auto* commands = new Actions(this);
  commands->init(this);
  actions = commands;
  EditorMenu::connect_id_pressed(file->get_popup(), commands, [commands](int id) { commands->on_file_menu_pressed(id); });
  EditorMenu::connect_id_pressed(edit->get_popup(), commands, [commands](int id) { commands->on_edit_menu_pressed(id); });
  EditorMenu::connect_id_pressed(test->get_popup(), commands, [commands](int id) { commands->on_test_menu_pressed(id); });
  connect(move, &QPushButton::clicked, commands, &Actions::on_move_pressed);
}

void MainUI::_create_3d_viewport() {
  QWidget* panel = layout ? layout->viewport_panel_ref.data() : nullptr;
  if (!panel) {
    print(QStringLiteral("ERROR: viewport_panel is null!"));
    return;
  }
  // A viewport already in the panel ends the call here, which also keeps the world from being
  // loaded again.
  if (panel->findChild<engine::Viewport3D*>(QString(), Qt::FindDirectChildrenOnly)) {
    print(QStringLiteral("Viewport already exists, skipping"));
    return;
  }
  const StudioSubview view = StudioSubview::make(panel, this);
  viewport_ref = view.world;
  camera_ref = view.camera;
  view.show();
  print(QStringLiteral("=== 3D Viewport created ==="));
  _load_world();
}

void MainUI::_load_world() {
  // Looks for a Connector directly below the viewport, so it recognises a loaded world whose root
  // is one.
  for (engine::Node* c : viewport_ref->children()) {
    if (qobject_cast<Connector*>(c)) {
      print(QStringLiteral("World already loaded, skipping"));
      return;
    }
  }
  engine::Node* scene = tree()->instantiate_scene(QString::fromLatin1(EditorUIBuilder::WORLD_SCENE));
  if (!scene) {
    print(QStringLiteral("World scene not found or not loadable: ") +
          QString::fromLatin1(EditorUIBuilder::WORLD_SCENE));
    _create_default_world();
    return;
  }
  viewport_ref->add_child(scene);
  world_instance = scene;
  // A scene whose root is not a Connector is still kept as the world, only without the camera
  // being passed to it.
  if (auto* hub = qobject_cast<Connector*>(scene)) hub->setup_camera(camera_ref);
  print(QStringLiteral("=== World loaded successfully ==="));
}

void MainUI::_create_default_world() {
  auto* world = new engine::Node3D(QStringLiteral("DefaultWorld"));
  auto* env = new engine::WorldEnvironment();
  env->set_environment(Atmosphere::build_environment(Atmosphere::is_night(12.0)));
  world->add_child(env);
  auto* sun = new engine::DirectionalLight(QStringLiteral("Sun"));
  sun->set_rotation(engine::vec3(-45.0f, 45.0f, 0.0f));  // taken as radians
  Atmosphere::configure_sun(sun);
  world->add_child(sun);
  auto* ground = new engine::MeshNode(QStringLiteral("Ground"));
  ground->set_mesh(engine::Primitives::box(engine::vec3(20.0f, 0.5f, 20.0f)));
  // Lowered by half the box's height of 0.5, which puts the top of a centred box at y = 0.
  ground->set_position(engine::vec3(0.0f, -0.25f, 0.0f));
  world->add_child(ground);
  // Added last, so the environment, sun and ground enter the viewport together with their parent.
  viewport_ref->add_child(world);
  world_instance = world;
  print(QStringLiteral("=== Default world created ==="));
}
