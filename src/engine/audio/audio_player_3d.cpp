/*
 * Plays a stream from the place of its node. While it plays, each process call moves the program's
 * one listener to the scene's current camera, hands the voice the position and distance settings,
 * and then checks whether the stream has ended.
 */
#include "engine/audio/audio_player_3d.h"

#include "engine/audio/audio_server.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/render_scene.h"

namespace engine {

AudioPlayer3D::AudioPlayer3D(const QString& name) : Node3D(name) {}
AudioPlayer3D::~AudioPlayer3D() = default;

void AudioPlayer3D::set_volume_db(float db) {
  _volume_db = db;
  _voice.set_gain(AudioServer::db_to_linear(db));
}

void AudioPlayer3D::_update_spatial() {
  _follow_camera();
  _voice.set_spatial(global_position(), _unit_size, _attenuation == Attenuation::Disabled ? 0.0f : _max_distance,
                     _attenuation == Attenuation::Disabled ? 0.0f : 1.0f);
}

void AudioPlayer3D::_follow_camera() const {
  // The camera that draws this player's scene hears it (one listener for the program).
  if (RenderScene* scene = RenderScene::of(this)) {
    if (Camera3D* cam = scene->current_camera()) AudioServer::instance()->set_listener_transform(cam->global_transform());
  }
}

float AudioPlayer3D::distance_gain() const {
  if (_attenuation == Attenuation::Disabled) return 1.0f;
  // Moves the shared listener although the method is const, so the distance is measured from the
  // current camera.
  _follow_camera();
  const float d = glm::length(global_position() - AudioServer::instance()->listener_transform().origin);
  if (_max_distance > 0.0f && d > _max_distance) return 0.0f;
  // The floor keeps the reference above zero. With a unit size of 10, a distance of 5 gives 1 and
  // one of 40 gives 0.25.
  const float ref = std::max(_unit_size, 0.001f);
  return d <= ref ? 1.0f : ref / d;
}

void AudioPlayer3D::play(double from_seconds) {
  _voice.set_gain(AudioServer::db_to_linear(_volume_db));
  _voice.play(true, from_seconds);
  // Placed at once, without waiting for the first process call.
  _update_spatial();
  set_process(_voice.is_playing());
}

void AudioPlayer3D::stop() {
  _voice.stop();
  set_process(false);
}

void AudioPlayer3D::process(double delta) {
  _update_spatial();
  if (_voice.update(delta)) {
    set_process(false);
    Q_EMIT finished();
  }
}

void AudioPlayer3D::exit_tree() {
  stop();
  Node3D::exit_tree();
}

}  // namespace engine
