// Co-editing at world scale: the change check over 20,000 blocks with one
// block moved (target: under 10 ms on the main loop), moved below the edits
// door (every block compared) and recoloured through it (the named block
// alone), and the world of 20,000 blocks turned into text and cut into
// chunks. Prints milliseconds.

#include "support/world_model_world.h"
#include "editor_model/game_main.h"
#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/mesh_node.h"
#include "studio/edit/edits.h"
#include "studio/online/team_create.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

namespace {
constexpr int N = 20000;
constexpr double TARGET_MS = 10.0;

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  engine::Console::set_echo(false);
  BareWorldModel w;
  engine::Node* hub = w.hub;
  GameMain* gm = w.gm;
  for (int i = 0; i < N; ++i) gm->add_block(QStringLiteral("Cube"), engine::vec3(float(i % 100), 0.0f, float(i / 100)));
  Edits edits([gm] { return gm; }, Edits::Undo{});
  edits.watch(gm);
  auto* team = new TeamCreate();
  hub->add_child(team);
  TeamCreate::Editor e;
  e.game_main = [gm] { return gm; };
  e.edits = &edits;
  team->init(e, nullptr);
  team->_role = QStringLiteral("host");
  team->_change_check();  // the baseline

  const QList<engine::MeshNode*> nodes = gm->get_blocks();
  double best = 1e9;
  double named = 1e9;
  for (int round = 0; round < 7; ++round) {
    gm->update_block_property(nodes[(round * 997) % N], QStringLiteral("y"), double(round + 1));
    QElapsedTimer t;
    t.start();
    team->_change_check();
    best = std::min(best, ms(t));
    const QString id = gm->block_record(nodes[(round * 991) % N])->id;
    edits.set_field({id}, BlockRecord::Transparency, 0.1 * (round + 1));
    t.restart();
    team->_change_check();
    named = std::min(named, ms(t));
  }

  double text_ms = 1e9;
  double chunk_ms = 1e9;
  qsizetype chars = 0;
  qsizetype chunks = 0;
  for (int round = 0; round < 3; ++round) {
    QElapsedTimer t;
    t.start();
    const QString text = team->world_text();
    text_ms = std::min(text_ms, ms(t));
    t.restart();
    chunks = team_chunks(text, TeamCreate::SNAPSHOT_CHUNK).size();
    chunk_ms = std::min(chunk_ms, ms(t));
    chars = text.size();
  }
  team->_role.clear();

  std::printf("blocks: %d\n", N);
  std::printf("change check, one block moved: %8.2f ms (target %.0f ms, ratio %.2f)\n", best, TARGET_MS, best / TARGET_MS);
  std::printf("  ... recoloured by the door:  %8.2f ms (target %.0f ms, ratio %.3f)\n", named, TARGET_MS, named / TARGET_MS);
  std::printf("world as text:                 %8.2f ms (%lld characters)\n", text_ms, qint64(chars));
  std::printf("cut into chunks:               %8.2f ms (%lld chunks)\n", chunk_ms, qint64(chunks));
  return 0;
}
