#pragma once

#include "editor_model/game_main.h"
#include "engine/physics/static_body.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/node3d.h"
#include "engine/scene/world_environment.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class FileInteractions;
class ProjectManager;

namespace engine {
class Camera3D;
}  // namespace engine

// The root of the Studio's world scene: the hub between the editor's
// interface and the world model. It owns what lives in the edited world (the
// invisible ground, the sun, the environment, the world model and its
// blocks), loads the project into the world model before the model's own
// handler sees it, and falls back to the shipped default world when the
// start leaves the world empty.
class Connector : public engine::Node3D {
  Q_OBJECT
public:
  using BlockList = QList<GameMain::BlockRef>;

  static constexpr const char* NODE_NAME = "Connector";
  static constexpr const char* PENDING_PROJECT_DATA = "pending_project_data";
  static constexpr const char* LOADED_BY_CONNECTOR = "_loaded_by_connector";
  static constexpr const char* DEFAULT_WORLD_FILE = "default_world.json";
  static constexpr uint32_t WORLD_LAYER = 1;

  Connector();
  ~Connector() override;

  // Project or world file named on the command line, and its highlight file.
  QString json_path;
  QString highlight_path;
  QPointer<engine::Camera3D> _camera;
  QPointer<ProjectManager> project_manager;
  QPointer<FileInteractions> file_io;
  QPointer<GameMain> game_main;
  // Hour of day the sun and sky show.
  double time_of_day = 15.0;
  // The shipped world that fills an empty start (a resource name).
  QString default_world_file = QString::fromLatin1(DEFAULT_WORLD_FILE);

  // --- wiring
  void setup_camera(engine::Camera3D* camera);
  GameMain* get_game_main() const { return game_main.data(); }
  // The live block list: the world model's own list itself, so whatever the
  // model adds or removes is seen here at once (empty without a model).
  const BlockList& get_blocks() const;
  // Called after the world model's list was replaced (an undo restore); the
  // hub keeps no list of its own, so there is nothing to copy.
  void set_blocks(const BlockList& list);

  // --- project loading
  void _on_project_loaded(const QVariantMap& data);
  void _on_project_saved(const QVariantMap& data);
  // Once the world model exists: tools, outline drawer and model (the tools
  // and the outline drawer come with the selection work).
  void _init_modules();
  // End of the first frame: the project or command-line file, else the
  // shipped default world.
  void _deferred_load_blocks();
  void _load_default_world();

  engine::StaticBody* ground() const { return _ground.data(); }
  engine::DirectionalLight* sun() const { return _sun.data(); }
  engine::WorldEnvironment* environment_node() const { return _environment.data(); }

  void enter_tree() override;

private:
  void _find_project_manager();
  void _read_command_line();
  void _create_ground();
  void _create_sun_and_environment();

  QPointer<engine::StaticBody> _ground;
  QPointer<engine::DirectionalLight> _sun;
  QPointer<engine::WorldEnvironment> _environment;
  bool _entered_once = false;
};
