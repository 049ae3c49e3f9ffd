/*
 * Drives SoundNode through records passed to apply and checks what becomes audible, from which
 * source and when. The fixture puts two real tones in a temporary project, so a Path resolves to a
 * playable file, while an AssetId goes through the asset cache or the fixture's server. Loading
 * and starting can finish later than the call that asked for them, so tests pump frames or wait on
 * a condition before judging the result, above all before claiming silence. Game nodes start by
 * themselves; editor nodes sound only on request.
 */
#include "engine/audio/audio_player.h"
#include "engine/audio/audio_player_3d.h"
#include "support/console_capture.h"
#include "support/sound_files.h"
#include "world/assets/asset_fixture.h"
#include "world/sound_node.h"

#include <QTemporaryDir>

using engine::AudioPlayer;
using engine::AudioPlayer3D;

namespace {

// A saved project with sounds/x.wav and sounds/y.ogg beside it, and sound
// nodes under the tree's root (game mode unless told).
class SoundNodeTest : public zvtest::AssetFixture {
protected:
  void SetUp() override {
    AssetFixture::SetUp();
    QDir(project.path()).mkpath(QStringLiteral("sounds"));
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without its two
    // tones. The formats differ so that a stream's kind tells which source was used.
    ASSERT_TRUE(zvtest::write_tone(project.filePath("sounds/x.wav"), zvtest::WAV_FORMAT, 1, 5.0));
    ASSERT_TRUE(zvtest::write_tone(project.filePath("sounds/y.ogg"), zvtest::OGG_FORMAT, 1, 5.0));
    project_file = project.filePath("world.zvproj");
  }
  void TearDown() override {
    // The list holds nodes that never entered the tree as well, so each one made is freed here,
    // before the base fixture is torn down.
    for (SoundNode* n : nodes) delete n;
    AssetFixture::TearDown();
  }
  SoundNode* make(bool editor = false, bool in_tree = true) {
    // The number is the list's size before the append, so the names run Sound_e0, Sound_e1 and
    // siblings under the root never share one.
    auto* n = new SoundNode(QStringLiteral("Sound_e%1").arg(nodes.size()));
    n->project_path = project_file;
    n->editor_mode = editor;
    if (in_tree) zvtest::tree().root()->add_child(n);
    nodes << n;
    return n;
  }
  // Null when the node has no such child or it is of another type, so tests assert on it before
  // reading through it.
  static AudioPlayer3D* player(SoundNode* n) { return qobject_cast<AudioPlayer3D*>(n->find_child("Player", false)); }
  static AudioPlayer* preview_player(SoundNode* n) {
    return qobject_cast<AudioPlayer*>(n->find_child("PreviewPlayer", false));
  }
  // A full record whose defaults are enabled, not looped and without a source; keys replaces
  // entries of the same name. A later apply that leaves out Looped therefore sends false and does
  // not keep the earlier value.
  static QVariantMap sound(const QVariantMap& keys = {}) {
    QVariantMap e{{"Id", "e1"}, {"Type", "Sound"}, {"Name", "Sound"}, {"ParentId", "b1"},
                  {"Path", ""},  {"Volume", 1.0},   {"Range", 30.0},    {"Enabled", true},
                  {"Looped", false}, {"Playing", false}};
    for (auto it = keys.begin(); it != keys.end(); ++it) e.insert(it.key(), it.value());
    return e;
  }
  // Writes a tone straight into the loader's cache folder. Named after an asset's number, as 5.ogg
  // for astid:5, it lets the asset load without a request; under another name it only supplies
  // bytes to serve.
  void cache_tone(const QString& name, int format) {
    QDir().mkpath(AssetLoader::cache_dir_path());
    ASSERT_TRUE(zvtest::write_tone(cache_file(name), format, 1, 5.0));
  }

  QTemporaryDir project;
  QString project_file;
  QList<SoundNode*> nodes;
};

}  // namespace

