// Ctrl+R in the Studio on a model of 10,000 blocks: the key through the
// input routing and the hotkeys, the quarter turn of every member, the write
// back into the block records, the undo step around it and the explorer's
// rebuild. Compared with its target.

#include "support/private_home.h"
#include "support/timing.h"
#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "editor_model/project_signals.h"
#include "editor_model/undo_history.h"
#include "engine/core/console.h"
#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/mesh_node.h"
#include "engine/ui/windows.h"
#include "shell/bootstrap.h"
#include "studio/editor_ui_builder.h"
#include "studio/viewport/connector.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <cstdio>
#include <vector>

namespace {

constexpr int BLOCKS = 10000;
constexpr int SIDE = 100;
constexpr double TARGET_MS = 500.0;
constexpr int RUNS = 5;

// Qt's events are run on both sides of the step, so that events the step posts are handled before
// the frame returns.
void frame(engine::SceneTree& tree) {
  QApplication::processEvents();
  tree.step(1.0 / 60.0);
  QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  PrivateHome home;
  // OpenAL Soft reads this when it opens a device; "null" gives it an output that plays nothing.
  qputenv("ALSOFT_DRIVERS", "null");
  // With a DISPLAY set, the window opens on it. Otherwise Qt draws offscreen, which has to be
  // chosen before QApplication exists.
  if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  engine::Console::set_echo(false);
  engine::SceneTree tree;
  tree.set_headless(true);
  tree.root()->add_child(new ProjectSignals());

  QVariantList blocks;
  QStringList ids;
  for (int i = 0; i < BLOCKS; ++i) {
    const QString id = QStringLiteral("b%1").arg(i);
    ids << id;
    // Block i stands in column i % 100 and row i / 100, 1.5 apart, so b205 is at X 7.5, Z 3.
    // ParentId ties each block to the one model entity written below.
    blocks.append(QVariantMap{{"Id", id}, {"Name", "b"}, {"Type", "Cube"}, {"X", (i % SIDE) * 1.5}, {"Y", 0.5},
                              {"Z", (i / SIDE) * 1.5}, {"Anchored", true}, {"ParentId", "M"}});
  }
  const QVariantList entities{QVariantMap{{"Id", "M"}, {"Name", "M"}, {"Type", "Model"}, {"ParentId", ""}}};
  const QString path = home.path() + QStringLiteral("/model.zvproj");
  engine::write_file_atomic(path, engine::Json::write(QVariantMap{{"blocks", blocks}, {"entities", entities}}));

  QMainWindow window;
  window.resize(1152, 640);
  window.show();
  engine::ui::Windows::set_main_window(&window);
  // Both scenes are registered before the change to the Studio scene, so either name can be
  // resolved from then on.
  tree.register_scene(QString::fromLatin1(Bootstrap::STUDIO_SCENE), [] { return new EditorUIBuilder(); });
  tree.register_scene(QString::fromLatin1(EditorUIBuilder::WORLD_SCENE), [] { return new Connector(); });
  tree.change_scene(QString::fromLatin1(Bootstrap::STUDIO_SCENE));
  for (int i = 0; i < 3; ++i) frame(tree);
  auto* studio = qobject_cast<EditorUIBuilder*>(tree.current_scene());
  // The checks run left to right, so load_project is called only once the Studio and its project
  // manager are known to exist.
  if (!studio || !studio->project_manager || !studio->project_manager->load_project(path)) {
    std::printf("rotate key: the Studio did not open the model\n");
    return 1;
  }
  for (int i = 0; i < 3; ++i) frame(tree);
  GameMain* gm = studio->_get_game_main();
  Connector* hub = studio->connector_ref;
  // The count must match exactly, or a partly loaded model would give a time that is too good.
  if (!gm || !hub || gm->block_count() != BLOCKS) {
    std::printf("rotate key: the world holds no model of %d blocks\n", BLOCKS);
    return 1;
  }
  hub->select_block_ids(ids, false);

  std::vector<double> ms;
  for (int i = 0; i < RUNS; ++i) {
    // Each run starts from a cleared history, so no run carries the undo records of those before
    // it. The count is read afterwards and not taken to be zero.
    UndoHistory::clear();
    const int steps = UndoHistory::step_count();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier);
    engine::InputEvent ev{&key};
    // The event goes straight to the Studio's input and not through Qt's queue. The sample covers
    // what is done before input returns; work put off until later falls into the frame below.
    ms.push_back(time_ms([&] { studio->input(ev); }));
    // The key must be both taken and recorded as exactly one step. Otherwise the sample could be
    // the time of a key press that turned nothing.
    if (!ev.handled || UndoHistory::step_count() != steps + 1) {
      std::printf("rotate key: Ctrl+R took no undo step\n");
      return 1;
    }
    // Runs outside the timing, so what one key press leaves pending is not charged to the next.
    frame(tree);
  }
  // b0 was written at X 0, Z 0. Five quarter turns come to one quarter turn more than a full
  // circle, whereas four would add up to no turn at all.
  const engine::vec3 p = gm->get_block_by_id(QStringLiteral("b0"))->global_position();
  const double m = median(ms);
  // The ratio is target over median: 250 ms would print 2.00x. A slow result still exits with 0.
  std::printf("Ctrl+R on a model of %d blocks (b0 now at %.2f, %.2f): median %.1f ms, target %.0f ms: ratio %.2fx\n",
              BLOCKS, p.x, p.z, m, TARGET_MS, TARGET_MS / m);
  return 0;
}
