#include "game/game_root.h"
#include "game/game_script_host.h"
#include "game/game_world_host.h"

#include "engine/core/console.h"
#include "engine/core/perf_timer.h"
#include "engine/render/viewport3d.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/world_environment.h"
#include "game/fps_label.h"
#include "game/hud.h"
#include "shell/settings.h"
#include "shell/ui_scale.h"

#include <algorithm>
#include <cmath>

GameRoot::GameRoot(GameServices services)
    : engine::World3D(QString::fromLatin1(NODE_NAME)), _services(std::move(services)), _pointer(new engine::PointerCapture(this)),
      _script_host(std::make_unique<GameScriptHost>(*this)) {}

GameRoot::~GameRoot() {
  // The scripts hold the host and the nodes; they go first.
  _lua_rt.reset();
  delete _view.data();
}

engine::Node3D* GameRoot::world_root() const { return qobject_cast<engine::Node3D*>(find_child(QString::fromLatin1(WORLD_NODE), false)); }

Hud* GameRoot::hud() const { return qobject_cast<Hud*>(find_child(QString::fromLatin1(Hud::NODE_NAME), false)); }

engine::DirectionalLight* GameRoot::sun() const {
  return qobject_cast<engine::DirectionalLight*>(find_child(QString::fromLatin1(SUN_NODE), false));
}

engine::WorldEnvironment* GameRoot::environment_node() const {
  return qobject_cast<engine::WorldEnvironment*>(find_child(QString::fromLatin1(ENVIRONMENT_NODE), false));
}

engine::Viewport3D* GameRoot::view() const { return _view; }

FpsLabel* GameRoot::fps_label() const { return _fps_label; }

void GameRoot::set_view(engine::Viewport3D* view) {
  _view = view;
  _pointer->set_widget(view);
  if (view) view->set_scene(render_scene());
}

// Start-up, in order. Steps that need the network and the client session's
// hosting or joining plug in between these.
void GameRoot::ready() {
  ClientSession* session = _services.session;
  client_mode = session && session->client_mode;
  if (client_mode) {
    _local_appearance = session->appearance();
    if (_services.transport) _services.transport->set_nick(session->net_nick());
    connect(session, &ClientSession::appearance_changed, this, &GameRoot::refresh_local_appearance, Qt::UniqueConnection);
  }
  _connect_transport();

  _build_environment();
  {
    engine::PerfTimer t(QStringLiteral("GameRoot._load_world:"));
    _load_world();
  }
  // A big world stands a few frames later: the rest waits for it.
  if (_building_world) {
    _start_up_waits = true;
    return;
  }
  _finish_start_up();
}

void GameRoot::_finish_start_up() {
  {
    engine::PerfTimer t(QStringLiteral("GameRoot._build_components:"));
    _build_components();
  }
  // Queued steps run after this frame's processing, in this order.
  tree()->call_deferred([this] { _spawn_local_player(); }, this);
  _setup_hud();
  if (client_mode) _setup_chat();
  if (client_mode) _connect_chat_bubbles();
  if (client_mode) _setup_presence();
  tree()->call_deferred([this] { UIScale::apply(tree()->root(), Settings::get_ui_content_scale()); }, this);
  if (!client_mode) _setup_fps_label();
  if (!Settings::has_accepted_terms()) _show_terms_gate();
  _adopt_running_host();
  // After the spawn: the player exists when the session hosts or joins.
  if (client_mode) tree()->call_deferred([this] { _apply_client_session(); }, this);
  set_process(true);
  set_physics_process(true);
}

void GameRoot::process(double delta) {
  // Rendered-frame duties, in order; the 3D render scale only changes on phones and tablets.
  if (_fps_label) _fps_label->update_frame(delta);
  _rate_seconds += std::max(0.0, delta);
  ++_rate_frames;
  if (_rate_seconds >= 1.0) {
    _frame_rate = int(std::lround(_rate_frames / _rate_seconds));
    _rate_seconds = 0.0;
    _rate_frames = 0;
  }
  if (GameWorldHost* host = GameWorldHost::of(this)) host->update_frame();
  replicate(delta);
  _show_world_sends();
}

void GameRoot::_setup_fps_label() {
  if (!Settings::get_fps_counter() || _fps_label) return;
  QPointer<engine::Viewport3D> view = _view;
  _fps_label = new FpsLabel(view.data(), [view] { return view ? view->adapter_name() : QString(); });
  add_child(_fps_label);
}
