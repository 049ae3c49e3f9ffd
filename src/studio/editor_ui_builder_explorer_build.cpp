// Building the explorer side: the search field, the tree, the properties panel.

#include "studio/editor_ui_builder.h"

#include "editor_model/game_main.h"
#include "engine/core/console.h"
#include "shell/settings.h"
#include "shell/ui_scale.h"
#include "studio/layout.h"
#include "studio/panels/scene_explorer.h"
#include "studio/properties_panel_mount.h"
#include "studio/scene_explorer_mount.h"
#include "studio/script_editor_mount.h"
#include "studio/viewport/connector.h"

#include <QLineEdit>
#include <QVBoxLayout>

using engine::print;

namespace {

constexpr int SIDE_MARGIN = 5;
constexpr int SEARCH_TOP = 28;
constexpr int SEARCH_BOTTOM = 52;
constexpr int TREE_TOP = 56;

}  // namespace

engine::Task<> EditorUIBuilder::_create_explorer() {
  // 1. The panel of the frame.
  QWidget* panel = layout ? layout->explorer_panel.data() : nullptr;
  if (!panel) {
    print(QStringLiteral("Explorer panel not found!"));
    co_return;
  }
  // 2. Trees and search fields of an earlier build go.
  for (QObject* child : panel->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w && (qobject_cast<SceneExplorer*>(w) || w->objectName() == QLatin1String("ExplorerSearchEdit"))) {
      w->hide();
      w->deleteLater();
    }
  }
  delete panel->layout();
  co_await tree()->next_frame(this);
  panel = layout ? layout->explorer_panel.data() : nullptr;
  if (!panel) co_return;

  // 3. The search field, 28 to 52 px below the panel's top; 4. the tree from 56 px.
  auto* box = new QVBoxLayout(panel);
  box->setContentsMargins(SIDE_MARGIN, SEARCH_TOP, SIDE_MARGIN, SIDE_MARGIN);
  box->setSpacing(TREE_TOP - SEARCH_BOTTOM);
  QLineEdit* search = make_explorer_search_field(panel);
  search->setFixedHeight(SEARCH_BOTTOM - SEARCH_TOP);
  box->addWidget(search);
  auto* explorer = new SceneExplorer(panel);
  connect(search, &QLineEdit::textChanged, explorer, &SceneExplorer::set_search_query);
  connect_explorer_block_signals(*this, explorer);
  box->addWidget(explorer, 1);
  search->show();
  explorer->show();
  my_explorer.set(explorer);
  print(QStringLiteral("SceneExplorer created with block_selected signal"));

  // 5. The hub keeps the tree and fills it when it already holds blocks.
  if (Connector* hub = _ensure_connector()) {
    hub->set_explorer(explorer);
    if (GameMain* gm = _get_game_main()) {
      explorer->entities = gm->get_entities();
      QVariantList scripts;
      for (const QVariantMap& script : gm->get_scripts()) scripts.append(script);
      explorer->scripts = scripts;
      if (!hub->get_blocks().isEmpty()) explorer->update_blocks(hub->get_blocks());
    }
  }
  // 6. The properties panel in its container.
  mount_properties_panel(*this);
  // 7. The controls made here take the interface scale.
  const double scale = Settings::get_ui_content_scale();
  UIScale::apply(this, scale);
  UIScale::apply(panel, scale);
  if (layout && layout->props_container) UIScale::apply(layout->props_container.data(), scale);
  // 8. The remaining requests.
  connect_explorer_signals(*this, explorer);
  // 9. The script editor, over the layout's script view panel.
  mount_script_editor(*this);
}