TEST(SoundRecord, LevelAndFalloffFromVolumeAndRange) {
  // Volume is a linear factor turned into decibels: 20 * log10(2) is 6.0206 and half gives the
  // same below zero. Zero and negative factors have no logarithm and get the floor of -80.
  const std::pair<double, double> levels[] = {{0.0, -80.0}, {-1.0, -80.0}, {1.0, 0.0}, {2.0, 6.0206}, {0.5, -6.0206}};
  for (const auto& [volume, db] : levels) {
    SoundRecord r;
    r.volume = volume;
    EXPECT_NEAR(r.volume_db(), db, 1e-3) << volume;
  }
  struct Case {
    double range;
    bool attenuated;
    float max_distance;
    float unit_size;
  };
  // A range of 0.01 still counts as no falloff. The attenuated rows fit a unit size of 0.15 times
  // the range held between 0.5 and 50: 30 gives 4.5, 2 would give 0.3 and gets 0.5, 1000 would
  // give 150 and gets 50.
  const Case cases[] = {{0.0, false, 10000, 10}, {0.01, false, 10000, 10}, {2.0, true, 2, 0.5},
                        {30.0, true, 30, 4.5},   {1000.0, true, 1000, 50}};
  for (const Case& c : cases) {
    SoundRecord r;
    r.range = c.range;
    const SoundRecord::Falloff f = r.falloff();
    EXPECT_EQ(f.attenuated, c.attenuated) << c.range;
    EXPECT_FLOAT_EQ(f.max_distance, c.max_distance) << c.range;
    EXPECT_FLOAT_EQ(f.unit_size, c.unit_size) << c.range;
  }
  // Keys absent from the entity take the defaults, enabled and range 30, and the asset id loses
  // its surrounding spaces.
  const SoundRecord missing = SoundRecord::from_entity({{"AssetId", "  astid:3 "}});
  EXPECT_EQ(missing.asset_id, "astid:3");
  EXPECT_TRUE(missing.enabled);
  EXPECT_DOUBLE_EQ(missing.range, 30.0);
}

TEST_F(SoundNodeTest, GameStartsAnEnabledSoundAndEnabledOffStopsIt) {
  SoundNode* n = make();
  n->apply(sound({{"Path", "sounds/x.wav"}, {"Volume", 2.0}, {"Range", 0.0}, {"Looped", true}}));
  ASSERT_TRUE(player(n));
  EXPECT_TRUE(n->is_playing());
  EXPECT_NEAR(player(n)->volume_db(), 6.0206, 1e-3);
  EXPECT_EQ(player(n)->attenuation(), AudioPlayer3D::Attenuation::Disabled);
  EXPECT_FLOAT_EQ(player(n)->max_distance(), 10000.0f);
  EXPECT_TRUE(player(n)->stream()->loop());

  // Looped is back to false in this record, so the loop flag must be cleared on the stream even
  // though the sound is being stopped.
  n->apply(sound({{"Path", "sounds/x.wav"}, {"Enabled", false}}));
  EXPECT_FALSE(n->is_playing());
  EXPECT_FALSE(player(n)->stream()->loop());
  n->apply(sound({{"Path", "sounds/x.wav"}}));
  EXPECT_TRUE(n->is_playing());
  n->set_enabled(false);
  EXPECT_FALSE(n->is_playing());

  SoundNode* off = make();
  off->apply(sound({{"Path", "sounds/x.wav"}, {"Enabled", false}}));
  // A start may be deferred by a frame, so silence is only checked after a few have passed.
  zvtest::pump_frames(3);
  EXPECT_FALSE(off->is_playing());
}

TEST_F(SoundNodeTest, OutsideTheTreeItStartsAFrameAfterEntering) {
  SoundNode* n = make(false, false);
  n->apply(sound({{"Path", "sounds/x.wav"}}));
  EXPECT_FALSE(n->is_playing());
  zvtest::tree().root()->add_child(n);
  // Entering the tree does not start the sound within add_child; the start comes with the frames
  // pumped next.
  EXPECT_FALSE(n->is_playing());
  zvtest::pump_frames(2);
  EXPECT_TRUE(n->is_playing());

  // Turned off before it could start: stays silent.
  SoundNode* late = make(false, false);
  late->apply(sound({{"Path", "sounds/x.wav"}}));
  zvtest::tree().root()->add_child(late);
  late->apply(sound({{"Path", "sounds/x.wav"}, {"Enabled", false}}));
  zvtest::pump_frames(3);
  EXPECT_FALSE(late->is_playing());
}

