/*
 * Checks decoding, playback and distance gain through the audio classes on a device that makes no
 * sound. Tones are written with libsndfile into the test home, loaded as streams and given to
 * players that hang in the scene tree. A playing tone is followed by pumping frames until the
 * player's finished signal has set a flag. The audio server and the tree are shared by the tests,
 * so the volume is put back and the nodes are deleted before a test ends.
 */
#include "engine/audio/audio_player.h"
#include "engine/audio/audio_player_3d.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream.h"
#include "engine/scene/camera3d.h"
#include "support/sound_files.h"
#include "support/test_util.h"

#include <QFile>
#include <cmath>
#include <gtest/gtest.h>
#include <sndfile.h>

using namespace engine;

namespace {

// A short sine tone in the test's home; returns the path.
QString write_tone(const QString& name, int format, int channels, double seconds) {
  const QString path = zvtest::temp_home() + "/" + name;
  // EXPECT is used because gtest's ASSERT macros return without a value and so do not compile in a
  // function that returns one. After a failed write the path still goes back, and loading it then
  // fails in the caller.
  EXPECT_TRUE(zvtest::write_tone(path, format, channels, seconds)) << sf_strerror(nullptr);
  return path;
}

// The predicate pumps the frame itself, so the scene moves on while the wait polls. The caller
// must have connected a handler that sets the flag, or the wait can only run out its limit.
template <class P> bool play_to_end(P& player, bool* finished) {
  return zvtest::wait_until([&] {
    zvtest::pump_frames(1);
    return *finished;
  }, 4000);
}

}  // namespace

TEST(Audio, NullDeviceOpens) {
  EXPECT_TRUE(AudioServer::has_device()) << "ALSOFT_DRIVERS=null gives a silent device";
  AudioServer::instance()->set_master_volume_db(-6.0f);
  EXPECT_FLOAT_EQ(AudioServer::instance()->master_volume_db(), -6.0f);
  // Back to 0 dB, since the server is one instance for the whole program and later tests play
  // through it.
  AudioServer::instance()->set_master_volume_db(0.0f);
  // Decibels become amplitude as 10^(dB/20): -80 gives 10^-4 = 0.0001, and 6.0206 gives 2.
  EXPECT_NEAR(AudioServer::db_to_linear(-80.0f), 0.0001f, 1e-6);
  EXPECT_NEAR(AudioServer::db_to_linear(6.0206f), 2.0f, 1e-3);
}

