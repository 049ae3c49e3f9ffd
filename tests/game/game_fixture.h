/*
 * Gives a test a game scene whose session, transport and callbacks it controls. SetUp registers
 * the scene factories and makes a fresh session and transport; the test then fills in the fields,
 * often through write_world() and play_file(), and calls open(). The factory calls services() at
 * that moment, so a field changed later does not reach a scene that is already open. TearDown
 * leaves the game scene before it destroys what the scene points to.
 */
#pragma once

// A game scene opened in the test tree as the scene tree opens it, with its
// own client session and transport (not in the tree), and the other faces'
// scenes standing in as bare nodes.

#include "client/client_session.h"
#include "engine/core/json.h"
#include "engine/core/node.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/node3d.h"
#include "game/game_root.h"
#include "game/game_scene.h"
#include "game/hud.h"
#include "shell/bootstrap.h"
#include "shell/network_manager.h"
#include "support/console_capture.h"
#include "support/test_util.h"
#include "world/world_builder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

class GameSceneTest : public ::testing::Test {
protected:
  static constexpr const char* BLANK_SCENE = "test/blank";

  void SetUp() override {
    engine::SceneTree& t = zvtest::tree();
    for (const char* name : {Bootstrap::STUDIO_SCENE, Bootstrap::CLIENT_MENU_SCENE, BLANK_SCENE}) {
      const QString scene = QString::fromLatin1(name);
      t.register_scene(scene, [scene] { return new engine::Node(scene); });
    }
    // The factory holds this fixture, so the game scene may be opened only while the fixture is
    // alive.
    t.register_scene(QString::fromLatin1(Bootstrap::GAME_SCENE), [this] { return GameScene::create(services()); });
    session = std::make_unique<ClientSession>();
    transport = std::make_unique<NetworkManager>();
    clear_hand_over();
  }

  // The order matters: the scene was given raw pointers to the session and the transport, so it is
  // replaced and given two frames to go away before either is reset.
  void TearDown() override {
    zvtest::tree().change_scene(QString::fromLatin1(BLANK_SCENE));
    zvtest::pump_frames(2);
    clear_hand_over();
    transport.reset();
    session.reset();
  }

  // These are static and outlive a scene. They are cleared before and after a test so that a world
  // handed over in one cannot show up in the next.
  static void clear_hand_over() {
    WorldBuilder::pending_world_blocks.clear();
    WorldBuilder::pending_world_scripts.clear();
    WorldBuilder::pending_world_entities.clear();
    WorldBuilder::pending_world_lighting.clear();
    WorldBuilder::pending_editor_snapshot.clear();
    WorldBuilder::pending_project_path.clear();
  }

  // Session and transport are lent, not given: the fixture stays their owner. The callbacks are
  // empty unless the test has set them.
  GameServices services() {
    GameServices s;
    s.session = session.get();
    s.transport = transport.get();
    s.set_playing = set_playing;
    s.arguments = arguments;
    s.quit = quit;
    return s;
  }

  // Opens the game scene as the tree would and runs its first frame (queued steps included).
  GameRoot* open() {
    zvtest::tree().change_scene(QString::fromLatin1(Bootstrap::GAME_SCENE));
    zvtest::pump_frames(1);
    return root();
  }
  GameRoot* root() const { return qobject_cast<GameRoot*>(zvtest::tree().current_scene()); }
  QString scene_name() const { return zvtest::tree().current_scene_name(); }

  // A client-mode session that plays the given world file.
  void play_file(const QString& path, const QString& mode = QStringLiteral("offline")) {
    session->client_mode = true;
    session->mode = mode;
    session->world_path = path;
  }

  static QString write_world(const QString& name, const QVariant& doc) {
    return write_text(name, engine::Json::write(doc));
  }
  // Replaces a file of the same name. The QFile closes as it goes out of scope, so the text is on
  // disk before the caller uses the path.
  static QString write_text(const QString& name, const QByteArray& text) {
    const QString path = QDir(zvtest::temp_home()).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return path;
  }
  static QVariantMap block(const QString& id, double x, double y, double z, const QString& type = QStringLiteral("Cube")) {
    return QVariantMap{{"Id", id}, {"Type", type}, {"X", x}, {"Y", y}, {"Z", z}};
  }
  // Counts the blocks collected from the nodes under the world root, that is, what was built and
  // not what the file listed.
  static int block_count(GameRoot* r) { return int(WorldBuilder::collect_blocks_from_nodes(r->world_root()).size()); }

  std::unique_ptr<ClientSession> session;
  std::unique_ptr<NetworkManager> transport;
  std::function<void(const QString&, const QString&, int)> set_playing;
  std::function<void()> quit;
  QStringList arguments;
  // Built with the fixture, so it is in place before SetUp and spans every open() of a test.
  zvtest::ConsoleCapture console;
};
