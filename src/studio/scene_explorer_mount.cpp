/*
 * Makes the explorer's search field and connects the explorer's signals to the code that carries
 * them out. Two functions share the signals: one takes the block rows, sending copy, cut and paste
 * to the Edits object and the others to the builder; the second sends its whole set to the
 * builder. Call each once per explorer, since a repeated connect makes a handler run twice for one
 * signal.
 */
#include "studio/scene_explorer_mount.h"

#include "shell/stylesheet.h"
#include "shell/themed_sheet.h"
#include "studio/edit/edits.h"
#include "studio/editor_ui_builder.h"
#include "studio/panels/scene_explorer.h"

#include <QLineEdit>
#include <QWidget>

QLineEdit* make_explorer_search_field(QWidget* panel) {
  auto* field = new QLineEdit(panel);
  field->setObjectName(QStringLiteral("ExplorerSearchEdit"));
  field->setPlaceholderText(QStringLiteral("Search explorer..."));
  field->setClearButtonEnabled(true);
  // The sheet is passed as a function, so the colours are read when it is called and not fixed at
  // this point.
  themed_sheet::set(field, [] {
    return Stylesheet::line_edit_normal().rule(QStringLiteral("QLineEdit")) +
           Stylesheet::line_edit_focus().rule(QStringLiteral("QLineEdit:focus")) +
           QStringLiteral(" QLineEdit { color: %1; }").arg(Stylesheet::css(Stylesheet::BUTTON_TEXT));
  });
  return field;
}

void connect_explorer_block_signals(EditorUIBuilder& builder, SceneExplorer* explorer) {
  EditorUIBuilder* b = &builder;
  using X = SceneExplorer;
  using B = EditorUIBuilder;
  QObject::connect(explorer, &X::block_selected, b, &B::_on_block_selected);
  // The clipboard rows go to the edits door itself.
  Edits* edits = builder.edits.get();
  // builder.edits must exist before this runs: the pointer is taken once, and an Edits made later
  // would not be reached. As the receiver of the connection it also ends it when destroyed. The
  // single id is wrapped in a list, as the call works on several blocks.
  QObject::connect(explorer, &X::block_copy_requested, edits, [edits](const QString& id) { edits->copy_blocks({id}); });
  QObject::connect(explorer, &X::block_cut_requested, edits, [edits](const QString& id) {
    // A cut without a block id is dropped here and never reaches the edits.
    if (!id.isEmpty()) edits->cut_blocks({id});
  });
  QObject::connect(explorer, &X::block_paste_requested, edits, &Edits::paste_here);
  QObject::connect(explorer, &X::block_duplicate_requested, b, &B::_on_block_duplicate);
  QObject::connect(explorer, &X::block_remove_requested, b, &B::_on_block_remove);
  QObject::connect(explorer, &X::object_save_json_requested, b, &B::_on_object_save_json);
  // The lambda hands on just the shape and the parent, so the handler's own signature need not
  // match the signal's. Naming b as the context drops the connection along with the builder.
  QObject::connect(explorer, &X::block_add_requested, b,
                   [b](const QString& shape, const QString& parent) { b->_on_block_add_from_explorer(shape, parent); });
}

void connect_explorer_signals(EditorUIBuilder& builder, SceneExplorer* explorer) {
  EditorUIBuilder* b = &builder;
  using X = SceneExplorer;
  using B = EditorUIBuilder;
  // Handlers are given as member pointers, so a signal and handler whose parameters do not fit
  // fail to compile.
  QObject::connect(explorer, &X::script_selected, b, &B::_on_script_selected);
  QObject::connect(explorer, &X::script_new_requested, b, &B::_on_script_new);
  QObject::connect(explorer, &X::script_rename_inline_requested, b, &B::_on_script_rename_inline);
  QObject::connect(explorer, &X::script_delete_requested, b, &B::_on_script_delete);
  QObject::connect(explorer, &X::script_copy_requested, b, &B::_on_script_copy);
  QObject::connect(explorer, &X::script_paste_requested, b, &B::_on_script_paste);
  QObject::connect(explorer, &X::script_cut_requested, b, &B::_on_script_cut);
  QObject::connect(explorer, &X::script_duplicate_requested, b, &B::_on_script_duplicate);
  QObject::connect(explorer, &X::entity_add_requested, b, &B::_on_entity_add);
  QObject::connect(explorer, &X::entity_selected, b, &B::_on_entity_selected);
  QObject::connect(explorer, &X::lighting_selected, b, &B::_on_lighting_selected);
  QObject::connect(explorer, &X::entity_remove_requested, b, &B::_on_entity_remove);
  QObject::connect(explorer, &X::entity_duplicate_requested, b, &B::_on_entity_duplicate);
  QObject::connect(explorer, &X::entity_export_requested, b, &B::_on_entity_export_zvmodel);
  QObject::connect(explorer, &X::entity_ungroup_requested, b, &B::_on_entity_ungroup);
  QObject::connect(explorer, &X::group_selection_requested, b, &B::_on_group_pressed);
  // The inline rename goes straight to its handler, while block_rename_requested further down
  // opens the rename dialog.
  QObject::connect(explorer, &X::block_rename_inline_requested, b, &B::_on_block_rename_inline);
  QObject::connect(explorer, &X::entity_rename_inline_requested, b, &B::_on_entity_rename_inline);
  QObject::connect(explorer, &X::multi_objects_selected, b, &B::_on_multi_selected);
  QObject::connect(explorer, &X::reparent_requested, b, &B::_on_reparent);
  QObject::connect(explorer, &X::block_rename_requested, b, &B::_show_rename_dialog);
}
