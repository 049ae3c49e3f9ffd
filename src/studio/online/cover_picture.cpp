/*
 * Paints an image scaled to cover the widget, and nothing while the image is null or the widget
 * has no area.
 */
#include "studio/online/cover_picture.h"

#include <QPainter>

CoverPicture::CoverPicture(QWidget* parent) : QWidget(parent) {}

void CoverPicture::set_image(const QImage& image) {
  _image = image;
  update();
}

void CoverPicture::paintEvent(QPaintEvent*) {
  if (_image.isNull() || width() <= 0 || height() <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QSizeF img = _image.size();
  // The larger ratio leaves no gap: a 400x400 image in a 200x100 widget gives max(0.5, 0.25) =
  // 0.5, so a 400x200 part is drawn, starting at y = 100.
  const double scale = std::max(width() / img.width(), height() / img.height());
  // The source part that covers the whole area, centred.
  const QSizeF src(width() / scale, height() / scale);
  const QRectF from((img.width() - src.width()) / 2.0, (img.height() - src.height()) / 2.0, src.width(), src.height());
  p.drawImage(QRectF(rect()), _image, from);
}
