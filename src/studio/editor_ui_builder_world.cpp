// The 3D view, the world scene and the search for its hub.

#include "studio/editor_ui_builder.h"

#include "editor_model/project_manager.h"
#include "engine/core/console.h"
#include "engine/platform/os.h"
#include "engine/render/viewport3d.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/world3d.h"
#include "engine/scene/world_environment.h"
#include "engine/geometry/primitives.h"
#include "engine/input/input_filter.h"
#include "studio/input_router.h"
#include "studio/layout.h"
#include "studio/studio_subview.h"
#include "studio/viewport/camera_controller.h"
#include "studio/edit/edits.h"
#include "studio/viewport/connector.h"
#include "world/atmosphere.h"

#include <QFileInfo>
#include <QVBoxLayout>
#include <QWidget>

using engine::print;

namespace {

// The notice of the first hub search is printed once per process.
bool g_search_announced = false;

// The node itself is tried before its descendants. Below it the search goes by name through the
// whole subtree, and the cast then rejects a node that has the name but another type.
Connector* hub_in(engine::Node* node) {
  if (!node) return nullptr;
  if (auto* hub = qobject_cast<Connector*>(node)) return hub;
  return qobject_cast<Connector*>(node->find_child(QString::fromLatin1(Connector::NODE_NAME), true));
}

}  // namespace

// Builds the view, its camera controller and the world in that order. A missing panel ends it with
// a log line, and a panel that already holds a view directly is left as it is, so a second call
// makes no second view.
void EditorUIBuilder::_create_3d_viewport() {
  QWidget* panel = layout ? layout->viewport_panel_ref.data() : nullptr;
  if (!panel) {
    print(QStringLiteral("ERROR: viewport_panel is null!"));
    return;
  }
  panel->setFocusPolicy(Qt::NoFocus);
  if (panel->findChild<engine::Viewport3D*>(QString(), Qt::FindDirectChildrenOnly)) return;

  // The GL surface is drawn without multisampling at full resolution, and
  // only while it is shown.
  const StudioSubview view = StudioSubview::make(panel, this);
  // These references are set before the world is loaded, because the hub search looks through
  // viewport_ref.
  viewport_container = view.container;
  viewport_ref = view.world;
  camera_ref = view.camera;
  engine::Camera3D* camera = view.camera;

  // The fly camera belongs to the window, not to the world scene.
  auto* controller = new CameraController();
  add_child(controller);
  controller->init(camera);
  controller->viewport_control = view.container;
  // The controller reads the filter's set of held keys through a pointer, not a copy. The filter
  // must stay alive as long as the controller uses it.
  if (_input_filter) controller->held = &_input_filter->held();
  // Asked at the time of a key press, so the camera can leave the keys to a text field that has
  // the focus.
  controller->keys_go_to_text = [this] { return _input_router->keys_go_to_text(); };
  camera_controller.set(controller);

  view.show();
  _load_world(view.world, camera);
}

void EditorUIBuilder::_load_world(engine::World3D* viewport, engine::Camera3D* camera) {
  // A hub directly under the view means that a world is already loaded; loading again would put a
  // second one beside it.
  for (engine::Node* c : viewport->children()) {
    if (qobject_cast<Connector*>(c)) return;
  }
  engine::Node* scene = tree()->instantiate_scene(QString::fromLatin1(WORLD_SCENE));
  // The fallback world has no hub, so the steps that need one, and the project from the command
  // line, are left out.
  if (!scene) {
    _create_default_world(viewport);
    return;
  }
  viewport->add_child(scene);
  world_instance = scene;
  // Applies when the scene's root is the hub itself. A hub deeper in the scene is still found by
  // the search below but does not get the camera here.
  if (auto* hub = qobject_cast<Connector*>(scene)) hub->setup_camera(camera);

  // The hub gets its edits and its day cycle before a project from the arguments is loaded into
  // it.
  _use_hub(_find_connector());
  _load_project_from_args();
}

// A null hub is accepted: it clears the reference and is reported in the log. Edits are attached
// before the day cycle is set up, which in turn needs connector_ref to be set.
void EditorUIBuilder::_use_hub(Connector* hub) {
  connector_ref = hub;
  if (connector_ref) connector_ref->use_edits(edits.get());
  if (connector_ref) {
    print(QStringLiteral("✅ Connector found and saved!"));
    _setup_day_cycle();
  } else {
    print(QStringLiteral("❌ Connector not found!"));
  }
}

