#pragma once

#include <QImage>
#include <QWidget>

// A picture that fills its whole area with its proportions kept: the
// overflow is cut off on the longer side.
class CoverPicture : public QWidget {
  Q_OBJECT
public:
  explicit CoverPicture(QWidget* parent = nullptr);
  void set_image(const QImage& image);
  const QImage& image() const { return _image; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QImage _image;
};
