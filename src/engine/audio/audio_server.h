#pragma once

#include "engine/math/math.h"

#include <QObject>
#include <QString>

namespace engine {

// The audio output: the default device, the master bus (listener gain, in dB,
// with mute) and the listener's place. Opened on first use; without a device
// everything runs silent (players still time their sounds) after one line.
class AudioServer : public QObject {
  Q_OBJECT
public:
  static AudioServer* instance();
  // Opens the device on first call; false when running silent.
  static bool has_device();
  // Whether a device is open now (never opens one).
  static bool is_open();
  // Changes whenever the device is opened anew (buffers of an older one are void).
  static quint64 device_generation();

  ~AudioServer() override;

  QString device_name() const { return _device_name; }
  void set_master_volume_db(float db);
  float master_volume_db() const { return _master_db; }
  void set_master_mute(bool mute);
  bool is_master_muted() const { return _muted; }

  // The listener: position and the camera's basis (-Z forward, +Y up).
  void set_listener_transform(const Transform3D& t);
  const Transform3D& listener_transform() const { return _listener; }

  // Closes the device (players fall silent); the next use opens it again.
  void shutdown();

  static float db_to_linear(float db);
  static float linear_to_db(float linear);

private:
  AudioServer();
  bool _open();
  void _apply_gain();

  void* _device = nullptr;
  void* _context = nullptr;
  bool _tried = false;
  QString _device_name;
  float _master_db = 0.0f;
  bool _muted = false;
  Transform3D _listener;
};

}  // namespace engine
