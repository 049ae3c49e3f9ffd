#include "engine/render/viewport_gl_widget.h"

#include "engine/core/console.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/viewport3d.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/render_scene.h"

#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>

namespace engine {

ViewportGLWidget::ViewportGLWidget(Viewport3D* owner) : QOpenGLWidget(owner), _owner(owner) {
  QSurfaceFormat fmt = format();
  fmt.setRenderableType(QSurfaceFormat::OpenGL);
  fmt.setVersion(3, 3);
  fmt.setProfile(QSurfaceFormat::CoreProfile);
  fmt.setDepthBufferSize(24);
  fmt.setStencilBufferSize(8);
  fmt.setSamples(0);
  setFormat(fmt);
  // Input goes to the viewport, which users subclass or filter.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

ViewportGLWidget::~ViewportGLWidget() {
  // The base class destroys the context after this body has run: its
  // aboutToBeDestroyed would call _release on a half-destroyed object.
  if (QOpenGLContext* ctx = context()) disconnect(ctx, nullptr, this, nullptr);
  _release();
}

void ViewportGLWidget::_release() {
  if (!_gl_ok || !context()) return;
  makeCurrent();
  _owner->_renderer->release();
  doneCurrent();
  _gl_ok = false;
}

void ViewportGLWidget::initializeGL() {
  QOpenGLContext* ctx = context();
  const bool usable = ctx && ctx->isValid() && !ctx->isOpenGLES() && ctx->format().version() >= qMakePair(3, 3);
  if (!usable) {
    print_warning(QStringLiteral("Viewport3D: the OpenGL context is not 3.3 core; the 3D view stays empty"));
    return;
  }
  connect(ctx, &QOpenGLContext::aboutToBeDestroyed, this, &ViewportGLWidget::_release, Qt::UniqueConnection);
  _gl_ok = _owner->_renderer->initialize(ctx->extraFunctions());
}

void ViewportGLWidget::paintGL() {
  if (!_gl_ok) return;
  const qreal dpr = devicePixelRatioF();
  Camera3D* cam = _owner->camera();
  // Cameras measure screen points in the widget's own (logical) pixels, as mouse events do.
  if (cam) cam->set_viewport_size(vec2(float(width()), float(height())));
  // A camera set on the viewport may belong to another scene: it hands over its record itself.
  CameraRecord own;
  const CameraRecord* rec = nullptr;
  if (_owner->_camera) {
    _owner->_camera->write_render_record(own);
    rec = &own;
  }
  QElapsedTimer drawing;
  drawing.start();
  _owner->_renderer->render(_owner->_scene, rec, defaultFramebufferObject(), int(width() * dpr), int(height() * dpr));
  if (_owner->_finish_drawing) context()->functions()->glFinish();
  _owner->_drawing_ms += double(drawing.nsecsElapsed()) / 1e6;
  // After the drawing: what the renderer itself set up while drawing is no change.
  _owner->_note_drawn();
  Q_EMIT _owner->frame_drawn();
}

}  // namespace engine
