/*
 * Plays one sound from a record, taking its stream from a project file or from an asset that may
 * arrive later by signal. Applying a record sets the player's levels, chooses the stream and then
 * starts or stops it. Two flags carry a wish that cannot be met yet: one waits for the node to
 * enter the tree, the other for a preview's asset. Editor mode blocks the automatic starts, and
 * previews there use a separate, non-positional player.
 */
#include "world/sound_node.h"

#include "engine/audio/audio_player.h"
#include "engine/audio/audio_player_3d.h"
#include "engine/core/clock.h"
#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "world/asset_loader.h"
#include "world/project_sounds.h"

SoundNode::SoundNode(const QString& name) : engine::Node3D(name), clock_ms([] { return engine::Clock::msec(); }) {}

SoundNode::~SoundNode() = default;

void SoundNode::enter_tree() {
  engine::Node3D::enter_tree();
  _ensure_player();
  // The flag is cleared as it is read, so leaving and entering the tree again does not repeat the
  // start.
  if (std::exchange(_start_on_enter, false)) _start_after_entering();
}

void SoundNode::_ensure_player() {
  if (_player) return;
  _player = new engine::AudioPlayer3D(QStringLiteral("Player"));
  add_child(_player);
}

void SoundNode::apply(const QVariantMap& entity) { apply(SoundRecord::from_entity(entity)); }

void SoundNode::apply(const SoundRecord& record) {
  _ensure_player();
  // Stored and levelled first: an asset already in the cache arrives within
  // the load below and must find the new values.
  _record = record;
  _player->set_volume_db(float(record.volume_db()));
  const SoundRecord::Falloff falloff = record.falloff();
  _player->set_attenuation(falloff.attenuated ? engine::AudioPlayer3D::Attenuation::InverseDistance
                                              : engine::AudioPlayer3D::Attenuation::Disabled);
  _player->set_max_distance(falloff.max_distance);
  _player->set_unit_size(falloff.unit_size);

  // Only a changed id drops the stream and loads again; applying the same record keeps what has
  // arrived.
  if (record.asset_id != _asset_ref) {
    _asset_ref = record.asset_id;
    _asset_stream.reset();
    _asset_pending = false;
    if (!_asset_ref.isEmpty()) _start_asset_load();
  }
  // Also retries when the last load gave nothing and no asset is set, so a file added later is
  // found by the next apply.
  if (record.path != _last_path || (!_path_stream && _asset_ref.isEmpty())) {
    _last_path = record.path;
    _path_stream = ProjectSounds::load_stream(record.path, project_path);
  }
  // An asset id wins over the path even while it is loading, so the path's sound is not heard in
  // the meantime.
  const engine::AudioStreamRef stream = _asset_ref.isEmpty() ? _path_stream : _asset_stream;
  // The comparison keeps a repeated apply from setting the same stream again under a playing
  // sound.
  if (_player->stream() != stream) _player->set_stream(stream);
  if (stream) stream->set_loop(record.looped);

  if (editor_mode) {
    if (_player->is_playing()) _player->stop();
    return;
  }
  if (record.enabled && stream) {
    _start_when_able();
  } else {
    _start_on_enter = false;
    if (_player->is_playing()) _player->stop();
  }
}

// Refuses while already playing, so applying a record again does not restart the sound.
bool SoundNode::_may_start() const {
  return _player && _player->stream() && _record.enabled && !editor_mode && !_player->is_playing();
}

void SoundNode::_start_when_able() {
  if (!is_inside_tree()) {
    _start_on_enter = true;
    return;
  }
  if (_may_start()) _player->play();
}

// Tests everything again after the frame, since the node may have left the tree or been disabled
// meanwhile.
engine::Task<> SoundNode::_start_after_entering() {
  co_await tree()->next_frame(this);
  if (is_inside_tree() && _may_start()) _player->play();
}