TEST_F(SoundNodeTest, WhatStaysSilent) {
  zvtest::ConsoleCapture console;
  SoundNode* empty = make();
  empty->apply(sound());
  // The same record again repeats the load attempt, hence two messages for two applies.
  empty->apply(sound());
  EXPECT_FALSE(empty->is_playing());
  EXPECT_EQ(console.count(QStringLiteral("🔊 load_stream: file not found: ")), 2);

  SoundNode* bad_ref = make();
  // The Path names a playable file, yet an AssetId that cannot be parsed silences the node: there
  // is no fallback, and no loader child is created.
  bad_ref->apply(sound({{"Path", "sounds/x.wav"}, {"AssetId", "sound42"}}));
  zvtest::pump_frames(2);
  EXPECT_FALSE(bad_ref->is_playing());
  EXPECT_TRUE(console.has(QStringLiteral("⚠️ Sound: invalid AssetID 'sound42'")));
  EXPECT_FALSE(bad_ref->find_child("SoundAssetLoader", false));

  // A failed asset is not asked for again until the AssetId changes.
  SoundNode* missing = make();
  missing->apply(sound({{"Path", "sounds/x.wav"}, {"AssetId", "astid:40"}}));
  EXPECT_TRUE(missing->is_asset_pending());
  ASSERT_TRUE(zvtest::wait_until([&] { return !missing->is_asset_pending(); }));
  missing->apply(sound({{"Path", "sounds/x.wav"}, {"AssetId", "astid:40"}}));
  // The condition is never true, so this simply lets 100 ms pass in which an unwanted second
  // request could reach the server.
  zvtest::wait_until([] { return false; }, 100);
  EXPECT_FALSE(missing->is_playing());
  EXPECT_EQ(server.requests().size(), 1);
  missing->apply(sound({{"Path", "sounds/x.wav"}, {"AssetId", "astid:41"}}));
  EXPECT_TRUE(zvtest::wait_until([&] { return server.requests().size() == 2; }));
  // The wildcard would also find a second loader under a suffixed name, so a count of one shows
  // that changing the id does not pile up loaders.
  EXPECT_EQ(missing->find_children("SoundAssetLoader*", false).size(), 1);

  put("43.ogg", "not vorbis");
  SoundNode* broken = make();
  broken->apply(sound({{"AssetId", "astid:43"}}));
  EXPECT_TRUE(console.has(QStringLiteral("Sound: could not load audio for astid:43")));
  EXPECT_FALSE(broken->is_playing());
}

TEST_F(SoundNodeTest, AnAssetWinsOverThePathAndStartsWhenItArrives) {
  cache_tone("5.ogg", zvtest::OGG_FORMAT);
  SoundNode* cached = make();
  cached->apply(sound({{"Path", "sounds/x.wav"}, {"AssetId", "astid:5"}, {"Looped", true}}));
  // With the file already cached the sound starts inside apply, with no frame or wait between. The
  // kind is ogg although Path names a wav, which proves the asset was chosen.
  EXPECT_TRUE(cached->is_playing());
  EXPECT_EQ(player(cached)->stream()->kind(), "ogg");
  EXPECT_TRUE(player(cached)->stream()->loop());

  cache_tone("src.wav", zvtest::WAV_FORMAT);
  describe(6, "/uploads/6.wav", "sound");
  // The formats are swapped against the case above: the asset is a wav and Path an ogg, so the
  // kind again tells them apart.
  serve("/uploads/6.wav", read(cache_file("src.wav")));
  SoundNode* remote = make();
  remote->apply(sound({{"Path", "sounds/y.ogg"}, {"AssetId", "astid:6"}}));
  EXPECT_FALSE(remote->is_playing());  // nothing plays while the asset loads
  ASSERT_TRUE(zvtest::wait_until([&] { return remote->is_playing(); }));
  EXPECT_EQ(player(remote)->stream()->kind(), "wav");
  EXPECT_TRUE(QFile::exists(cache_file("6.wav")));
}

