#pragma once

#include <QOpenGLWidget>

namespace engine {

class Viewport3D;

// The GL surface of a Viewport3D: draws its scene with the viewport's renderer.
class ViewportGLWidget : public QOpenGLWidget {
  Q_OBJECT
public:
  explicit ViewportGLWidget(Viewport3D* owner);
  ~ViewportGLWidget() override;
  bool gl_ok() const { return _gl_ok; }

protected:
  void initializeGL() override;
  void paintGL() override;

private:
  void _release();
  Viewport3D* _owner;
  bool _gl_ok = false;
};

}  // namespace engine
