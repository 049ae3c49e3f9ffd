/*
 * Plays a stream through one voice and keeps the node's process running only while that voice
 * plays.
 */
#include "engine/audio/audio_player.h"

#include "engine/audio/audio_server.h"

namespace engine {

AudioPlayer::AudioPlayer(const QString& name) : Node(name) {}
AudioPlayer::~AudioPlayer() = default;

void AudioPlayer::set_volume_db(float db) {
  _volume_db = db;
  _voice.set_gain(AudioServer::db_to_linear(db));
}

void AudioPlayer::play(double from_seconds) {
  _voice.set_gain(AudioServer::db_to_linear(_volume_db));
  _voice.play(false, from_seconds);
  set_process(_voice.is_playing());
}

void AudioPlayer::stop() {
  _voice.stop();
  set_process(false);
}

void AudioPlayer::process(double delta) {
  if (_voice.update(delta)) {
    // Switched off before the signal, so a handler that calls play() again keeps its processing
    // on.
    set_process(false);
    Q_EMIT finished();
  }
}

void AudioPlayer::exit_tree() { stop(); }

}  // namespace engine
