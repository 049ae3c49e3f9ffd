/*
 * Builds the Studio's world scene once, when the hub first enters the tree, and fills it with
 * blocks. Entering connects the project signals, finds the store, reads the command line, then
 * makes the ground, lighting, tools, outline drawer and world model in that order. A project that
 * arrives before the model exists is parked in the hub's metadata and loaded at the end of
 * _init_modules. If the world is still empty then, a deferred step tries the store's data or else
 * the JSON file, and after that the default world.
 */
#include "studio/viewport/connector.h"

#include "editor_model/file_interactions.h"
#include "editor_model/project_manager.h"
#include "editor_model/project_signals.h"
#include "engine/core/console.h"
#include "engine/core/json.h"
#include "engine/core/resources.h"
#include "engine/core/scene_tree.h"
#include "engine/core/variant_util.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/static_body.h"
#include "engine/platform/os.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/world_environment.h"
#include "world/atmosphere.h"

#include <QStringList>
#include <functional>
#include <utility>

using engine::print;

namespace {

const QString K_BLOCKS = QStringLiteral("blocks");
const QString K_ENTITIES = QStringLiteral("entities");
const QString K_SKY = QStringLiteral("sky");
const QString K_LIGHTING = QStringLiteral("lighting");
// Sits inside the lighting record, not at the document's top level like the others.
const QString K_TIME = QStringLiteral("time");

// Depth first from the root's children: the first project store.
ProjectManager* search_project_manager(engine::Node* node) {
  for (engine::Node* c : node->children()) {
    if (auto* pm = qobject_cast<ProjectManager*>(c)) return pm;
    if (ProjectManager* found = search_project_manager(c)) return found;
  }
  return nullptr;
}

}  // namespace

Connector::Connector() : engine::Node3D(QString::fromLatin1(NODE_NAME)) {
  Edits::Undo own_undo;
  // The flag remembers whether _push_undo really opened a step, so close commits nothing after a
  // refused open; the exchange clears it, so a second close does nothing.
  own_undo.open = [this](const QString& label) { _own_step_open = _push_undo(label); };
  own_undo.close = [this] {
    if (std::exchange(_own_step_open, false)) _commit_undo();
  };
  _own_edits = std::make_unique<Edits>([this] { return game_main.data(); }, std::move(own_undo));
  connect(_own_edits.get(), &Edits::select_requested, this, &Connector::_on_select_requested);
  connect(_own_edits.get(), &Edits::changed, this, &Connector::_on_edit);
  set_process(true);
  set_process_input(true);
}

Connector::~Connector() {
  // A tool freed mid-drag closes its step, which reads the whole world:
  // every tool goes while the hub and its blocks still stand.
  std::vector<GizmoTool*> tools;
  // Gathered first and deleted afterwards, so that no delete happens while children() is being
  // walked.
  for (engine::Node* child : children()) {
    if (auto* tool = qobject_cast<GizmoTool*>(child)) tools.push_back(tool);
  }
  for (GizmoTool* tool : tools) delete tool;
}

const Connector::BlockList& Connector::get_blocks() const {
  static const BlockList none;
  return game_main ? game_main->blocks : none;
}

void Connector::set_blocks(const BlockList&) {}

// Works before or after _init_modules: modules already made get the camera here, later ones
// receive _camera in their init call.
void Connector::setup_camera(engine::Camera3D* camera) {
  _camera = camera;
  for (GizmoTool* tool : {move_tool.data(), resize_tool.data(), rotate_tool.data()}) {
    if (tool) tool->camera = camera;
  }
  if (selection) selection->camera = camera;
  if (game_main) game_main->set_camera(camera);
  print(QStringLiteral("Camera set up"));
}

// The view is a plain pointer, valid only while its owner lives; the QPointer to the owner is what
// explorer() checks before handing the view out.
void Connector::_set_explorer(QObject* owner, ExplorerView* view) {
  _explorer_owner = owner;
  _explorer = view;
  if (view && owner && !get_blocks().isEmpty()) view->update_blocks(get_blocks());
}

