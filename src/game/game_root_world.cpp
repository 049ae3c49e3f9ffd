// Where the played world comes from: the session's downloaded file, the
// host (later), the Studio's hand-over, a world file on the command line, or
// the shipped default world, in that order.

#include "engine/core/console.h"
#include "engine/core/resources.h"
#include "engine/core/variant_util.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/node3d.h"
#include "game/game_root.h"
#include "game/game_world_host.h"
#include "game/hud.h"
#include "world/world_builder.h"

#include <QDir>
#include <QFileInfo>
#include <utility>

void GameRoot::_load_world() {
  if (_load_session_world()) return;
  ClientSession* session = _services.session;
  if (client_mode && session && session->mode == QLatin1String("join")) {
    // The host's snapshot brings the world.
    engine::print(QStringLiteral("🎮 Client: waiting for the host's world snapshot"));
    _world_entities.clear();
    _build_light_set();
    return;
  }
  if (_load_editor_world()) return;
  if (_load_argument_world()) return;
  _load_default_world();
}

bool GameRoot::_load_session_world() {
  ClientSession* session = _services.session;
  if (!client_mode || !session || session->world_path.isEmpty()) return false;
  const QString path = session->world_path;
  // Taken once: a reload of the scene must not load it again.
  session->world_path.clear();
  WorldDocument world = WorldDocument::read(path);
  if (!world.has_blocks) {
    engine::print_warning(QStringLiteral("Client: no 'blocks' in ") + path);
    _show_notice(QString::fromUtf8(BROKEN_WORLD_NOTICE));
    return false;
  }
  // A play-test started from the Studio names its project, whose own sounds
  // lie beside it. Only the Studio's play-test file is taken at its word; a
  // downloaded world names no folder of ours.
  if (session->playtest && QDir::isAbsolutePath(world.project_path)) {
    WorldBuilder::pending_project_path = world.project_path;
    engine::print(QStringLiteral("🎮 Client: project sounds from ") + QFileInfo(world.project_path).absolutePath());
  }
  _play_world(std::move(world), [path](int built) {
    engine::print(QStringLiteral("🎮 Client: world loaded from %1 (%2 blocks)").arg(path).arg(built));
  });
  return true;
}

bool GameRoot::_load_editor_world() {
  if (WorldBuilder::pending_world_blocks.isEmpty()) return false;
  WorldDocument world;
  world.has_blocks = true;
  world.blocks = std::exchange(WorldBuilder::pending_world_blocks, QVariantList());
  world.scripts = std::exchange(WorldBuilder::pending_world_scripts, QVariantList());
  world.entities = std::exchange(WorldBuilder::pending_world_entities, QVariantList());
  world.lighting = std::exchange(WorldBuilder::pending_world_lighting, QVariantMap());
  // The project path and the pre-play snapshot stay for the components and the way back.
  const qsizetype scripts = world.scripts.size(), entities = world.entities.size();
  _play_world(std::move(world), [scripts, entities](int built) {
    engine::print(QStringLiteral("🎮 World loaded from editor: %1 blocks, %2 scripts, %3 entities")
                      .arg(built)
                      .arg(scripts)
                      .arg(entities));
  });
  return true;
}

bool GameRoot::_load_argument_world() {
  for (const QString& arg : _services.arguments) {
    if (!arg.endsWith(QLatin1String(".json"), Qt::CaseInsensitive)) continue;
    WorldDocument world = WorldDocument::read(arg);
    if (!world.has_blocks) continue;
    _play_world(std::move(world), [arg](int built) {
      engine::print(QStringLiteral("🎮 World loaded from file: %1 (%2 blocks)").arg(arg).arg(built));
    });
    return true;
  }
  return false;
}

void GameRoot::_load_default_world() {
  engine::print(QStringLiteral("🎮 Empty world - loading default platform"));
  _world_entities.clear();
  _build_light_set();
  WorldFile file = WorldFile::read(engine::Resources::path(WorldBuilder::DEFAULT_WORLD_PATH));
  WorldBlocks blocks(std::move(file.blocks));
  if (blocks.isEmpty()) {
    engine::print(QStringLiteral("🎮 No default world file found - empty world"));
    return;
  }
  const int built = _build_blocks(std::move(blocks));
  engine::print(QStringLiteral("🎮 Default platform built from JSON: %1 blocks").arg(built));
}

// Every loading branch: blocks, entities, lights, lighting, scripts, in that order.
void GameRoot::_play_world(WorldDocument world, std::function<void(int built)> done) {
  WorldBlocks blocks = std::exchange(world.blocks, WorldBlocks());
  _build_blocks_then(std::move(blocks), [this, world = std::move(world), done = std::move(done)](int built) {
    _world_entities = engine::deep_copy(QVariant(world.entities)).toList();
    _build_light_set();
    apply_world_lighting(world.lighting);
    _start_scripts(world.scripts);
    if (done) done(built);
  });
}

void GameRoot::_build_blocks_then(WorldBlocks records, std::function<void(int built)> done) {
  const quint64 generation = ++_build_generation;
  if (records.size() <= BUILD_SLICE || !tree()) {
    _world_built(_build_blocks(std::move(records)), done);
    return;
  }
  _building_world = true;
  _build_in_slices(std::move(records), std::move(done), generation);
}

engine::Task<> GameRoot::_build_in_slices(WorldBlocks records, std::function<void(int built)> done, quint64 generation) {
  const int total = int(records.size());
  engine::ProgressScope shown(&tree()->progress(), QStringLiteral("Building the world"), total);
  int built = 0;
  for (int at = 0; at < total; at += BUILD_SLICE) {
    if (generation != _build_generation) co_return;
    engine::Node3D* root = world_root();
    if (!root) break;
    // Each record goes once it is built, as a whole build does.
    built += int(records.build(root, at, BUILD_SLICE).size());
    shown.advance(std::min(total, at + BUILD_SLICE));
    co_await tree()->next_frame(this);
  }
  if (generation != _build_generation) co_return;
  _world_built(built, done);
}

void GameRoot::_world_built(int built, const std::function<void(int built)>& done) {
  _building_world = false;
  if (done) done(built);
  if (std::exchange(_start_up_waits, false)) _finish_start_up();
  _send_held_worlds();
}

// The file's records are not needed once their blocks stand.
int GameRoot::_build_blocks(WorldBlocks&& records) {
  engine::Node3D* root = world_root();
  if (!root) return 0;
  WorldBlocks taken = std::move(records);
  return int(taken.build_all(root).size());
}

// Component nodes come from the entity records.
void GameRoot::_build_components() {
  GameWorldHost::build(this);
  _reindex_blocks();
}

void GameRoot::_show_notice(const QString& text) {
  if (Hud* h = hud()) h->show_notice(text);
}
