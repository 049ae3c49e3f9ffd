// Loaders against the local web service's program: the first run fills the
// cache with one description and one file request per asset, the next one is
// answered from the cache; the image is drawn and the sound plays.

#include "engine/audio/audio_player_3d.h"
#include "engine/geometry/primitives.h"
#include "engine/render/viewport3d.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/environment.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/world3d.h"
#include "engine/scene/world_environment.h"
#include "support/pixels.h"
#include "support/sound_files.h"
#include "support/test_util.h"
#include "support/web_service_process.h"
#include "support/world_shot.h"
#include "world/asset_loader.h"
#include "world/sound_node.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace engine;

namespace {

// Either signal sets done, so success reads as done with an empty message. If neither signal comes
// in time, done stays false and both strings are empty.
struct Outcome {
  bool done = false;
  bool sync = false;
  QString path;
  QString message;
};

// Runs one request on a loader of its own and waits up to ten seconds for its answer. Since each
// call makes a new loader, a repeat can only be quick because of the files on disk, not because of
// something the loader remembers. Callers test done before they trust an empty message.
Outcome resolve(const QString& ref, const QString& kind) {
  AssetLoader loader;
  auto out = std::make_shared<Outcome>();
  QObject::connect(&loader, &AssetLoader::resolved, [out](const QString&, const QString& p, const QString&) {
    out->done = true;
    out->path = p;
  });
  QObject::connect(&loader, &AssetLoader::failed, [out](const QString&, const QString& m) {
    out->done = true;
    out->message = m;
  });
  loader.request(ref, kind);
  // Taken before the event loop runs again, so it is true only if a signal was emitted inside
  // request itself.
  out->sync = out->done;
  zvtest::wait_until([&] { return out->done; }, 10000);
  return *out;
}

}  // namespace

