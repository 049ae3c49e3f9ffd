#include "studio/scene_explorer_mount.h"

#include "editor_model/game_main.h"
#include "studio/editor_ui_builder.h"
#include "studio/layout.h"
#include "studio/panels/scene_explorer.h"
#include "studio/viewport/connector.h"

#include <QVBoxLayout>

SceneExplorer* mount_scene_explorer(EditorUIBuilder& builder) {
  if (auto* existing = dynamic_cast<SceneExplorer*>(builder.my_explorer.get())) return existing;
  QWidget* panel = builder.layout ? builder.layout->explorer_panel.data() : nullptr;
  if (!panel) return nullptr;
  auto* explorer = new SceneExplorer(panel);
  auto* box = new QVBoxLayout(panel);
  // Below the panel's title, like the Properties beside it.
  const QWidget* props = builder.layout->properties_panel.data();
  if (props && props->layout()) box->setContentsMargins(props->layout()->contentsMargins());
  box->addWidget(explorer);
  builder.my_explorer.set(explorer);

  Connector* hub = builder.connector_ref.data();
  if (GameMain* gm = hub ? hub->get_game_main() : nullptr) {
    explorer->entities = gm->get_entities();
    QVariantList scripts;
    for (const QVariantMap& script : gm->get_scripts()) scripts.append(script);
    explorer->scripts = scripts;
  }
  // The hub fills the tree with its blocks when it has any.
  if (hub) hub->set_explorer(explorer);
  return explorer;
}
