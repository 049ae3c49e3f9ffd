/*
 * Carries the edited world into a play session and back. play_game reads the world model once and
 * puts the data in two places: the static pending fields of WorldBuilder, and a JSON file whose
 * path goes to a detached client process. restore_pending_world works from the pending fields, not
 * from the file, and empties the world lists before it announces the load, so a second call finds
 * nothing to restore. Missing services are skipped; without a world model the play goes on with
 * empty lists.
 */
#include "studio/play_launcher.h"

#include "editor_model/game_main.h"
#include "editor_model/project_signals.h"
#include "engine/core/console.h"
#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "engine/core/variant_util.h"
#include "engine/platform/process.h"
#include "world/world_builder.h"

#include <QFileInfo>
#include <algorithm>

using engine::print;

namespace {

// These keys spell the play-test file, the editor snapshot and the document sent with
// project_loaded, so a changed spelling reaches all three.
const QString K_META = QStringLiteral("meta");
const QString K_BLOCKS = QStringLiteral("blocks");
const QString K_SCRIPTS = QStringLiteral("scripts");
const QString K_ENTITIES = QStringLiteral("entities");
const QString K_LIGHTING = QStringLiteral("lighting");
const QString K_PROJECT_PATH = QStringLiteral("project_path");

QString counts(qsizetype blocks, qsizetype scripts, qsizetype entities) {
  return QStringLiteral("%1 blocks, %2 scripts, %3 entities").arg(blocks).arg(scripts).arg(entities);
}

}  // namespace


// The path is made absolute because another process opens the file, and its working directory may
// differ.
QString PlayLauncher::playtest_world_path() {
  return QFileInfo(engine::Paths::user_data_file(QStringLiteral("playtest_world.json"))).absoluteFilePath();
}

void PlayLauncher::play_game() {
  GameMain* gm = _services.world ? _services.world() : nullptr;
  const QVariantList blocks = gm ? gm->get_all_blocks_data() : QVariantList();
  const QVariantList scripts = gm ? gm->script_entries() : QVariantList();
  const QVariantList entities = gm ? gm->get_entities() : QVariantList();
  // Filled before the file is written, so the carried world is there even if writing or launching
  // fails.
  WorldBuilder::pending_world_blocks = blocks;
  WorldBuilder::pending_world_scripts = scripts;
  WorldBuilder::pending_world_entities = entities;
  QVariantMap lighting;
  // Without an hour the map stays empty and names no time. An hour outside the day is pulled to
  // its edge: 25.5 becomes 24.0 and -1 becomes 0.0.
  if (const std::optional<double> hour = _services.time_of_day ? _services.time_of_day() : std::nullopt)
    lighting.insert(QStringLiteral("time"), std::clamp(*hour, 0.0, 24.0));
  WorldBuilder::pending_world_lighting = lighting;
  const QString project_path = gm ? gm->get_project_path() : QString();
  WorldBuilder::pending_project_path = project_path;
  // The snapshot gets deep copies, so its nested lists and maps are its own and not those of the
  // pending fields.
  WorldBuilder::pending_editor_snapshot = {{K_BLOCKS, engine::deep_copy(QVariant(blocks))},
                                           {K_SCRIPTS, engine::deep_copy(QVariant(scripts))},
                                           {K_ENTITIES, engine::deep_copy(QVariant(entities))},
                                           {K_LIGHTING, engine::deep_copy(lighting)},
                                           {K_PROJECT_PATH, project_path}};
  print(QStringLiteral("🎮 Play: carrying ") + counts(blocks.size(), scripts.size(), entities.size()) +
        QStringLiteral(" to game scene"));

  const QVariantMap document{{K_META, QVariantMap{{QStringLiteral("name"), QString::fromLatin1(SESSION_NAME)}}},
                             {K_BLOCKS, blocks},
                             {K_SCRIPTS, scripts},
                             {K_ENTITIES, entities},
                             {K_LIGHTING, lighting},
                             {K_PROJECT_PATH, project_path}};
  // A QVariantMap sorts by key, which would put blocks ahead of meta; the explicit order keeps
  // meta first in the file.
  engine::Json::WriteOptions options;
  options.key_order = {K_META, K_BLOCKS, K_SCRIPTS, K_ENTITIES, K_LIGHTING, K_PROJECT_PATH};
  const QString path = playtest_world_path();
  QString error;
  // Three things must succeed in turn: the file is written, a client is found, and its start gives
  // a pid above 0. Only then does the method return early; every other path runs on to the toast
  // at the end.
  if (engine::write_file_atomic(path, engine::Json::write(document, options), &error)) {
    const QString client = _services.find_client ? _services.find_client() : QString();
    if (!client.isEmpty()) {
      // An argument list straight to the program: a world path with blanks
      // or quotes stays one argument.
      const qint64 pid = engine::Process::start_detached(
          client, {QStringLiteral("--client"), QStringLiteral("--offline"), QStringLiteral("--playtest"),
                   QStringLiteral("--world=") + path});
      if (pid > 0) {
        print(QStringLiteral("🎮 Playtest client launched: ") + client + QStringLiteral(" pid=") + QString::number(pid));
        if (_services.log) _services.log(QStringLiteral("Playtest: launched client (pid %1)").arg(pid));
        return;
      }
      engine::print_warning(QStringLiteral("Play: failed to launch client: ") + client);
    }
  } else {
    engine::print_warning(QStringLiteral("Play: could not write the play-test world ") + path +
                          (error.isEmpty() ? QString() : QStringLiteral(": ") + error));
  }
  if (_services.toast) _services.toast(QStringLiteral("Zolvar Client not found. Install/build ZolvarClient to play from editor."));
  engine::print_warning(QStringLiteral("Play: ZolvarClient not found, embedded playtest disabled"));
}

void PlayLauncher::restore_pending_world() {
  // Scripts alone are no world to come back to.
  if (WorldBuilder::pending_world_blocks.isEmpty() && WorldBuilder::pending_world_entities.isEmpty()) return;
  // The lists are copied out before the fields are cleared, and the fields are cleared before
  // anything is called, so a slot that gets back here during the load does not restore twice.
  const QVariantList blocks = WorldBuilder::pending_world_blocks;
  const QVariantList scripts = WorldBuilder::pending_world_scripts;
  const QVariantList entities = WorldBuilder::pending_world_entities;
  WorldBuilder::pending_world_blocks.clear();
  WorldBuilder::pending_world_scripts.clear();
  WorldBuilder::pending_world_entities.clear();
  WorldBuilder::pending_editor_snapshot.clear();
  print(QStringLiteral("🎮 Restoring editor world from play session: ") +
        counts(blocks.size(), scripts.size(), entities.size()));
  if (GameMain* gm = _services.world ? _services.world() : nullptr) gm->_clear_blocks();
  // Must run before project_loaded goes out: it announces that the coming load is a play return,
  // and a notice after the signal would come too late for directly connected slots.
  if (_services.before_return) _services.before_return();
  if (ProjectSignals* signals = ProjectSignals::get_instance()) {
    Q_EMIT signals->project_loaded({{K_META, QVariantMap{{QStringLiteral("name"), QString::fromLatin1(SESSION_NAME)}}},
                                    {K_BLOCKS, blocks},
                                    {K_SCRIPTS, scripts},
                                    {K_ENTITIES, entities},
                                    {QStringLiteral("sky"), QVariantMap()}});
  }
  // Comes after the emit, when directly connected slots have already taken the world in. It runs
  // even if there was no ProjectSignals instance to emit from.
  if (_services.after_return) _services.after_return();
}
