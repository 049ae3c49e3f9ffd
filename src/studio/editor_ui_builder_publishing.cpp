// Publishing support and the account menus: the live world as one project
// document, the cover picture of the 3D view, the Studio window's menu items.
// Co-editing is not built, so nobody is a guest.

#include "studio/editor_ui_builder.h"

#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "engine/render/viewport3d.h"
#include "studio/online/studio_ui.h"
#include "studio/viewport/connector.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <algorithm>

namespace {
constexpr int COVER_MAX_SIDE = 1000;
}  // namespace

QVariantMap EditorUIBuilder::collect_project_data() {
  QVariantMap meta;
  QString name;
  QString path;
  if (project_manager) {
    name = project_manager->current_project_data.value(QStringLiteral("meta")).toMap().value(QStringLiteral("name")).toString();
    path = project_manager->get_project_path();
  }
  if (name.isEmpty()) name = QStringLiteral("My Game");
  if (name == QLatin1String("My Game") && !path.isEmpty()) name = QFileInfo(path).completeBaseName();
  const QString now = engine::Clock::local_datetime_string();
  meta.insert(QStringLiteral("name"), name);
  meta.insert(QStringLiteral("format"), ProjectManager::FORMAT_VERSION);
  meta.insert(QStringLiteral("created"), now);
  meta.insert(QStringLiteral("modified"), now);

  Connector* hub = _ensure_connector();
  QVariantMap sky = hub ? hub->collect_sky_data() : QVariantMap();
  if (sky.isEmpty()) sky = ProjectManager::DEFAULT_SKY();
  QVariantMap lighting = ProjectManager::DEFAULT_LIGHTING();
  if (hub) lighting.insert(QStringLiteral("time"), std::clamp(hub->get_time_of_day(), 0.0, 24.0));

  GameMain* gm = _get_game_main();
  QVariantList blocks = gm ? gm->get_all_blocks_data() : QVariantList();
  if (blocks.isEmpty() && hub) blocks = hub->collect_blocks_from_scene();
  QVariantList scripts;
  if (gm) {
    for (const QVariantMap& s : gm->get_scripts()) scripts << s;
  }
  return {{QStringLiteral("meta"), meta},
          {QStringLiteral("sky"), sky},
          {QStringLiteral("lighting"), lighting},
          {QStringLiteral("blocks"), blocks},
          {QStringLiteral("entities"), gm ? gm->get_entities() : QVariantList()},
          {QStringLiteral("scripts"), scripts}};
}

engine::Task<> EditorUIBuilder::capture_studio_cover(QString path) {
  co_await tree()->next_frame(this);
  auto* view = qobject_cast<engine::Viewport3D*>(viewport_container.data());
  if (!view) co_return;
  QImage image = view->grab_image();
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) co_return;
  const int longer = std::max(image.width(), image.height());
  if (longer > COVER_MAX_SIDE) {
    const double k = double(COVER_MAX_SIDE) / longer;
    const QSize size(std::max(1, int(image.width() * k)), std::max(1, int(image.height() * k)));
    image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  QDir().mkpath(QFileInfo(path).absolutePath());
  image.save(path, "PNG");
}

bool EditorUIBuilder::is_team_guest() { return false; }

void EditorUIBuilder::set_team_view_only(bool) {}

void EditorUIBuilder::_on_cosmetics_menu_about_to_popup(QMenu*) {}

void EditorUIBuilder::_on_cosmetics_menu_pressed(int) {}

void EditorUIBuilder::_on_studio_menu_pressed(int id) {
  auto* window = qobject_cast<StudioUI*>(studio_ui.data());
  if (!window || id < 0 || id > 2) return;
  QPointer<StudioUI> target = window;
  QPointer<EditorUIBuilder> self = this;
  tree()->call_deferred([target, self, id] {
    if (!target) return;
    target->open();
    if (id == 1) {
      if (self && self->is_team_guest()) {
        target->_set_games_status(QStringLiteral("Only the owner can publish this Raru Vivudi world."), true);
      } else {
        target->_open_publish();
      }
    } else if (id == 2) {
      target->_open_new_game();
    }
  }, this);
}

void EditorUIBuilder::_on_team_menu_pressed(int) {}
