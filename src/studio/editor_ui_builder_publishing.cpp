// Publishing support and the account menus: the live world as one project
// document, the cover picture of the 3D view, the Studio window's menu items.

#include "studio/editor_ui_builder.h"

#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "engine/render/viewport3d.h"
#include "engine/core/console.h"
#include "engine/platform/os.h"
#include "studio/accessory_publishing.h"
#include "studio/lanczos_scale.h"
#include "studio/online/studio_api.h"
#include "studio/online/studio_ui.h"
#include "studio/team_create_view.h"
#include "shell/network_manager.h"
#include "studio/viewport/connector.h"

#include <QDir>
#include <QFileInfo>
#include <QAction>
#include <QImage>
#include <QMenu>
#include <QUrl>
#include <algorithm>

using engine::print;

namespace {
// Supplies what publishing needs from the live editor: the world as one document, a cover picture
// and the accessory tools, along with the Studio and team menu items. Data is read from the hub
// and world model at the time of the call, with defaults or empty values where one is absent.
// Actions on the Studio window are deferred through the scene tree and guarded by QPointers. This
// limit is the cover's longer side in pixels.
constexpr int COVER_MAX_SIDE = 1000;
}  // namespace

// Gathers the document from the live world rather than from the project file, so edits not yet
// saved are included. It writes nothing back to the project manager.
QVariantMap EditorUIBuilder::collect_project_data() {
  QVariantMap meta;
  QString name = QStringLiteral("My Game");
  QString path;
  if (project_manager) {
    // A name the document has wins, even an empty one.
    const QVariantMap doc_meta = project_manager->current_project_data.value(QStringLiteral("meta")).toMap();
    if (doc_meta.contains(QStringLiteral("name"))) name = doc_meta.value(QStringLiteral("name")).toString();
    path = project_manager->get_project_path();
  }
  // The default name gives way to the file name, also when the document itself says "My Game".
  // completeBaseName drops just the last suffix: Castle.v2.json becomes Castle.v2. An empty name
  // from the document stays empty.
  if (name == QLatin1String("My Game") && !path.isEmpty()) name = QFileInfo(path).completeBaseName();
  // Read once, so created and modified carry the very same time.
  const QString now = engine::Clock::local_datetime_string();
  meta.insert(QStringLiteral("name"), name);
  meta.insert(QStringLiteral("format"), ProjectManager::FORMAT_VERSION);
  meta.insert(QStringLiteral("created"), now);
  meta.insert(QStringLiteral("modified"), now);

  Connector* hub = _ensure_connector();
  QVariantMap sky = hub ? hub->collect_sky_data() : QVariantMap();
  // An empty sky, from a missing hub or a hub with no sky data, is replaced by the default.
  if (sky.isEmpty()) sky = ProjectManager::DEFAULT_SKY();
  QVariantMap lighting = ProjectManager::DEFAULT_LIGHTING();
  // Laid over the default lighting, so the other lighting values stay in place. The hour is held
  // within 0 to 24: 25.5 is written as 24.
  if (hub) lighting.insert(QStringLiteral("time"), std::clamp(hub->get_time_of_day(), 0.0, 24.0));

  GameMain* gm = _get_game_main();
  QVariantList blocks = gm ? gm->get_all_blocks_data() : QVariantList();
  // A world model without blocks, or none at all, falls back on the blocks found in the scene.
  if (blocks.isEmpty() && hub) blocks = hub->collect_blocks_from_scene();
  QVariantList scripts;
  if (gm) {
    for (const QVariantMap& s : gm->get_scripts()) scripts << s;
  }
  // The six keys are present in every case; without a world model, entities and scripts are empty
  // lists.
  return {{QStringLiteral("meta"), meta},
          {QStringLiteral("sky"), sky},
          {QStringLiteral("lighting"), lighting},
          {QStringLiteral("blocks"), blocks},
          {QStringLiteral("entities"), gm ? gm->get_entities() : QVariantList()},
          {QStringLiteral("scripts"), scripts}};
}

