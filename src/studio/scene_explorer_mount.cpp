#include "studio/scene_explorer_mount.h"

#include "editor_model/game_main.h"
#include "studio/editor_ui_builder.h"
#include "studio/layout.h"
#include "studio/panels/scene_explorer.h"
#include "studio/viewport/connector.h"

#include <QVBoxLayout>

void connect_explorer_signals(EditorUIBuilder& builder, SceneExplorer* explorer) {
  EditorUIBuilder* b = &builder;
  using X = SceneExplorer;
  using B = EditorUIBuilder;
  QObject::connect(explorer, &X::block_selected, b, &B::_on_block_selected);
  QObject::connect(explorer, &X::entity_selected, b, &B::_on_entity_selected);
  QObject::connect(explorer, &X::lighting_selected, b, &B::_on_lighting_selected);
  QObject::connect(explorer, &X::multi_objects_selected, b, &B::_on_multi_selected);
  QObject::connect(explorer, &X::block_copy_requested, b, &B::_on_block_copy);
  QObject::connect(explorer, &X::block_cut_requested, b, &B::_on_block_cut);
  QObject::connect(explorer, &X::block_paste_requested, b, &B::_on_block_paste);
  QObject::connect(explorer, &X::block_duplicate_requested, b, &B::_on_block_duplicate);
  QObject::connect(explorer, &X::block_remove_requested, b, &B::_on_block_remove);
  QObject::connect(explorer, &X::block_add_requested, b,
                   [b](const QString& shape, const QString& parent) { b->_on_block_add_from_explorer(shape, parent); });
  QObject::connect(explorer, &X::script_selected, b, &B::_on_script_selected);
  QObject::connect(explorer, &X::script_new_requested, b, &B::_on_script_new);
  QObject::connect(explorer, &X::script_copy_requested, b, &B::_on_script_copy);
  QObject::connect(explorer, &X::script_cut_requested, b, &B::_on_script_cut);
  QObject::connect(explorer, &X::script_paste_requested, b, &B::_on_script_paste);
  QObject::connect(explorer, &X::script_duplicate_requested, b, &B::_on_script_duplicate);
  QObject::connect(explorer, &X::entity_add_requested, b, &B::_on_entity_add);
  QObject::connect(explorer, &X::entity_duplicate_requested, b, &B::_on_entity_duplicate);
  QObject::connect(explorer, &X::entity_ungroup_requested, b, &B::_on_entity_ungroup);
  QObject::connect(explorer, &X::entity_remove_requested, b, &B::_delete_model);
  QObject::connect(explorer, &X::group_selection_requested, b, &B::_on_group_pressed);
  QObject::connect(explorer, &X::reparent_requested, b, &B::_on_reparent);
  QObject::connect(explorer, &X::block_rename_inline_requested, b, &B::_on_block_rename_inline);
  QObject::connect(explorer, &X::script_rename_inline_requested, b, &B::_on_script_rename_inline);
  QObject::connect(explorer, &X::entity_rename_inline_requested, b, &B::_on_entity_rename_inline);
  QObject::connect(explorer, &X::block_rename_requested, b, &B::_show_rename_dialog);
}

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
  connect_explorer_signals(builder, explorer);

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
