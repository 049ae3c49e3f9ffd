#include "studio/script_editor_mount.h"

#include "engine/core/console.h"
#include "studio/editor_ui_builder.h"
#include "studio/layout.h"
#include "studio/script_editor.h"

#include <QVBoxLayout>

ZolLuaScriptEditor* mount_script_editor(EditorUIBuilder& builder) {
  if (auto* existing = qobject_cast<ZolLuaScriptEditor*>(builder.script_editor.object())) return existing;
  auto* editor = new ZolLuaScriptEditor();
  builder.add_child(editor);
  editor->init(&builder);
  builder.script_editor.set(editor);
  QWidget* panel = builder.layout ? builder.layout->script_view_panel.data() : nullptr;
  if (!panel) {
    engine::print(QStringLiteral("❌ script_view_panel not found in Layout!"));
    return editor;
  }
  auto* box = qobject_cast<QVBoxLayout*>(panel->layout());
  if (!box) {
    box = new QVBoxLayout(panel);
    box->setContentsMargins(0, 0, 0, 0);
  }
  box->addWidget(editor->view());
  return editor;
}
