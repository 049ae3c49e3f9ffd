/*
 * Passes the items of a viewport popup menu on to one builder object, which every override reaches
 * through the same guarded pointer. The menu side sees the base interface alone, so it needs no
 * knowledge of the builder's type.
 */
#pragma once

#include "studio/viewport/viewport_menu_commands.h"

#include <QPointer>

class EditorUIBuilder;

// The 3D view's right-click menu handing its items to the Studio controller.
class StudioViewportMenuCommands : public ViewportMenuCommands {
public:
  explicit StudioViewportMenuCommands(EditorUIBuilder* builder) : _builder(builder) {}

  void on_block_copy(const QString& block_id) override;
  void on_block_cut(const QString& block_id) override;
  void on_block_paste() override;
  void paste_model() override;
  void on_block_duplicate(const QString& block_id, bool at_original) override;
  void on_block_remove(const QString& block_id) override;
  void on_entity_duplicate(const QString& entity_id) override;
  void on_entity_add(const QString& entity_type) override;
  void on_component_add(const QString& kind, const QString& parent_id) override;
  void on_script_new(const QString& parent_id) override;
  void on_group_pressed() override;
  void show_rename_dialog(const QString& block_id) override;
  void add_block(const QString& shape_name) override;
  bool has_block_in_clipboard() override;
  bool has_model_in_clipboard() override;
  void style_popup_menu(QMenu* popup) override;
  QIcon load_icon(const QString& name) override;

private:
  // Not owned: the pointer turns null by itself once the builder is destroyed, so a menu that
  // outlives it must be ready to find null here.
  QPointer<EditorUIBuilder> _builder;
};
