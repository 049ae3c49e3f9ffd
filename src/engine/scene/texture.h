#pragma once

#include "engine/scene/image.h"

#include <memory>

namespace engine {

// A texture made from an image. The pixels stay on the CPU side; a renderer
// uploads them on first use and again when the revision moves.
class Texture {
public:
  explicit Texture(const Image& image);
  static std::shared_ptr<Texture> from_image(const Image& image) { return std::make_shared<Texture>(image); }
  // Loads a file or ":/…" resource; null (and one console line) when unreadable.
  static std::shared_ptr<Texture> load(const QString& path);

  const Image& image() const { return _image; }
  void set_image(const Image& image);
  int width() const { return _image.width(); }
  int height() const { return _image.height(); }
  bool has_mipmaps() const { return _image.has_mipmaps(); }
  // Where the image was loaded from, empty for built pictures.
  QString source_path() const { return _source; }

  quint64 id() const { return _id; }
  quint64 revision() const { return _revision; }

private:
  Image _image;
  QString _source;
  quint64 _id;
  quint64 _revision = 1;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace engine