// The path is taken by value because the coroutine goes on after the caller has returned, when a
// reference could point to a string already gone. The wait gives the view one more frame before it
// is grabbed.
engine::Task<> EditorUIBuilder::capture_studio_cover(QString path) {
  co_await tree()->next_frame(this);
  auto* view = qobject_cast<engine::Viewport3D*>(viewport_container.data());
  if (!view) co_return;
  QImage image = view->grab_image();
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) co_return;
  const int longer = std::max(image.width(), image.height());
  if (longer > COVER_MAX_SIDE) {
    // Both sides shrink by one factor to keep the proportions: 2000 by 1000 gives 0.5 and so 1000
    // by 500. The floor of 1 matters for very thin pictures: 4000 by 2 would come out as 1000 by
    // 0. Smaller pictures are not enlarged.
    const double k = double(COVER_MAX_SIDE) / longer;
    const QSize size(std::max(1, int(image.width() * k)), std::max(1, int(image.height() * k)));
    image = lanczos_scale(image, size);
  }
  // Saving an image does not create folders, so the target folder is made first.
  QDir().mkpath(QFileInfo(path).absolutePath());
  image.save(path, "PNG");
}

void EditorUIBuilder::set_network(NetworkManager* network) { _network = network; }

NetworkManager* EditorUIBuilder::network() const { return _network.data(); }

// Without a Team Create part the answer is false, so a user working alone counts as no guest.
bool EditorUIBuilder::is_team_guest() {
  auto* team = dynamic_cast<TeamCreateView*>(team_create.data());
  return team && team->is_guest();
}

void EditorUIBuilder::set_team_view_only(bool value) {
  team_view_only = value;
  // The message handler is set once, and before set_on, so a refusal can already be told when
  // view-only mode begins.
  if (!view_only.say) {
    view_only.say = [this](const QString& message) {
      engine::print_warning(message);
      _show_toast(message, false);
    };
  }
  view_only.set_on(value);
  // The viewport keeps its own flag and must be told too; the refuses() tests in the commands go
  // by view_only.
  if (ViewportInteractionDelegate* v = viewport_interaction.get()) v->set_team_view_only(value);
}

// ---------------------------------------------------------------- cosmetics

AccessoryPublishing* EditorUIBuilder::_accessory_publishing() {
  // Made on first use and kept from then on, so every cosmetics command works on the same object.
  if (_accessory) return _accessory;
  // The callbacks share this guarded pointer and answer with null, false or an empty value once
  // the root is gone.
  QPointer<EditorUIBuilder> self(this);
  AccessoryPublishing::World world;
  world.ready = [self] { return self && self->_ensure_connector() && self->_get_game_main(); };
  world.selected_id = [self] {
    Connector* hub = self ? self->_ensure_connector() : nullptr;
    return hub ? hub->get_selected_id() : QString();
  };
  // Fetches the world at each call instead of storing it, so the callbacks follow a change of
  // world.
  auto model = [self]() -> GameMain* { return self ? self->_get_game_main() : nullptr; };
  world.get_entity = [model](const QString& id) {
    GameMain* gm = model();
    return gm ? gm->get_entity(id) : QVariantMap();
  };
  world.is_mannequin_visible = [model] {
    GameMain* gm = model();
    return gm && gm->is_mannequin_visible();
  };
  // Three answers are possible: an empty optional when there is no world, otherwise the value
  // toggle_mannequin returns.
  world.toggle_mannequin = [model]() -> std::optional<bool> {
    GameMain* gm = model();
    if (!gm) return std::nullopt;
    return gm->toggle_mannequin();
  };
  world.set_mannequin_visible = [model](bool on) {
    if (GameMain* gm = model()) gm->set_mannequin_visible(on);
  };
  world.find_entity_for_block = [model](const QString& id) {
    GameMain* gm = model();
    return gm ? gm->find_entity_for_block(id) : QString();
  };
  world.build_accessory_zvmodel = [model](const QString& entity, const QString& category) {
    GameMain* gm = model();
    return gm ? gm->build_accessory_zvmodel(entity, category) : QVariantMap();
  };
  // The api belongs to the concrete StudioUI, so that type is asked for here and null is returned
  // for anything else.
  world.api = [self]() -> StudioApi* {
    auto* window = self ? qobject_cast<StudioUI*>(self->studio_ui.data()) : nullptr;
    return window ? window->api.data() : nullptr;
  };
  world.toast = [self](const QString& text) {
    if (self) self->_show_toast(text);
  };
  world.window = [self]() -> QWidget* { return self ? self->_window.data() : nullptr; };
  // The root is passed as the parent, and _accessory keeps the pointer for later calls.
  _accessory = new AccessoryPublishing(std::move(world), this);
  return _accessory;
}

