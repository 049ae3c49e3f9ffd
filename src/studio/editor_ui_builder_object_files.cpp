// Saving an object of the explorer as JSON and exporting a model file, each
// through a save-file question made for that one use.

#include "studio/editor_ui_builder.h"

#include "editor_model/game_main.h"
#include "engine/core/console.h"
#include "engine/core/paths.h"
#include "engine/ui/windows.h"
#include "studio/object_save_dialog.h"

#include <QPointer>
#include <QWidget>

using engine::print;

namespace {

// Saves an object as JSON or an entity as a model file, in two stages: a dialog is set up and
// shown, and the writing happens later in the callback that gets the chosen path. Both commands go
// through ask_for_path and differ in title, filter, proposed name and the export they call on the
// world. Since the user may take any time to answer, the callbacks carry the object id by value
// and the world and dialog as QPointers.
constexpr double DIALOG_SHARE = 0.6;

// An entity answers with its Name even when that is empty. A block tries "name", then "Name", and
// falls back to its id, so a block without a name is proposed under its id.
QString proposed_name(GameMain& gm, const QString& id) {
  if (gm._is_entity_id(id)) return gm.get_entity(id).value(QStringLiteral("Name")).toString();
  const QVariantMap block = gm.get_block_data(id);
  for (const char* key : {"name", "Name"}) {
    const QString name = block.value(QLatin1String(key)).toString();
    if (!name.isEmpty()) return name;
  }
  return id;
}

// Asks once; write gets the chosen path and the dialog goes either way.
void ask_for_path(QWidget* window, QObject* owner, const QString& title, const QString& filter,
                  const QString& filter_label, const QString& file_name, std::function<void(const QString&)> write) {
  ObjectSaveDialog* d = ObjectSaveDialog::make(window, owner);
  if (!d) return;
  d->title = title;
  d->filter = filter;
  d->filter_label = filter_label;
  d->folder = engine::Paths::user_data();
  d->file_name = file_name;
  // A share of the parent window: 1600 by 900 gives 960 by 540. With no window the dialog keeps
  // its own size.
  if (window) d->size = window->size() * DIALOG_SHARE;
  QPointer<ObjectSaveDialog> dialog(d);
  // The owner is the connection's context, so once it is destroyed the answer no longer reaches
  // write.
  QObject::connect(d, &ObjectSaveDialog::file_selected, owner, [dialog, write](const QString& path) {
    // deleteLater, because this runs inside the dialog's own signal; deleting it at once would
    // pull the sender away while it is still emitting.
    if (dialog) dialog->deleteLater();
    write(path);
  });
  QObject::connect(d, &ObjectSaveDialog::canceled, owner, [dialog] {
    if (dialog) dialog->deleteLater();
  });
  d->popup();
}

}  // namespace

QWidget* EditorUIBuilder::_dialog_window() const {
  return _window ? _window.data() : engine::ui::Windows::main_window();
}

void EditorUIBuilder::_on_object_save_json(const QString& object_id) {
  GameMain* gm = _get_game_main();
  if (!gm) {
    print(QStringLiteral("❌ Save to JSON: GameMain unavailable"));
    return;
  }
  const QString name = ObjectSaveDialog::clean_file_name(proposed_name(*gm, object_id));
  // The world can be replaced while the dialog is open; the pointer then turns null and the save
  // is reported as failed.
  QPointer<GameMain> world(gm);
  ask_for_path(_dialog_window(), this, QStringLiteral("Save to JSON"), QStringLiteral("*.json"),
               QStringLiteral("JSON (*.json)"), name + QStringLiteral(".json"), [world, object_id](const QString& chosen) {
                 // The extension is settled before the export, so the message names the path that
                 // was really written.
                 const QString path = ObjectSaveDialog::with_extension(chosen, QStringLiteral(".json"));
                 if (world && world->export_object_json(object_id, path)) {
                   print(QStringLiteral("💾 Saved object to JSON: ") + path);
                 } else {
                   print(QStringLiteral("❌ Could not save object to JSON: ") + object_id);
                 }
               });
}

void EditorUIBuilder::_on_entity_export_zvmodel(const QString& entity_id) {
  GameMain* gm = _get_game_main();
  if (!gm) return;
  QPointer<GameMain> world(gm);
  // The empty QString is the proposed file name: here the user starts from a blank name.
  ask_for_path(_dialog_window(), this, QStringLiteral("Export to .zvmodel"), QStringLiteral("*.zvmodel"),
               QStringLiteral("Zolvar Model (*.zvmodel)"), QString(), [world, entity_id](const QString& chosen) {
                 const QString path = ObjectSaveDialog::with_extension(chosen, QStringLiteral(".zvmodel"));
                 if (world && world->export_entity_model(entity_id, path)) {
                   print(QStringLiteral("💾 Exported model: ") + path);
                 } else {
                   print(QStringLiteral("❌ Could not export model: ") + entity_id);
                 }
               });
}
