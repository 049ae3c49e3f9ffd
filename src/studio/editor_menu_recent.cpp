// The recent-projects list: the last project files opened or saved, kept in
// a small file of the per-user data folder and offered in the File menu.

#include "engine/core/config_file.h"
#include "engine/core/console.h"
#include "engine/core/paths.h"
#include "studio/editor_menu.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

namespace {
const QString SECTION = QStringLiteral("recent");
const QString KEY = QStringLiteral("projects");
}  // namespace

QString EditorMenu::recent_cfg_path() { return engine::Paths::user_data_file(QString::fromLatin1(RECENT_CFG)); }

void EditorMenu::load_recent_projects() {
  engine::ConfigFile cfg;
  if (cfg.load(recent_cfg_path()) != engine::ConfigFile::LoadResult::Ok) return;
  const QVariant value = cfg.get_value(SECTION, KEY);
  QStringList list;
  if (value.typeId() == QMetaType::QVariantList) {
    // Only texts are paths; a hand-edited file may hold anything.
    for (const QVariant& v : value.toList()) {
      if (v.typeId() != QMetaType::QString) continue;
      const QString path = v.toString();
      if (path.isEmpty() || list.contains(path)) continue;
      list << path;
      if (list.size() == MAX_RECENT) break;
    }
  }
  _recent_projects = list;
}

void EditorMenu::save_recent_projects() {
  engine::ConfigFile cfg;
  QVariantList list;
  for (const QString& path : _recent_projects) list << path;
  cfg.set_value(SECTION, KEY, list);
  // A failed write is not worth a message: the list in memory stands.
  cfg.save(recent_cfg_path());
}

void EditorMenu::add_recent_project(const QString& path) {
  if (path.isEmpty()) return;
  _recent_projects.removeAll(path);
  _recent_projects.prepend(path);
  while (_recent_projects.size() > MAX_RECENT) _recent_projects.removeLast();
  save_recent_projects();
}

void EditorMenu::rebuild_recent_menu() {
  if (!_recent_menu) return;
  _recent_menu->clear();
  if (_recent_projects.isEmpty()) {
    QAction* none = _recent_menu->addAction(QStringLiteral("(no recent projects)"));
    none->setEnabled(false);
    return;
  }
  for (int i = 0; i < _recent_projects.size(); ++i)
    add_menu_item(_recent_menu, QStringLiteral("open"), QFileInfo(_recent_projects[i]).fileName(), i);
}

void EditorMenu::on_recent_project_pressed(int id) {
  if (id < 0 || id >= _recent_projects.size()) return;
  const QString path = _recent_projects[id];
  engine::print(QStringLiteral("🕒 Opening recent project: ") + path);
  if (!host.open_project) return;
  QPointer<EditorMenu> self(this);
  host.open_project(path, [self, path] {
    // Even a file that failed to open moves to the front: it was asked for last.
    if (self) self->add_recent_project(path);
  });
}