void EditorUIBuilder::_create_default_world(engine::World3D* viewport) {
  // Without a hub nothing can be edited: a lit floor in daylight.
  auto* world = new engine::Node3D(QStringLiteral("DefaultWorld"));
  auto* env = new engine::WorldEnvironment();
  // Hour 12 is asked for, so the environment is the daytime one.
  env->set_environment(Atmosphere::build_environment(Atmosphere::is_night(12.0)));
  world->add_child(env);

  auto* sun = new engine::DirectionalLight(QStringLiteral("Sun"));
  Atmosphere::configure_sun(sun);
  sun->set_rotation(engine::vec3(-45.0f, 45.0f, 0.0f));  // taken as radians
  world->add_child(sun);

  auto material = engine::StandardMaterial::create();
  material->set_albedo_color(engine::Color(0.12f, 0.12f, 0.12f));
  auto* ground = new engine::MeshNode(QStringLiteral("Ground"));
  ground->set_mesh(engine::Primitives::box(engine::vec3(20.0f, 0.5f, 20.0f), material));
  // The box is 0.5 high and centred on its position, so its top is at -0.25 + 0.25 = 0 and the
  // floor's surface lies at height zero.
  ground->set_position(engine::vec3(0.0f, -0.25f, 0.0f));
  world->add_child(ground);

  viewport->add_child(world);
  world_instance = world;
}

// Searches from the nearest place outwards: the known world, the view's children, then the whole
// tree. The first hub found wins.
Connector* EditorUIBuilder::_find_connector() {
  if (!g_search_announced) {
    g_search_announced = true;
    print(QStringLiteral("🔍 Searching for Connector..."));
  }
  if (Connector* hub = hub_in(world_instance)) return hub;
  if (viewport_ref) {
    for (engine::Node* c : viewport_ref->children()) {
      if (Connector* hub = hub_in(c)) {
        // The world is remembered along with its hub, so the next search succeeds at its first
        // step.
        world_instance = c;
        return hub;
      }
    }
  }
  // The last resort looks below the root's children by name. It leaves world_instance alone, as
  // the node found may not be a world of this view.
  if (is_inside_tree()) {
    for (engine::Node* c : tree()->root()->children()) {
      if (auto* hub = qobject_cast<Connector*>(c->find_child(QString::fromLatin1(Connector::NODE_NAME), true))) {
        return hub;
      }
    }
  }
  return nullptr;
}

Connector* EditorUIBuilder::_ensure_connector() {
  // A hub queued for deletion still has a valid pointer but must not be used any more, so it is
  // searched for again. A newly found hub gets the edits, but no day cycle is set up here, unlike
  // in _use_hub.
  if (connector_ref && !connector_ref->is_queued_for_deletion()) return connector_ref;
  connector_ref = _find_connector();
  if (connector_ref) connector_ref->use_edits(edits.get());
  return connector_ref;
}

// Null whenever there is no hub, which is why the commands test the result before they edit
// anything.
GameMain* EditorUIBuilder::_get_game_main() {
  Connector* hub = _ensure_connector();
  return hub ? hub->get_game_main() : nullptr;
}

// The view takes the whole list; the log line follows only when there is an explorer to update.
void EditorUIBuilder::update_explorer(const ExplorerView::BlockList& blocks) {
  ExplorerView* explorer = my_explorer.get();
  if (!explorer) return;
  explorer->update_blocks(blocks);
  print(QStringLiteral("Explorer updated with %1 blocks").arg(blocks.size()));
}

void EditorUIBuilder::_load_project_from_args() {
  if (!project_manager) return;
  // The first argument with a project suffix is the only one tried: after it the loop ends,
  // whether loading worked or not. The suffix test is case-sensitive, so "a.json" matches and
  // "a.JSON" does not.
  for (const QString& arg : engine::Os::all_args()) {
    if (arg.endsWith(QLatin1String(".zvproj")) || arg.endsWith(QLatin1String(".zproj")) ||
        arg.endsWith(QLatin1String(".json")) || arg.endsWith(QLatin1String(".project"))) {
      if (!project_manager->load_project(arg)) {
        // The console line alone is easily missed: say it where the person looks.
        const QString name = QFileInfo(arg).fileName();
        // Separates a wrong path from a file that is there but failed to load, so the toast names
        // the right cause.
        const QString why = QFileInfo::exists(arg) ? QStringLiteral("could not be read") : QStringLiteral("does not exist");
        _show_toast(QStringLiteral("The project \"%1\" %2. The default world is open instead.").arg(name, why), false);
      }
      return;
    }
  }
}
