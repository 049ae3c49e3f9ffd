/*
 * Loads, converts, edits and saves pictures. Loaded and newly made pictures are held as RGBA8888,
 * which the pixel methods rely on when they step four bytes per pixel; failed loads warn on the
 * console and return nullopt.
 */
#include "engine/scene/image.h"

#include "engine/core/console.h"
#include "engine/core/resources.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace engine {

Image::Image(int width, int height, const Color& fill) {
  // Negative sizes become 0, which gives a null QImage that is_empty() reports; filling it does
  // nothing.
  _img = QImage(std::max(width, 0), std::max(height, 0), QImage::Format_RGBA8888);
  _img.fill(QColor::fromRgbF(fill.r, fill.g, fill.b, fill.a));
}

Image Image::from_qimage(const QImage& image) {
  Image out;
  if (!image.isNull()) out._img = image.convertToFormat(QImage::Format_RGBA8888);
  return out;
}

std::optional<Image> Image::load(const QString& path) {
  QImageReader reader(path);
  // Applies the orientation stored in the file, such as a photo's EXIF rotation.
  reader.setAutoTransform(true);
  QImage img = reader.read();
  if (img.isNull()) {
    print_warning(QStringLiteral("Image: cannot read %1 (%2)").arg(path, reader.errorString()));
    return std::nullopt;
  }
  return from_qimage(img);
}

std::optional<Image> Image::load_resource(const QString& relative) {
  const QString p = Resources::path(relative);
  if (p.isEmpty()) {
    print_warning(QStringLiteral("Image: resource not found: %1").arg(relative));
    return std::nullopt;
  }
  return load(p);
}

std::optional<Image> Image::load_from_data(const QByteArray& bytes) {
  QBuffer buf;
  buf.setData(bytes);
  buf.open(QIODevice::ReadOnly);
  QImageReader reader(&buf);
  QImage img = reader.read();
  if (img.isNull()) {
    print_warning(QStringLiteral("Image: cannot decode %1 bytes (%2)").arg(bytes.size()).arg(reader.errorString()));
    return std::nullopt;
  }
  return from_qimage(img);
}

Color Image::get_pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return Color(0, 0, 0, 0);
  // Goes by scan line because rows may be padded. The const version doesn't detach shared pixel
  // data, so reading makes no copy.
  const uchar* p = _img.constScanLine(y) + x * 4;
  return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}

void Image::set_pixel(int x, int y, const Color& c) {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return;
  // Detaches first if another QImage shares the pixels, so copies of this image keep theirs.
  uchar* p = _img.scanLine(y) + x * 4;
  p[0] = uchar(Color::to_byte(c.r));
  p[1] = uchar(Color::to_byte(c.g));
  p[2] = uchar(Color::to_byte(c.b));
  p[3] = uchar(Color::to_byte(c.a));
}

bool Image::save_png(const QString& path) const { return !is_empty() && _img.save(path, "PNG"); }

QByteArray Image::to_png() const {
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  // Saving a null image writes nothing, so the result is then an empty array.
  _img.save(&buf, "PNG");
  return out;
}

}  // namespace engine
