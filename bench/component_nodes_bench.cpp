// The Studio's light and component nodes over 2,000 component entities (200
// of them lights) on 2,000 blocks: a full rebuild of all nodes, and one text
// label edit through the world host against its target.

#include "support/timing.h"
#include "support/world_model_world.h"
#include "editor_model/entity_records.h"
#include "editor_model/game_main.h"
#include "engine/core/console.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Builds one world in which each block has one entity, then takes medians of repeated calls on it:
// rebuilding all the nodes, editing one label's text, and two narrower calls timed by themselves
// as parts of that edit. The id of the first label made links the phases, since the edits and the
// label syncs all act on it. Frames are stepped only outside the timed calls.
constexpr int ENTITIES = 2000;
constexpr int LIGHT_EVERY = 10;
constexpr double EDIT_TARGET_MS = 1.0;


}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  engine::Console::set_echo(false);
  WorldModelWorld w;
  engine::SceneTree& tree = w.tree;
  GameMain* gm = w.gm;

  const QStringList kinds = {"Sound", "TextLabel", "ClickDetector", "Decal", "Weld", "Value", "PhysicsMove", "Sound", "TextLabel"};
  QVariantList entities;
  QString label_id;
  // The blocks go in as one bulk, which is closed before the entities that name them are applied.
  gm->begin_bulk_sync();
  for (int i = 0; i < ENTITIES; ++i) {
    const QString bid = QStringLiteral("b%1").arg(i);
    gm->add_block_from_metadata(QVariantMap{{"id", bid}, {"type", "Cube"}, {"x", (i % 50) * 2.0}, {"z", (i / 50) * 2.0}});
    // Multiples of 10 become lights and the rest cycle through the nine kinds: i = 1 is a
    // TextLabel and so the label edited later, i = 9 is a Sound, i = 10 a Light.
    const QString type = i % LIGHT_EVERY == 0 ? QStringLiteral("Light") : kinds[i % kinds.size()];
    const QVariantMap e = EntityRecords::make(QStringLiteral("e%1").arg(i), type, QString(), bid);
    if (type == QLatin1String("TextLabel") && label_id.isEmpty()) label_id = e.value("Id").toString();
    entities.append(e);
  }
  gm->end_bulk_sync();
  gm->apply_entities_and_scripts(entities, {});
  tree.step(1.0 / 60.0);

  std::vector<double> rebuilds;
  for (int r = 0; r < 5; ++r) {
    rebuilds.push_back(time_ms([&] {
      gm->_rebuild_light_nodes();
      gm->_rebuild_component_nodes();
    }));
    tree.step(1.0 / 60.0);
  }
  std::vector<double> edits;
  for (int r = 0; r < 50; ++r) {
    // The text differs in each round, so no edit sets the value the label already has.
    edits.push_back(time_ms([&] { gm->update_text_property(label_id, "Text", QStringLiteral("Edit %1").arg(r)); }));
  }
  std::vector<double> handovers, syncs;
  for (int r = 0; r < 50; ++r) {
    handovers.push_back(time_ms([&] { gm->_sync_entities_to_project(); }));
    syncs.push_back(time_ms([&] { gm->sync_text_node(gm->get_entity(label_id)); }));
  }
  std::printf("%-44s median %8.3f ms\n", "  of it: entity hand-over to the project", median(handovers));
  std::printf("%-44s median %8.3f ms\n", "  of it: the label node's sync", median(syncs));
  std::printf("%-44s median %8.2f ms  (no target)\n", "full rebuild, 2000 entities (200 lights)", median(rebuilds));
  const double edit = median(edits);
  std::printf("%-44s median %8.3f ms  target %6.1f ms  ratio %.2f (under 1 meets it)\n", "one update_text_property", edit,
              EDIT_TARGET_MS, edit / EDIT_TARGET_MS);
  return 0;
}