void SoundNode::_start_asset_load() {
  if (!AssetLoader::is_asset_ref(_asset_ref)) {
    engine::print_warning(QStringLiteral("⚠️ Sound: invalid AssetID '%1'").arg(_asset_ref));
    return;
  }
  // Set before the request, because a cached asset can answer within that call; set afterwards, it
  // would stay true for good.
  _asset_pending = true;
  if (_loader) {
    // Freeing the loader cancels its transfer; nothing of it arrives later.
    _loader->disconnect(this);
    remove_child(_loader);
    delete _loader;
  }
  _loader = new AssetLoader(QStringLiteral("SoundAssetLoader"));
  add_child(_loader);
  // Both signals are connected before the request for the same reason: an immediate answer would
  // otherwise be lost.
  connect(_loader, &AssetLoader::resolved, this, &SoundNode::_on_asset_resolved);
  connect(_loader, &AssetLoader::failed, this, &SoundNode::_on_asset_failed);
  _loader->request(_asset_ref, QStringLiteral("sound"));
}

void SoundNode::_on_asset_resolved(const QString& ref, const QString& path, const QString& kind) {
  // An answer for an id that has since been replaced is dropped.
  if (ref != _asset_ref) return;
  _asset_pending = false;
  if (kind != QLatin1String("sound")) {
    engine::print_warning(QStringLiteral("⚠️ Sound: %1 is not a sound asset").arg(ref));
    return;
  }
  const engine::AudioStreamRef stream = AssetLoader::load_audio(path);
  if (!stream) {
    engine::print_warning(QStringLiteral("⚠️ Sound: could not load audio for %1").arg(ref));
    return;
  }
  _asset_stream = stream;
  stream->set_loop(_record.looped);
  _player->set_stream(stream);
  if (editor_mode) {
    if (std::exchange(_preview_waits, false)) preview();
    return;
  }
  if (_record.enabled) _start_when_able();
}

void SoundNode::_on_asset_failed(const QString& ref, const QString&) {
  if (ref == _asset_ref) _asset_pending = false;
}

// Unlike the automatic start, this plays even if the sound is already playing. In the editor it
// does nothing unless allow_editor is set.
void SoundNode::play_once(bool allow_editor) {
  if (!_player) return;
  if (editor_mode && !allow_editor) return;
  if (!_record.enabled) {
    engine::print(QStringLiteral("🔇 sound_play: sound is disabled (Enabled = false): ") + _record.path);
    return;
  }
  if (!_player->stream()) {
    // Only an asset can still arrive, so only then is the wish kept; it is met by a preview in
    // editor mode.
    if (!_asset_ref.isEmpty()) _preview_waits = allow_editor;
    engine::print(QStringLiteral("🔇 sound_play: file failed to load — check Path/AssetId: ") +
                  (_asset_ref.isEmpty() ? _record.path : _asset_ref));
    return;
  }
  if (!is_inside_tree()) {
    engine::print(QStringLiteral("🔇 sound_play: sound node is not in the scene: ") + _record.path);
    return;
  }
  _player->play();
  const qint64 now = clock_ms();
  // Limits the log line only, never the playing. A negative time means nothing has been logged
  // yet, so the first play is reported.
  if (_last_play_log_ms < 0 || now - _last_play_log_ms > PLAY_LOG_INTERVAL_MS) {
    _last_play_log_ms = now;
    engine::print(QStringLiteral("🔊 sound_play: %1 (stream=%2)").arg(_record.path, _player->stream()->kind()));
  }
}

// Without a stream the wish is stored, and _on_asset_resolved calls this again once the asset is
// there.
void SoundNode::preview() {
  if (!_player) return;
  if (!_player->stream()) {
    if (!_asset_ref.isEmpty()) _preview_waits = true;
    return;
  }
  if (!_record.enabled) return;
  if (!_preview_player) {
    _preview_player = new engine::AudioPlayer(QStringLiteral("PreviewPlayer"));
    add_child(_preview_player);
  }
  _preview_player->set_stream(_player->stream());
  // Stream and volume are copied at each preview, so it follows the latest applied record.
  _preview_player->set_volume_db(_player->volume_db());
  _preview_player->play();
}

void SoundNode::stop() {
  // A stop also cancels a preview still waiting for its asset.
  _preview_waits = false;
  if (_preview_player && _preview_player->is_playing()) _preview_player->stop();
  if (_player && _player->is_playing()) _player->stop();
}

bool SoundNode::is_playing() const { return _player && _player->is_playing(); }

// Turning it on starts nothing by itself, but an asset still loading will start when it arrives,
// as that handler reads this flag.
void SoundNode::set_enabled(bool on) {
  _record.enabled = on;
  if (!on && _player && _player->is_playing()) _player->stop();
}