TEST(Audio, WavAndOggStreamsDecodeAndPlayToTheirEnd) {
  struct Case { const char* file; int format; int channels; AudioStream::Format kind; };
  const Case cases[] = {
      {"tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, AudioStream::Format::Wav},
      {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, AudioStream::Format::OggVorbis},
      {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, AudioStream::Format::Mp3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto stream = AudioStream::load(write_tone(c.file, c.format, c.channels, 0.15));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->format(), c.kind);
    EXPECT_EQ(stream->channels(), c.channels);
    // MP3 adds encoder padding.
    EXPECT_NEAR(stream->length_seconds(), 0.15, c.kind == AudioStream::Format::Mp3 ? 0.08 : 0.01);

    auto* player = new AudioPlayer();
    zvtest::tree().root()->add_child(player);
    bool finished = false;
    // Connected before play, so that even a very short tone cannot end unheard.
    QObject::connect(player, &AudioPlayer::finished, [&] { finished = true; });
    player->set_stream(stream);
    player->play();
    EXPECT_TRUE(player->is_playing());
    ASSERT_TRUE(play_to_end(*player, &finished));
    EXPECT_FALSE(player->is_playing());
    player->queue_free();
    // queue_free puts the deletion off, so a frame is pumped for it before the next format is
    // tried.
    zvtest::pump_frames(1);
  }
}

TEST(Audio, LoopingNeverFinishesAndStopIsSilent) {
  auto stream = AudioStream::load(write_tone("loop.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 0.05));
  ASSERT_TRUE(stream);
  stream->set_loop(true);
  auto* player = new AudioPlayer3D();
  zvtest::tree().root()->add_child(player);
  int finished = 0;
  QObject::connect(player, &AudioPlayer3D::finished, [&] { ++finished; });
  player->set_stream(stream);
  player->play();
  // Returning false on purpose makes the wait use its whole limit, which gives the short tone time
  // to wrap round.
  zvtest::wait_until([&] { zvtest::pump_frames(1); return false; }, 200);
  EXPECT_TRUE(player->is_playing());
  player->stop();
  EXPECT_FALSE(player->is_playing());
  // Two more frames give a late finished signal the chance to show up in the count before it is
  // checked.
  zvtest::pump_frames(2);
  EXPECT_EQ(finished, 0);
  // Replaying after the loop flag is cleared ends normally.
  stream->set_loop(false);
  player->play();
  bool done = false;
  QObject::connect(player, &AudioPlayer3D::finished, [&] { done = true; });
  ASSERT_TRUE(play_to_end(*player, &done));
  // Deleting the player drops its connections while the locals that the handlers capture still
  // exist.
  delete player;
}

TEST(Audio, PositionalFalloffFollowsTheNode) {
  AudioServer::instance()->set_listener_transform(Transform3D());
  auto* parent = new Node3D("Holder");
  auto* p = new AudioPlayer3D();
  parent->add_child(p);
  zvtest::tree().root()->add_child(parent);
  p->set_unit_size(4.5f);
  p->set_max_distance(30.0f);
  struct Case { float x; float gain; };
  // The gain is unit size over distance, capped at 1 and cut to 0 beyond the maximum distance: 4.5
  // / 9 = 0.5, 4.5 / 29 is about 0.155, and 31 lies past 30.
  const Case cases[] = {{0.0f, 1.0f}, {4.5f, 1.0f}, {9.0f, 0.5f}, {29.0f, 4.5f / 29.0f}, {31.0f, 0.0f}};
  for (const Case& c : cases) {
    parent->set_position(vec3(c.x, 0, 0));  // the parent moves, the player follows
    // No frame is pumped after the move, so the gain has to come from the parent's position as it
    // is now.
    EXPECT_NEAR(p->distance_gain(), c.gain, 1e-4) << c.x;
  }
  // The current camera of the scene is the listener.
  parent->set_position(vec3(0, 0, 0));
  auto* cam = new Camera3D();
  zvtest::tree().root()->add_child(cam);
  cam->make_current();
  // The camera moves after it was made current, so the listener must follow it and not keep a copy
  // from that moment. The distance is 9 again, hence a gain of 0.5.
  cam->set_position(vec3(0, 0, 9));
  EXPECT_NEAR(p->distance_gain(), 0.5f, 1e-4);
  EXPECT_EQ(AudioServer::instance()->listener_transform().origin, vec3(0, 0, 9));
  p->set_attenuation(AudioPlayer3D::Attenuation::Disabled);
  EXPECT_FLOAT_EQ(p->distance_gain(), 1.0f);
  delete cam;
  delete parent;
}

TEST(Audio, BadInputGivesNoStream) {
  // The name ends in .wav but the bytes are text: the content decides, not the extension.
  EXPECT_FALSE(AudioStream::from_bytes(QByteArray("not a sound at all, just text"), "x.wav"));
  EXPECT_FALSE(AudioStream::load(zvtest::temp_home() + "/missing.ogg"));
  // Bytes read through Qt (resources take the same path).
  QFile f(write_tone("mem.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 0.05));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // No name is passed here, so the format has to be found from the bytes alone.
  auto s = AudioStream::from_bytes(f.readAll());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->kind(), "wav");
  // A player without a stream does not play.
  AudioPlayer p;
  p.play();
  EXPECT_FALSE(p.is_playing());
}