void Connector::input(engine::InputEvent& event) {
  if (!_camera) return;
  // The tools see every event themselves as well; a second delivery of a
  // press grabs the same handle and of a release finds no drag.
  for (GizmoTool* tool : {resize_tool.data(), move_tool.data(), rotate_tool.data()}) {
    if (tool && tool->is_active()) {
      tool->handle_input(event);
      return;
    }
  }
}

void Connector::enter_tree() {
  engine::Node3D::enter_tree();
  // Entering the tree again must not add a second file node or repeat the project load; only the
  // base class part runs each time.
  if (_entered_once) return;
  _entered_once = true;
  print(QStringLiteral("=== World scene initialized ==="));
  // Connected now, before the world model exists, so that this handler runs
  // before the model's own for every project load.
  if (ProjectSignals* signals = ProjectSignals::get_instance()) {
    connect(signals, &ProjectSignals::project_loaded, this, &Connector::_on_project_loaded, Qt::UniqueConnection);
    connect(signals, &ProjectSignals::project_saved, this, &Connector::_on_project_saved, Qt::UniqueConnection);
  }
  // May call _on_project_loaded at once. Neither the model nor file_io exists yet, so the data is
  // parked, and _init_modules repeats the call with both in place.
  _find_project_manager();
  _read_command_line();

  auto* io = new FileInteractions();
  add_child_at(io, 0);
  io->init(json_path, highlight_path);
  file_io = io;

  _create_ground();
  _create_sun_and_environment();
  _init_modules();
  // Whatever was parked is loaded by this point, so only a world still without blocks queues the
  // fallback.
  if (get_blocks().isEmpty()) tree()->call_deferred([this] { _deferred_load_blocks(); }, this);
}

void Connector::_find_project_manager() {
  project_manager = search_project_manager(tree()->root());
  if (!project_manager) {
    print(QStringLiteral("ProjectManager not found!"));
    return;
  }
  connect(project_manager, &ProjectManager::project_loaded, this, &Connector::_on_project_loaded, Qt::UniqueConnection);
  connect(project_manager, &ProjectManager::project_saved, this, &Connector::_on_project_saved, Qt::UniqueConnection);
  // A project loaded before the connections above were made sent its signal too early for the hub,
  // so its data is applied directly.
  if (!project_manager->current_project_data.isEmpty()) {
    print(QStringLiteral("Project data already loaded, applying now..."));
    _on_project_loaded(project_manager->current_project_data);
  }
}

void Connector::_read_command_line() {
  // Each match overwrites the one before: with a.json and then b.zproj the hub keeps b.zproj.
  // Without a match both paths stay as they are.
  for (const QString& arg : engine::Os::all_args()) {
    if (arg.endsWith(QLatin1String(".json")) || arg.endsWith(QLatin1String(".zvproj")) ||
        arg.endsWith(QLatin1String(".zproj"))) {
      json_path = arg;
      highlight_path = FileInteractions::project_highlight_path(arg);
    }
  }
}

void Connector::_create_ground() {
  const QString name = QString::fromLatin1(GROUND_NODE);
  if (auto* existing = qobject_cast<engine::StaticBody*>(find_child(name, false))) {
    _ground = existing;
    return;
  }
  // A node of another type that already has the name prevents creation, and ground() then stays
  // null.
  if (find_child(name, false)) return;
  // Invisible: only spawn rays and picks meet it.
  auto* ground = new engine::StaticBody(name);
  // Taking 0.5 as the box's full height, a centre at -0.25 puts its top face at y = 0.
  ground->set_position(engine::vec3(0.0f, -0.25f, 0.0f));
  ground->set_collision_layer(WORLD_LAYER);
  ground->add_child(new engine::CollisionShape(engine::Shape::box(engine::vec3(20.0f, 0.5f, 20.0f))));
  add_child(ground);
  _ground = ground;
}

