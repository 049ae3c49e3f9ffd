/*
 * Lets the script tests describe a world as lists of records, play it in a real game scene and
 * read back what reached the developer console. SetUp registers a scene factory that swaps the
 * scene's HUD for one whose console appends to dev_lines. play() then writes the records to a
 * world file, selects that file and opens the scene, so the factory has to be registered before
 * the first play(). The static builders make the records, and the tests read dev_lines afterwards.
 */
#pragma once

// A game scene that plays a world given as records, with a developer console
// that keeps every line written to it.

#include "../game_fixture.h"
#include "client/console_overlay.h"
#include "engine/core/variant_util.h"
#include "engine/scene/mesh_node.h"
#include "game/game_script_host.h"
#include "game/game_world_host.h"
#include "zollua/zollua_runtime.h"

#include <QList>

struct DevLine {
  QString text;
  engine::Color colour;
};

class RecordingConsole : public ConsoleOverlay {
public:
  // The list is borrowed: it belongs to the fixture and has to outlive the console.
  explicit RecordingConsole(QList<DevLine>* lines) : _lines(lines) {}
  void setup(OverlayHost*) override {}
  void open() override { _open = true; }
  void close() override { _open = false; }
  bool is_open() const override { return _open; }
  void log_line(const QString& text, const engine::Color& colour) override { _lines->append({text, colour}); }

private:
  QList<DevLine>* _lines;
  bool _open = false;
};

class ScriptSceneTest : public GameSceneTest {
protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    // The body runs when a scene is created, not here, so services() and transport are read as
    // they stand at that moment. The base SetUp has to come first.
    zvtest::tree().register_scene(QString::fromLatin1(Bootstrap::GAME_SCENE), [this] {
      GameRoot* r = GameScene::create(services());
      Hud* plain = r->hud();
      // The old HUD leaves the root before it is deleted, so the root keeps no pointer to it and
      // holds one HUD at a time.
      r->remove_child(plain);
      delete plain;
      Hud::Overlays overlays;
      overlays.dev_console = [this] { return new RecordingConsole(&dev_lines); };
      auto* hud = new Hud(QString::fromLatin1(Hud::NODE_NAME), overlays);
      hud->set_transport(transport.get());
      r->add_child(hud);
      return r;
    });
  }

  // Plays a world of these records offline and runs its first frame.
  GameRoot* play(const QVariantList& blocks, const QVariantList& scripts = {}, const QVariantList& entities = {}) {
    // The counter gives each play() in a test its own file name, world_1.json, then world_2.json.
    const QString path = write_world(QStringLiteral("world_%1.json").arg(++_worlds),
                                     QVariantMap{{"blocks", blocks}, {"scripts", scripts}, {"entities", entities}});
    play_file(path);
    return open();
  }

  // Block records as world files hold them (lower-case keys).
  static QVariantMap brick(const QString& id, engine::vec3 pos, engine::vec3 size = engine::vec3(1.0f), const QString& parent = {}) {
    return QVariantMap{{"id", id},           {"name", id},         {"x", pos.x},         {"y", pos.y},
                       {"z", pos.z},         {"size_x", size.x},   {"size_y", size.y},   {"size_z", size.z},
                       {"parent_id", parent}};
  }
  static QVariantMap script(const QString& id, const QString& source, const QString& parent = {}) {
    return QVariantMap{{"Id", id}, {"Name", id}, {"ParentId", parent}, {"Source", source}};
  }
  static QVariantMap entity(const QString& id, const QString& type, const QString& parent = {}, const QVariantMap& more = {}) {
    QVariantMap e{{"Id", id}, {"Type", type}, {"ParentId", parent}};
    // Entries in more win over the three basic keys when they share a name.
    for (auto it = more.constBegin(); it != more.constEnd(); ++it) e.insert(it.key(), it.value());
    return e;
  }

  static GameScriptHost& host(GameRoot* r) { return r->script_host(); }
  static engine::MeshNode* block_node(GameRoot* r, const QString& id) { return r->script_host().live_block(id); }

  QStringList dev_texts() const {
    QStringList out;
    for (const DevLine& l : dev_lines) out << l.text;
    return out;
  }

  QList<DevLine> dev_lines;

private:
  int _worlds = 0;
};
