#pragma once

#include "engine/math/color.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

namespace engine {

// A picture held as 8-bit RGBA (straight alpha). Loads PNG, JPEG and WebP from
// plain files, Qt resources (":/…") or bytes.
class Image {
public:
  Image() = default;
  Image(int width, int height, const Color& fill = Color(0, 0, 0, 0));
  // Converted to 8-bit RGBA.
  static Image from_qimage(const QImage& image);

  // A path as given (file or ":/…"); nullopt and one console line when it cannot be read.
  static std::optional<Image> load(const QString& path);
  // A shipped resource by its relative path ("textures/spawn.png"), see Resources.
  static std::optional<Image> load_resource(const QString& relative);
  static std::optional<Image> load_from_data(const QByteArray& bytes);

  bool is_empty() const { return _img.isNull() || _img.width() == 0 || _img.height() == 0; }
  int width() const { return _img.width(); }
  int height() const { return _img.height(); }

  Color get_pixel(int x, int y) const;
  void set_pixel(int x, int y, const Color& c);
  // Row-major RGBA bytes; bytes_per_line() may exceed width * 4.
  uchar* bits() { return _img.bits(); }
  const uchar* bits() const { return _img.constBits(); }
  int bytes_per_line() const { return _img.bytesPerLine(); }

  // Set by whoever wants the texture made from this image to carry mipmaps.
  void generate_mipmaps() { _mipmaps = true; }
  bool has_mipmaps() const { return _mipmaps; }

  const QImage& qimage() const { return _img; }
  bool save_png(const QString& path) const;
  QByteArray to_png() const;

private:
  QImage _img;  // always QImage::Format_RGBA8888
  bool _mipmaps = false;
};

}  // namespace engine
