#pragma once

#include "engine/audio/audio_stream.h"
#include "engine/core/task.h"
#include "engine/scene/node3d.h"
#include "world/sound_record.h"

#include <QPointer>
#include <functional>

namespace engine {
class AudioPlayer;
class AudioPlayer3D;
}  // namespace engine
class AssetLoader;

// The node of one Sound entity: plays a project sound file (Path) or an
// uploaded one (AssetId, which wins) from where it stands. In the game an
// enabled sound starts by itself once it has its audio; in the Studio
// (editor_mode) it never does, and preview() plays it without position.
// Children: "Player" (positional), "PreviewPlayer", "SoundAssetLoader".
class SoundNode : public engine::Node3D {
  Q_OBJECT
public:
  static constexpr qint64 PLAY_LOG_INTERVAL_MS = 60000;

  explicit SoundNode(const QString& name = QStringLiteral("Sound"));
  ~SoundNode() override;

  // Set by the host before apply.
  QString project_path;
  bool editor_mode = false;
  // Milliseconds for spacing the play lines (tests put their own clock here).
  std::function<qint64()> clock_ms;

  // Takes the whole record again and rebuilds from it; keeps loaded audio.
  void apply(const QVariantMap& entity);
  void apply(const SoundRecord& record);
  // From the start; in editor mode only with allow_editor.
  void play_once(bool allow_editor = false);
  void preview();
  void stop();
  // The positional player only; a preview does not count.
  bool is_playing() const;
  void set_enabled(bool on);

  const SoundRecord& record() const { return _record; }
  bool is_asset_pending() const { return _asset_pending; }

protected:
  void enter_tree() override;

private:
  void _ensure_player();
  void _start_asset_load();
  void _on_asset_resolved(const QString& ref, const QString& path, const QString& kind);
  void _on_asset_failed(const QString& ref, const QString& message);
  // Plays now, or once the node is in the tree and a frame has passed.
  void _start_when_able();
  engine::Task<> _start_after_entering();
  bool _may_start() const;

  SoundRecord _record;
  QString _last_path;
  QString _asset_ref;
  engine::AudioStreamRef _asset_stream;
  engine::AudioStreamRef _path_stream;
  bool _asset_pending = false;
  bool _preview_waits = false;
  bool _start_on_enter = false;
  qint64 _last_play_log_ms = -1;
  QPointer<engine::AudioPlayer3D> _player;
  QPointer<engine::AudioPlayer> _preview_player;
  QPointer<AssetLoader> _loader;
};