TEST_F(SoundNodeTest, StudioNeverPlaysByItselfAndPreviewsWithoutPosition) {
  SoundNode* n = make(true);
  n->apply(sound({{"Path", "sounds/x.wav"}}));
  EXPECT_FALSE(n->is_playing());
  n->play_once();
  EXPECT_FALSE(n->is_playing());
  // The argument overrides the editor's silence; without it play_once does nothing here.
  n->play_once(true);
  EXPECT_TRUE(n->is_playing());
  n->apply(sound({{"Path", "sounds/x.wav"}}));  // a record change stops it
  EXPECT_FALSE(n->is_playing());

  n->preview();
  ASSERT_TRUE(preview_player(n));
  EXPECT_TRUE(preview_player(n)->is_playing());
  // The preview has a player of its own, without position, and is_playing does not count it. Yet
  // stop has to reach it too.
  EXPECT_FALSE(n->is_playing());
  n->stop();
  EXPECT_FALSE(preview_player(n)->is_playing());

  n->apply(sound({{"Path", "sounds/x.wav"}, {"Enabled", false}}));
  n->preview();
  EXPECT_FALSE(preview_player(n)->is_playing());
}

TEST_F(SoundNodeTest, PreviewWaitingForItsAssetPlaysWhenItArrives) {
  cache_tone("src.wav", zvtest::WAV_FORMAT);
  describe(7, "/uploads/7.wav", "sound");
  serve("/uploads/7.wav", read(cache_file("src.wav")));
  describe(8, "/uploads/8.wav", "sound");
  serve("/uploads/8.wav", read(cache_file("src.wav")));

  SoundNode* n = make(true);
  n->apply(sound({{"AssetId", "astid:7"}, {"Volume", 0.5}}));
  n->preview();
  // The preview player is created only when there is something to play, so the wait below tests
  // for null before asking whether it plays.
  EXPECT_FALSE(preview_player(n));
  ASSERT_TRUE(zvtest::wait_until([&] { return preview_player(n) && preview_player(n)->is_playing(); }));
  EXPECT_NEAR(preview_player(n)->volume_db(), -6.0206, 1e-3);
  EXPECT_FALSE(n->is_playing());

  // Stop before the asset came: nothing plays when it does.
  SoundNode* stopped = make(true);
  stopped->apply(sound({{"AssetId", "astid:8"}}));
  stopped->preview();
  stopped->stop();
  // Waiting for the load to end matters: checked earlier, the missing player would prove only that
  // the asset had not arrived yet.
  ASSERT_TRUE(zvtest::wait_until([&] { return !stopped->is_asset_pending(); }));
  zvtest::pump_frames(2);
  EXPECT_FALSE(preview_player(stopped));
}

TEST_F(SoundNodeTest, PlayOnceChecksInOrderAndLogsAPlayOncePerMinute) {
  zvtest::ConsoleCapture console;
  qint64 now = 1000;
  SoundNode* n = make();
  // The node reads the test's variable by reference, so adding to now moves its clock without real
  // waiting.
  n->clock_ms = [&] { return now; };
  n->apply(sound({{"Path", "sounds/x.wav"}, {"Enabled", false}}));
  n->play_once();
  EXPECT_TRUE(console.has(QStringLiteral("🔇 sound_play: sound is disabled (Enabled = false): sounds/x.wav")));
  EXPECT_FALSE(n->is_playing());

  n->apply(sound({{"Path", "sounds/x.wav"}}));
  n->play_once();
  now += 10000;
  n->play_once();
  EXPECT_TRUE(n->is_playing());
  EXPECT_EQ(console.count(QStringLiteral("🔊 sound_play: sounds/x.wav (stream=wav)")), 1);
  // The logged play was at 1000 and the one at 11000 stayed quiet. This one comes at 71001, more
  // than a minute after the logged one, so the line appears again.
  now += 60001;
  n->play_once();
  EXPECT_EQ(console.count(QStringLiteral("🔊 sound_play: sounds/x.wav (stream=wav)")), 2);

  SoundNode* loading = make();
  describe(9, "/uploads/9.wav", "sound");
  loading->apply(sound({{"AssetId", "astid:9"}, {"Path", "sounds/x.wav"}}));
  // Called with no wait after apply, while the asset is not there. The message names the AssetId
  // and not the Path, since the asset is the source in force.
  loading->play_once();
  EXPECT_TRUE(console.has(QStringLiteral("🔇 sound_play: file failed to load — check Path/AssetId: astid:9")));

  SoundNode* outside = make(false, false);
  outside->apply(sound({{"Path", "sounds/x.wav"}}));
  outside->play_once();
  EXPECT_TRUE(console.has(QStringLiteral("🔇 sound_play: sound node is not in the scene: sounds/x.wav")));
  EXPECT_FALSE(outside->is_playing());
}