engine::DirectionalLight* Connector::sun() const {
  return qobject_cast<engine::DirectionalLight*>(find_child(QString::fromLatin1(SUN_NODE), false));
}

void Connector::_create_sun_and_environment() {
  if (!find_child(QString::fromLatin1(SUN_NODE), false)) {
    auto* light = new engine::DirectionalLight(QString::fromLatin1(SUN_NODE));
    Atmosphere::configure_sun(light);
    add_child(light);
  }
  for (engine::Node* c : children()) {
    if (auto* env = qobject_cast<engine::WorldEnvironment*>(c)) {
      _environment = env;
      break;
    }
  }
  if (!_environment) {
    auto* env = new engine::WorldEnvironment(QString::fromLatin1(ENVIRONMENT_NODE));
    add_child(env);
    _environment = env;
  }
  _environment->set_environment(Atmosphere::build_environment(Atmosphere::is_night(time_of_day)));
  // The first placement rebuilds the environment for the hour's blend; a
  // project's own sky comes only with a project load.
  _apply_time_of_day_to_sun();
  _apply_time_of_day_to_sun();
}

void Connector::_init_modules() {
  // game_main is set further down, so a second call makes nothing twice.
  if (game_main) return;
  if (!project_manager && is_inside_tree()) {
    project_manager = search_project_manager(tree()->root());
    if (project_manager) print(QStringLiteral("✅ Connector: ProjectManager re-found in _init_modules"));
  }
  // Each slot is paired with its factory. A factory that returns null leaves the slot empty, which
  // is why code using the tools tests them first.
  for (auto [slot, make] : {std::pair{&move_tool, &Connector::_make_move_tool},
                            std::pair{&resize_tool, &Connector::_make_resize_tool},
                            std::pair{&rotate_tool, &Connector::_make_rotate_tool}}) {
    if (GizmoTool* tool = (this->*make)()) {
      add_child(tool);
      tool->init(_make_tool_host(), _camera);
      *slot = tool;
    }
  }
  if (OutlineDrawer* outliner = _make_selection()) {
    add_child(outliner);
    outliner->init(this, _camera, highlight_path, file_io);
    selection = outliner;
  }
  auto* model = new GameMain();
  add_child(model);
  model->init(this, _camera, project_manager, file_io);
  game_main = model;
  // A hub without a shared door still hears what changes below its own.
  _own_edits->watch(model);

  if (has_meta(QString::fromLatin1(PENDING_PROJECT_DATA))) {
    print(QStringLiteral("Loading pending project data..."));
    // The model is set by now, so the call below loads the data instead of parking it again; the
    // entry is removed first and cannot be loaded twice.
    const QVariantMap pending = get_meta(QString::fromLatin1(PENDING_PROJECT_DATA)).toMap();
    remove_meta(QString::fromLatin1(PENDING_PROJECT_DATA));
    _on_project_loaded(pending);
  }
}

