// The properties panel over a large multi-selection: 10,000 blocks. Times the
// switch into multi mode and one Size X edit applied to every selected block,
// each against its target.

#include "support/timing.h"
#include "editor_model/project_manager.h"
#include "editor_model/project_signals.h"
#include "engine/core/console.h"
#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/world3d.h"
#include "shell/units.h"
#include "studio/panels/properties_panel.h"
#include "studio/viewport/connector.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The two sizes make a full square at 1.5 m spacing: block 250 lands at x = 50 * 1.5 = 75 and z =
// 2 * 1.5 = 3. Change BLOCKS and SIDE together, or the last rows go missing or run on.
constexpr int BLOCKS = 10000;
constexpr int SIDE = 100;
constexpr double MODE_TARGET_MS = 100.0;
constexpr double EDIT_TARGET_MS = 200.0;


void report(const char* what, double ms, double target) {
  std::printf("%-44s median %8.2f ms  target %6.1f ms  ratio %.2f (under 1 meets it)\n", what, ms, target,
              ms / target);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  engine::Console::set_echo(false);
  QTemporaryDir home;
  // Set before the project classes are created, so that what they look up under the home or XDG
  // folders falls in the temporary directory, which is removed when main returns.
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());

  QVariantList blocks;
  QStringList ids;
  for (int i = 0; i < BLOCKS; ++i) {
    const QString id = QStringLiteral("b%1").arg(i);
    ids << id;
    blocks.append(QVariantMap{{"Id", id}, {"Name", "b"}, {"Type", "Cube"}, {"X", (i % SIDE) * 1.5},
                              {"Y", 0.5}, {"Z", (i / SIDE) * 1.5}, {"Anchored", true}, {"CanCollide", true}});
  }
  const QString path = home.path() + "/big.zvproj";
  engine::write_file_atomic(path, engine::Json::write(QVariantMap{{"blocks", blocks}}));

  engine::SceneTree tree;
  tree.set_headless(true);
  auto* signals = new ProjectSignals();
  tree.root()->add_child(signals);
  auto* pm = new ProjectManager();
  tree.root()->add_child(pm);
  auto* world = new engine::World3D();
  tree.root()->add_child(world);
  auto* hub = new Connector();
  world->add_child(hub);
  tree.step(1.0 / 60.0);
  if (!pm->load_project(path)) {
    std::printf("could not load the world\n");
    return 1;
  }
  tree.step(1.0 / 60.0);
  hub->select_block_ids(ids, false);
  tree.step(1.0 / 60.0);
  // A short selection would flatter both figures, so the count is checked before anything is
  // timed.
  if (hub->get_multi_selection().size() != BLOCKS) {
    std::printf("the hub selected %d blocks, not %d\n", int(hub->get_multi_selection().size()), BLOCKS);
    return 1;
  }

  // With metres as the unit, the 3.0 put into the spin box is the same number as the block scale
  // compared at the end.
  Units::current = Units::Unit::METERS;
  QWidget host;
  host.resize(320, 900);
  PropertiesPanel::Builder calls;
  calls.connector_ref = [hub] { return hub; };
  calls.get_game_main = [hub] { return hub->get_game_main(); };
  PropertiesPanel panel;
  panel.init(calls, &host);
  host.show();
  QApplication::processEvents();

  std::vector<double> mode_ms, edit_ms;
  // The number of rounds is odd, so the last one, i = 8, sets 3.0, which is the width counted
  // after the loop.
  for (int i = 0; i < 9; ++i) {
    // Cleared outside the timing, so each round times the switch from an empty panel and not from
    // the previous round's multi mode.
    panel.clear_selection_ui();
    mode_ms.push_back(time_ms([&] { panel._set_multi_mode(ids); }));
    // Alternate widths so every edit changes every block.
    edit_ms.push_back(time_ms([&] { panel.size_spin[0]->setValue(i % 2 ? 2.0 : 3.0); }));
    // Whatever an edit leaves to the next tree step is in neither figure.
    tree.step(1.0 / 60.0);
  }
  // A count below 10,000 means the edit did not reach the whole selection and its time covers less
  // work. It is only printed; the exit code stays 0.
  int resized = 0;
  for (engine::MeshNode* block : hub->get_game_main()->get_blocks())
    if (std::abs(block->scale().x - 3.0f) < 1e-6f) ++resized;
  std::printf("blocks selected: %d, panel name: %s, blocks 3 m wide after the last edit: %d\n", BLOCKS,
              qPrintable(panel.name_edit->text()), resized);
  report("_set_multi_mode with 10,000 block ids", median(mode_ms), MODE_TARGET_MS);
  report("one Size X edit applied to all of them", median(edit_ms), EDIT_TARGET_MS);
  return 0;
}
