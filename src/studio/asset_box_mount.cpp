/*
 * Builds the asset panel and wires it to the editor through a Shell of lambdas, so the panel needs
 * no access to the controller. The lambdas that need the editor hold a guarded pointer to the
 * builder and look up the world model or the connector at each call; when one is missing they do
 * nothing or give an empty or default value. Import is the operation that goes on after its call:
 * a coroutine runs it and reports the end through the Done callback. A further mount returns the
 * panel already made.
 */
#include "studio/asset_box_mount.h"

#include "editor_model/game_main.h"
#include "engine/core/task.h"
#include "studio/edit/edits.h"
#include "studio/editor_ui_builder.h"
#include "studio/layout.h"
#include "studio/panels/asset_box.h"
#include "studio/viewport/connector.h"

#include <QPointer>
#include <optional>
#include <QVBoxLayout>

namespace {

// The world model's import runs over frames; its end reaches the panel's
// callback, also when the world model goes first (nothing was made then).
// The door tells what it made, so the explorer adds those rows alone.
engine::Task<> run_import(GameMain* model, QPointer<Edits> door, QVariantMap data, engine::vec3 point, QString parent,
                          AssetBox::Shell::Progress progress, AssetBox::Shell::Done done) {
  // The raw pointer serves only to start the import; after the wait, alive tells whether the model
  // still exists.
  QPointer<GameMain> alive(model);
  struct Guard {
    AssetBox::Shell::Done done;
    bool fired = false;
    // Runs as well when the coroutine is destroyed while it waits or an exception leaves it. The
    // panel then gets an empty id instead of waiting for an answer that never comes.
    ~Guard() {
      if (!fired && done) done(QString());
    }
  } guard{std::move(done)};
  const QString id = co_await model->import_model_data(std::move(data), glm::dvec3(point), std::move(parent), std::move(progress));
  // Set before the callbacks, so the destructor does not answer a second time.
  guard.fired = true;
  // The door is told before the panel, so the explorer hears of the new rows before the panel goes
  // on to show the model.
  if (alive && door) door->tell_made(id);
  if (guard.done) guard.done(alive ? id : QString());
}

// After an import or an attach: the door told the explorer what changed;
// the page shows the model made or the model given the asset.
void show_made(EditorUIBuilder& b, const QString& id, bool chunked) {
  GameMain* gm = b._get_game_main();
  // Without a door there was nobody to tell the explorer, so the general refresh takes its place;
  // chunked matters only on this path.
  if (!b.edits || !gm) {
    b._refresh_after_world_change(id, chunked);
    return;
  }
  // An empty id, as after a failed import, or one that is no entity leaves the selection as it
  // was.
  if (!id.isEmpty() && gm->_is_entity_id(id)) b._on_entity_selected(id);
}

}  // namespace

AssetBox* mount_asset_box(EditorUIBuilder& builder) {
  if (auto* existing = qobject_cast<AssetBox*>(builder.asset_box.data())) return existing;
  // Before the layout has its container there is nowhere to put the panel; the caller gets null
  // and nothing is made.
  QWidget* area = builder.layout ? builder.layout->asset_box_container.data() : nullptr;
  if (!area) return nullptr;
  // The lambdas live as long as the panel, which may be longer than the builder, so each tests
  // this pointer before using it.
  QPointer<EditorUIBuilder> b(&builder);
  auto gm = [b]() -> GameMain* { return b ? b->_get_game_main() : nullptr; };
  auto hub = [b]() -> Connector* { return b ? b->_ensure_connector() : nullptr; };
  AssetBox::Shell shell;
  shell.may_edit = [b] { return !b || !b->view_only.refuses(); };
  shell.close_asset_box = [b] {
    if (b) b->_close_asset_box();
  };
  shell.push_undo = [b](const QString& label) {
    if (b) b->_push_undo(label);
  };
  shell.finish_undo = [b] {
    if (b) b->_finish_undo();
  };
  shell.edits = [b]() -> Edits* { return b ? b->edits.get() : nullptr; };
  shell.refresh_after_world_change = [b](const QString& id, bool chunked) {
    if (b) show_made(*b, id, chunked);
  };
  shell.selected_target_for_light = [b] { return b ? b->_selected_target_for_light() : QString(); };
  shell.camera = [b]() -> engine::Camera3D* { return b ? b->camera_ref.data() : nullptr; };
  shell.has_hub = [hub] { return hub() != nullptr; };
  shell.hub_selected_id = [hub] {
    Connector* h = hub();
    return h ? h->get_selected_id() : QString();
  };
  shell.model_spawn_position = [hub](double bottom_offset) {
    Connector* h = hub();
    // The origin is also what a missing connector gives, so has_hub is the way to tell the two
    // cases apart.
    return h ? h->get_model_spawn_position(bottom_offset) : engine::vec3(0.0f);
  };
  shell.has_world_model = [gm] { return gm() != nullptr; };
  shell.get_entities = [gm] {
    GameMain* m = gm();
    return m ? m->get_entities() : QVariantList();
  };
  shell.get_entity = [gm](const QString& id) {
    GameMain* m = gm();
    return m ? m->get_entity(id) : QVariantMap();
  };
  shell.add_entity = [gm](const QString& type, const QString& name, const QString& parent) {
    GameMain* m = gm();
    return m ? m->add_entity(type, name, parent) : QVariantMap();
  };
  // A static read that needs no world model, so it captures nothing.
  shell.read_model_data = [](const QString& path) { return GameMain::read_model_data(path); };
  shell.get_model_placement_info = [gm](const QString& path, const QVariantMap& data) -> std::optional<double> {
    GameMain* m = gm();
    // No world model and no placement both come out as nullopt, so an offset of 0 remains a real
    // answer.
    const std::optional<ModelPlacement> placement = m ? m->get_model_placement_info(path, data) : std::nullopt;
    if (!placement) return std::nullopt;
    return placement->bottom_offset;
  };
  shell.import_model_data = [gm, b](const QVariantMap& data, const engine::vec3& point, const QString& parent,
                                 AssetBox::Shell::Progress progress, AssetBox::Shell::Done done) {
    GameMain* m = gm();
    if (!m) {
      done(QString());
      return;
    }
    // The references received here may end with this call while the import runs on, so
    // run_import() takes its arguments by value. The door is guarded for the same reason.
    run_import(m, b ? QPointer<Edits>(b->edits.get()) : QPointer<Edits>(), data, point, parent, std::move(progress),
               std::move(done));
  };
  auto* box = new AssetBox(std::move(shell), area);
  auto* holder = qobject_cast<QVBoxLayout*>(area->layout());
  // A column without a layout gets one with no margins, so the panel reaches its edges.
  if (!holder) {
    holder = new QVBoxLayout(area);
    holder->setContentsMargins(0, 0, 0, 0);
  }
  holder->addWidget(box);
  // Remembered for the test at the top, which keeps a further mount from adding another panel.
  builder.asset_box = box;
  return box;
}