void EditorUIBuilder::_on_cosmetics_menu_about_to_popup(QMenu* popup) {
  if (!popup) return;
  for (QAction* action : popup->actions()) {
    // The check mark is brought up to date as the popup opens, since the mannequin can be switched
    // outside this menu. An action without data also converts to 0, so isCheckable is needed to
    // leave such entries alone.
    if (action->data().toInt() == 0 && action->isCheckable()) action->setChecked(_accessory_publishing()->mannequin_checked());
  }
}

void EditorUIBuilder::_on_cosmetics_menu_pressed(int id) {
  // Item 0 switches the mannequin and item 1 opens the publish dialog; other ids do nothing.
  if (id == 0) _accessory_publishing()->toggle_mannequin();
  else if (id == 1) show_publish_accessory_dialog();
}

void EditorUIBuilder::show_publish_accessory_dialog() { _accessory_publishing()->show_dialog(); }

void EditorUIBuilder::_on_publish_accessory_confirmed() { _accessory_publishing()->confirm(); }

// ---------------------------------------------------------------- account menus

void EditorUIBuilder::open_studio() {
  print(QStringLiteral("🧑‍💻 Studio: opening the Studio window"));
  // The window opens in a deferred call and may be destroyed before then, so it is held by a
  // QPointer and tested again.
  QPointer<StudioUI> window = qobject_cast<StudioUI*>(studio_ui.data());
  if (!window || !tree()) return;
  tree()->call_deferred([window] {
    if (window) window->open();
  }, this);
}

// Item 0 opens the window, 1 goes to publishing, 2 to a new game and 3 to the web site. All of
// them need the Studio window and a scene tree, or nothing happens beyond the log line.
void EditorUIBuilder::_on_studio_menu_pressed(int id) {
  print(QStringLiteral("🧑‍💻 Studio menu: item %1").arg(id));
  auto* window = qobject_cast<StudioUI*>(studio_ui.data());
  if (!window || !tree()) return;
  if (id == 0) {
    open_studio();
    return;
  }
  if (id == 3) {
    // The address comes from the window's api when there is one, otherwise from the built-in
    // default.
    QString site = window->api ? window->api->site_url : QString::fromLatin1(StudioApi::DEFAULT_SITE);
    // The address is a setting: only a web page may open from it.
    const QUrl url(site.trimmed());
    const QString scheme = url.scheme().toLower();
    // A host is required as well as the scheme: a bare site name without http parses as a path
    // with an empty host and is refused.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
      print(QStringLiteral("🧑‍💻 Studio menu: the site address is no web address, nothing opened: ") + site);
      return;
    }
    engine::Os::open_url(url);
    return;
  }
  // Unknown ids stop here, so the deferred call below has two cases left: 1 and, in its else
  // branch, 2.
  if (id != 1 && id != 2) return;
  QPointer<StudioUI> target = window;
  QPointer<EditorUIBuilder> self = this;
  // Deferred like open_studio, with the id copied and both objects guarded, as either may be gone
  // when the call runs.
  tree()->call_deferred([target, self, id] {
    if (!target) return;
    // The window is opened first, so that the page or status message set next appears in a window
    // the user can see.
    target->open();
    if (id == 1) {
      // Asked when the call runs, not when the item was pressed, so the user's role at that moment
      // decides. A guest sees a message in the games list instead of the publish page.
      if (self && self->is_team_guest()) {
        target->_set_games_status(QStringLiteral("Only the owner can publish this Raru Vivudi world."), true);
      } else {
        target->_open_publish();
      }
    } else {
      target->_open_new_game();
    }
  }, this);
}

// The item id is not used: whatever the item, the team window opens, and log-free silence follows
// when there is none.
void EditorUIBuilder::_on_team_menu_pressed(int) {
  if (auto* team = dynamic_cast<TeamCreateView*>(team_create.data())) team->open();
}
