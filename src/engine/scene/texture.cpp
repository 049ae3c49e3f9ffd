/*
 * Gives each texture built from an image a process-wide id, and bumps the revision when the image
 * is replaced while the id stays.
 */
#include "engine/scene/texture.h"

namespace engine {

namespace {
quint64 g_next_texture_id = 1;
}

Texture::Texture(const Image& image) : _image(image), _id(g_next_texture_id++) {}

std::shared_ptr<Texture> Texture::load(const QString& path) {
  auto img = Image::load(path);
  if (!img) return nullptr;
  // Mipmaps are made before the texture takes its copy of the image.
  img->generate_mipmaps();
  auto t = std::make_shared<Texture>(*img);
  t->_source = path;
  return t;
}

void Texture::set_image(const Image& image) {
  _image = image;
  ++_revision;
}

}  // namespace engine