// The assets are added to the database before the service starts on it. The cache checks come
// first and need no graphics; without OpenGL 3.3 the test is skipped from there on, and drawing
// and sound are not covered.
TEST(AssetService, LiveLoadersFillTheCacheOnceThenTheImageShowsAndTheSoundPlays) {
  // Declared before the service, so it is destroyed after it: the database file is still there for
  // as long as the service object lives.
  QTemporaryDir dir;
  const QString data = dir.filePath("web.sqlite");
  QImage badge(64, 64, QImage::Format_RGBA8888);
  badge.fill(QColor(255, 128, 0));
  // Two differently coloured halves make a mirrored picture fail as well as a missing one.
  for (int y = 0; y < 64; ++y)
    for (int x = 32; x < 64; ++x) badge.setPixelColor(x, y, QColor(0, 90, 255));
  ASSERT_TRUE(badge.save(dir.filePath("badge.png")));
  ASSERT_TRUE(zvtest::write_tone(dir.filePath("chime.ogg"), zvtest::OGG_FORMAT, 1, 3.0));
  const QString program = QStringLiteral(ZV_WEB_STANDIN);
  const QString image_id = zvtest::web_admin(program, data, {"add-asset", "image", "Badge", dir.filePath("badge.png")});
  const QString sound_id = zvtest::web_admin(program, data, {"add-asset", "sound", "Chime", dir.filePath("chime.ogg")});
  // The tool's output is the new id as text. Any other output turns into 0 in toInt and is printed
  // with the failure.
  ASSERT_GT(image_id.toInt(), 0) << image_id.toStdString();
  ASSERT_GT(sound_id.toInt(), 0) << sound_id.toStdString();

  zvtest::WebServiceProcess service(program, data);
  // The port is read only after the first complete line of output has arrived.
  ASSERT_TRUE(service.wait_for("\n"));
  ASSERT_GT(service.port(), 0) << service.output().toStdString();
  AssetLoader::set_base_url(QStringLiteral("http://127.0.0.1:%1").arg(service.port()));
  // Ids from a new database can coincide with those of files cached earlier, which would then be
  // taken for the new assets.
  QDir(AssetLoader::cache_dir_path()).removeRecursively();

  const Outcome image = resolve("astid:" + image_id, "image");
  ASSERT_TRUE(image.done && image.message.isEmpty()) << image.message.toStdString();
  EXPECT_EQ(image.path, QDir(AssetLoader::cache_dir_path()).filePath(image_id + ".png"));
  QFile uploaded(dir.filePath("badge.png"));
  QFile cached(image.path);
  ASSERT_TRUE(uploaded.open(QIODevice::ReadOnly) && cached.open(QIODevice::ReadOnly));
  // Byte for byte, so the file is stored as uploaded and not encoded again.
  EXPECT_EQ(cached.readAll(), uploaded.readAll());
  const Outcome sound = resolve("astid:" + sound_id, "sound");
  ASSERT_TRUE(sound.done && sound.message.isEmpty()) << sound.message.toStdString();
  EXPECT_EQ(sound.path, QDir(AssetLoader::cache_dir_path()).filePath(sound_id + ".ogg"));

  // Again: straight from the cache, and the service saw one of each request.
  EXPECT_TRUE(resolve("astid:" + image_id, "image").sync);
  EXPECT_TRUE(resolve("astid:" + sound_id, "sound").sync);
  ASSERT_TRUE(service.wait_for(" 200\n"));
  // Lets late log lines come in before counting; otherwise a surplus request could go unnoticed.
  zvtest::wait_until([] { return false; }, 300);
  const QString log = service.output();
  // The blank after the id matters: with id 1, a request for asset 12 logs "assets/12 200" and is
  // not counted.
  EXPECT_EQ(log.count(QStringLiteral("GET /api/assets/%1 200\n").arg(image_id)), 1) << log.toStdString();
  EXPECT_EQ(log.count(QStringLiteral("GET /api/assets/%1 200\n").arg(sound_id)), 1) << log.toStdString();
  EXPECT_EQ(log.count(QStringLiteral("GET /uploads/")), 2) << log.toStdString();

  if (!Viewport3D::gl_available()) GTEST_SKIP() << "no OpenGL 3.3 here";
  auto* world = new World3D();
  zvtest::tree().root()->add_child(world);
  auto env = Environment::create();
  env->background_mode = Environment::Background::Color;
  env->background_color = Color(0.1f, 0.1f, 0.15f);
  auto* env_node = new WorldEnvironment();
  env_node->set_environment(env);
  world->add_child(env_node);

  auto material = StandardMaterial::create();
  // Without shading the pixels show the texture's own colours, which the narrow tolerances below
  // depend on.
  material->set_shading_mode(StandardMaterial::ShadingMode::Unshaded);
  material->set_albedo_texture(AssetLoader::load_texture(image.path));
  ASSERT_TRUE(material->albedo_texture());
  auto* board = new MeshNode("Board");
  // The board spans -1 to 1 in x, so the points sampled later at -0.5 and 0.5 lie in the middle of
  // each half.
  board->set_mesh(Primitives::quad(vec2(2.0f), material));
  world->add_child(board);

  auto* cam = new Camera3D();
  world->add_child(cam);
  cam->set_position(vec3(0.0f, 0.0f, 3.0f));
  cam->look_at(vec3(0.0f));
  cam->make_current();

  // The sound asset, as the game hears it: at the board, started by itself.
  auto* chime = new SoundNode("Sound_chime");
  board->add_child(chime);
  // The sound file is cached by now, so two frames are enough for it to start without waiting for
  // the network.
  chime->apply(QVariantMap{{"AssetId", "astid:" + sound_id}, {"Range", 30.0}});
  zvtest::pump_frames(2);
  ASSERT_TRUE(chime->is_playing());
  auto* player = qobject_cast<AudioPlayer3D*>(chime->find_child("Player", false));
  ASSERT_TRUE(player);
  EXPECT_FLOAT_EQ(player->distance_gain(), 1.0f);  // 3 m away, full level up to 4.5 m
  // An advancing position shows that audio is really being consumed, which is_playing alone would
  // not.
  EXPECT_TRUE(zvtest::wait_until([&] { return player->playback_position() > 0.2; }, 3000));

  const QImage shot = zvtest::shoot_world(world, cam, 640, 400);
  ASSERT_FALSE(shot.isNull());
  if (qEnvironmentVariableIsSet("ZV_KEEP_SHOTS")) shot.save(qEnvironmentVariable("ZV_KEEP_SHOTS") + "/asset_badge.png");
  // The picture's left half is orange and its right half blue, as uploaded.
  const vec3 left = zvtest::mean_rgb(shot, cam->unproject_position(vec3(-0.5f, 0.0f, 0.0f)), 5);
  const vec3 right = zvtest::mean_rgb(shot, cam->unproject_position(vec3(0.5f, 0.0f, 0.0f)), 5);
  EXPECT_NEAR(left.x, 255.0f, 12.0f);
  EXPECT_NEAR(left.y, 128.0f, 12.0f);
  EXPECT_NEAR(left.z, 0.0f, 12.0f);
  EXPECT_NEAR(right.x, 0.0f, 12.0f);
  EXPECT_NEAR(right.z, 255.0f, 12.0f);
  // The corner lies outside the board and shows the background, whose red of 0.1 is about 26 of
  // 255; a board filling the view would put orange, near 255, here.
  const vec3 corner = zvtest::mean_rgb(shot, vec2(10.0f, 10.0f), 3);
  EXPECT_LT(corner.x, 60.0f);

  // Only the world is deleted by hand; the nodes made above were attached below it with add_child.
  delete world;
  // The base URL is static and would otherwise still point at this service in later tests of the
  // same process.
  AssetLoader::set_base_url(QString());
}