void Connector::_on_project_loaded(const QVariantMap& data) {
  print(QStringLiteral("=== Project loaded in Connector! ==="));
  print(QStringLiteral("Project keys: ") + QStringList(data.keys()).join(QStringLiteral(", ")));
  if (project_manager && file_io && !project_manager->get_project_path().isEmpty()) {
    const QString path = project_manager->get_project_path();
    file_io->json_path = path;
    highlight_path = FileInteractions::project_highlight_path(path);
    file_io->highlight_path = highlight_path;
  }
  if (!game_main) {
    // The key is fixed, so a second project arriving before the model replaces the first.
    set_meta(QString::fromLatin1(PENDING_PROJECT_DATA), data);
    return;
  }
  game_main->load_blocks_from_data(data);
  game_main->load_scripts_from_data(data);
  // Loading the blocks also sets the entity list, so this runs only when that left it empty.
  if (game_main->get_entities().isEmpty()) game_main->load_entities_from_data(data);

  // The payload is the store's live document: the mark goes into it (and so
  // into the next save), and tells the world model the load is done.
  if (project_manager && project_manager->current_project_data.isSharedWith(data)) {
    project_manager->current_project_data.insert(QString::fromLatin1(LOADED_BY_CONNECTOR), true);
  }
  print(QStringLiteral("Blocks loaded: %1, scripts: %2, entities: %3")
            .arg(get_blocks().size())
            .arg(game_main->get_scripts().size())
            .arg(game_main->get_entities().size()));

  _update_explorer();
  _refresh_tool_handles(edits().selection().primary);
  const QVariant sky = data.value(K_SKY);
  if (engine::is_map(sky) && !_is_default_sky(sky.toMap())) _apply_sky(sky.toMap());
  const QVariant lighting = data.value(K_LIGHTING);
  bool numeric = false;
  const double hour = engine::to_double(lighting.toMap().value(K_TIME), 0.0, &numeric);
  // Shown, not written back: the project's own lighting stays as loaded. A
  // time that is no number leaves the hour alone.
  if (engine::is_map(lighting) && numeric) apply_time_silent(hour);
  if (selection) selection->_update_blocks();
}

void Connector::_on_project_saved(const QVariantMap&) { print(QStringLiteral("Project saved in Connector")); }

void Connector::_deferred_load_blocks() {
  if (!game_main) {
    print(QStringLiteral("ERROR: GameMain is null!"));
    return;
  }
  // A project may have been loaded between the queueing and this call, and its blocks must stand.
  if (!get_blocks().isEmpty()) {
    print(QStringLiteral("Blocks already loaded: %1 - skipping _load_blocks").arg(get_blocks().size()));
    return;
  }
  if (project_manager && !project_manager->current_project_data.isEmpty()) {
    print(QStringLiteral("Loading blocks from ProjectManager"));
    game_main->load_blocks_from_data(project_manager->current_project_data);
  } else {
    print(QStringLiteral("Loading blocks from JSON file"));
    game_main->load_blocks_from_json();
  }
  print(QStringLiteral("Total blocks loaded: %1").arg(get_blocks().size()));
  // The default world is tried only when the load above gave nothing, as with a project that holds
  // entities but no blocks. If that fails too, the explorer has no blocks to show and is left
  // alone.
  if (get_blocks().isEmpty() && !_load_default_world()) return;
  _update_explorer();
}

// Needs game_main, which the caller has checked. True means the document was handed to the model,
// even if its block list is empty.
bool Connector::_load_default_world() {
  const QString& name = default_world_file;
  if (!engine::Resources::exists(name)) {
    print(QStringLiteral("🟫 Default world file not found: ") + name);
    return false;
  }
  const std::optional<QByteArray> bytes = engine::Resources::read(name);
  if (!bytes) return false;
  const QVariant parsed = engine::Json::parse_or_null(*bytes);
  // Broken JSON and a top-level array fail the type test, and a map without blocks is refused, all
  // before the present world is touched.
  if (parsed.typeId() != QMetaType::QVariantMap || !parsed.toMap().contains(K_BLOCKS)) return false;
  const QVariantMap world = parsed.toMap();

  // The loader replaces the entity list with the document's: hand it the
  // project's own entities too, so that filling an empty project with the
  // default blocks does not drop them (scripts are not touched by it).
  QVariantList entities = game_main->get_entities();
  // The project's entities stay in front: 2 of its own and 3 from the default world make a list of
  // 5.
  entities += world.value(K_ENTITIES).toList();
  game_main->load_blocks_from_data({{K_BLOCKS, world.value(K_BLOCKS)}, {K_ENTITIES, entities}});
  print(QStringLiteral("🟫 Default platform loaded: %1 blocks").arg(get_blocks().size()));
  return true;
}
