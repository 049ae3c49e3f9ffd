#pragma once

#include "support/timing.h"

// An OpenGL 3.3 core context on an offscreen surface with a framebuffer of a
// given size, for the benchmarks that draw (run them under Xvfb).

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <algorithm>
#include <memory>
#include <vector>

struct OffscreenGL {
  QOpenGLContext ctx;
  QOffscreenSurface surface;
  std::unique_ptr<QOpenGLFramebufferObject> fbo;
  QOpenGLExtraFunctions* gl = nullptr;

  // False when no OpenGL 3.3 context can be made here.
  bool make(int width, int height) {
    QSurfaceFormat fmt;
    fmt.setRenderableType(QSurfaceFormat::OpenGL);
    fmt.setVersion(3, 3);
    fmt.setProfile(QSurfaceFormat::CoreProfile);
    fmt.setDepthBufferSize(24);
    ctx.setFormat(fmt);
    surface.setFormat(fmt);
    surface.create();
    if (!ctx.create() || !ctx.makeCurrent(&surface) || ctx.format().version() < qMakePair(3, 3)) return false;
    gl = ctx.extraFunctions();
    QOpenGLFramebufferObjectFormat ff;
    ff.setAttachment(QOpenGLFramebufferObject::Depth);
    fbo = std::make_unique<QOpenGLFramebufferObject>(width, height, ff);
    return true;
  }
};

