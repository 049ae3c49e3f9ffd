#pragma once

#include "engine/audio/audio_stream.h"
#include "engine/core/node.h"
#include "engine/scene/texture.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace engine {
class HttpRequest;
}  // namespace engine

// Turns an asset reference ("astid:<n>") into a file of the per-user asset
// cache, asking the web service for the file's address and downloading it when
// the cache has no usable copy. One request at a time; freeing the loader
// cancels a transfer in flight without a signal.
class AssetLoader : public engine::Node {
  Q_OBJECT
public:
  enum class Stage { Idle = 0, Describing = 1, Downloading = 2 };

  // The built-in site address, used until the face names the site it uses.
  static constexpr const char* BASE_URL = "https://zolvar.example";
  static constexpr const char* CACHE_DIR = "asset_cache";
  static constexpr double TIMEOUT_S = 90.0;
  static constexpr int CHUNK_SIZE = 65536;
  static inline const QStringList AUDIO_EXTS{QStringLiteral("wav"), QStringLiteral("ogg"), QStringLiteral("mp3")};
  static inline const QStringList IMAGE_EXTS{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                             QStringLiteral("webp"), QStringLiteral("gif")};

  explicit AssetLoader(const QString& name = QStringLiteral("AssetLoader"));
  ~AssetLoader() override;

  // Exactly one resolved or failed follows; a cache hit and a refusal before
  // any web request come before this returns. expected_kind "image" or
  // "sound" limits the cache search to that kind ("" takes either).
  void request(const QString& ref, const QString& expected_kind = QString());
  Stage stage() const { return _stage; }

  // The asset number of an asset reference, or 0.
  static int parse_id(const QString& ref);
  static bool is_asset_ref(const QString& ref) { return parse_id(ref) > 0; }
  // "sound", "image" or "" for a file extension (any case).
  static QString kind_for_ext(const QString& ext);
  static QString cache_dir_path();
  // A usable cached file of the asset, or "". Deletes a cached image whose
  // bytes name another image type than its extension.
  static QString find_cached(int id, const QString& expected_kind = QString());
  // By the file's extension; null for another extension or a file that does not load.
  static engine::AudioStreamRef load_audio(const QString& path);
  static engine::TexturePtr load_texture(const QString& path);

  // The web service's address for every loader: the face's site (set at its
  // start), BASE_URL while none is set.
  static QString base_url();
  static void set_base_url(const QString& url);

Q_SIGNALS:
  void resolved(const QString& ref, const QString& path, const QString& kind);
  void failed(const QString& ref, const QString& message);

private:
  engine::HttpRequest* _ensure_http();
  void _on_http_finished();
  void _on_description();
  void _on_download();
  void _fail(const QString& message);
  void _drop_transfer();

  QString _ref;
  int _id = 0;
  QString _expected_kind;
  Stage _stage = Stage::Idle;
  QString _url;
  QString _kind;
  QString _target;   // asset_cache/<id>.<ext>
  QString _partial;  // beside it, of no kind until renamed
  QPointer<engine::HttpRequest> _http;
};
