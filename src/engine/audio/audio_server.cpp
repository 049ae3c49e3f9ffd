/*
 * Keeps one OpenAL device and context behind a singleton created on first request, along with the
 * master level, mute and listener pose. The setters store their value first and pass it on only
 * while a context exists; _open replays the stored values, so they may be set before the device
 * opens or across a reopen. A file-wide generation counter rises on each successful open and each
 * shutdown, and holders of OpenAL names compare it with their saved value to tell whether those
 * names still belong to the current context.
 */
#include "engine/audio/audio_server.h"

#include "engine/core/console.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <QCoreApplication>
#include <cmath>

namespace engine {

namespace {
AudioServer* g_server = nullptr;
quint64 g_generation = 0;
}  // namespace

AudioServer* AudioServer::instance() {
  if (!g_server) {
    g_server = new AudioServer();
    // Lives as long as the application; gone before the process ends.
    if (auto* app = QCoreApplication::instance()) {
      QObject::connect(app, &QObject::destroyed, [] {
        delete g_server;
        g_server = nullptr;
      });
    }
  }
  return g_server;
}

bool AudioServer::has_device() {
  AudioServer* s = instance();
  // _tried stays set after a failed attempt, so a machine without a device is probed and warned
  // about once, until shutdown resets the flag.
  if (!s->_tried) s->_open();
  return s->_context != nullptr;
}

bool AudioServer::is_open() { return g_server && g_server->_context; }

quint64 AudioServer::device_generation() { return g_generation; }

AudioServer::AudioServer() = default;

AudioServer::~AudioServer() {
  shutdown();
  if (g_server == this) g_server = nullptr;
}

bool AudioServer::_open() {
  _tried = true;
  ALCdevice* dev = alcOpenDevice(nullptr);
  if (!dev) {
    print_warning(QStringLiteral("🔇 Audio: no output device, running silent"));
    return false;
  }
  ALCcontext* ctx = alcCreateContext(dev, nullptr);
  if (!ctx || !alcMakeContextCurrent(ctx)) {
    if (ctx) alcDestroyContext(ctx);
    alcCloseDevice(dev);
    print_warning(QStringLiteral("🔇 Audio: the output device could not be used, running silent"));
    return false;
  }
  _device = dev;
  _context = ctx;
  ++g_generation;
  const ALCchar* name = alcGetString(dev, ALC_DEVICE_SPECIFIER);
  _device_name = name ? QString::fromUtf8(name) : QString();
  alDistanceModel(AL_NONE);  // each source sets its own falloff
  _apply_gain();
  set_listener_transform(_listener);
  return true;
}

void AudioServer::shutdown() {
  if (_context) {
    // The context must stop being current before it is destroyed, and the device can close only
    // once its contexts are gone.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(_context));
    _context = nullptr;
  }
  if (_device) {
    alcCloseDevice(static_cast<ALCdevice*>(_device));
    _device = nullptr;
  }
  _tried = false;
  ++g_generation;
}

// Amplitude decibels: 0 dB gives 1, and -20 dB gives 10^-1 = 0.1.
float AudioServer::db_to_linear(float db) { return std::pow(10.0f, db / 20.0f); }

// The floor keeps zero and negative input away from log10, so silence reads as about -120 dB.
float AudioServer::linear_to_db(float linear) { return 20.0f * std::log10(std::max(linear, 1e-6f)); }

void AudioServer::set_master_volume_db(float db) {
  _master_db = db;
  _apply_gain();
}

void AudioServer::set_master_mute(bool mute) {
  _muted = mute;
  _apply_gain();
}

void AudioServer::_apply_gain() {
  if (!_context) return;
  alListenerf(AL_GAIN, _muted ? 0.0f : db_to_linear(_master_db));
}

void AudioServer::set_listener_transform(const Transform3D& t) {
  _listener = t;
  if (!_context) return;
  const vec3 p = t.origin;
  const vec3 fwd = -t.basis[2];
  const vec3 up = t.basis[1];
  alListener3f(AL_POSITION, p.x, p.y, p.z);
  // OpenAL takes the orientation as six floats, the forward vector first and then up.
  const float ori[6] = {fwd.x, fwd.y, fwd.z, up.x, up.y, up.z};
  alListenerfv(AL_ORIENTATION, ori);
}

}  // namespace engine
