/*
 * Shows a 3D scene in a widget and decides when a new frame is worth drawing. Each frame of the
 * scene tree compares the scene, the materials and the camera set here with what was noted after
 * the last drawing, and asks the GL child for a repaint when they differ and the rate allows. The
 * child then draws with this object's renderer and calls back to note what was shown. Without
 * OpenGL 3.3 there is no child, and the methods that need one return early or give empty results.
 */
#include "engine/render/viewport3d.h"

#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/viewport_gl_widget.h"
#include "engine/ui/progress_line.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/material.h"
#include "engine/scene/render_scene.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QResizeEvent>
#include <QScreen>
#include <QSurfaceFormat>

namespace engine {

bool Viewport3D::gl_available() {
  static int state = -1;
  if (state >= 0) return state == 1;
  // Stored before the tests, so each early return below leaves a lasting no. Call this only once
  // the application object exists: an earlier call settles the answer as no for the whole process.
  state = 0;
  const QString platform = QGuiApplication::platformName();
  if (!qGuiApp || platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return false;
  QSurfaceFormat fmt;
  fmt.setRenderableType(QSurfaceFormat::OpenGL);
  fmt.setVersion(3, 3);
  fmt.setProfile(QSurfaceFormat::CoreProfile);
  QOpenGLContext ctx;
  ctx.setFormat(fmt);
  if (!ctx.create() || ctx.isOpenGLES() || ctx.format().version() < qMakePair(3, 3)) return false;
  QOffscreenSurface surf;
  surf.setFormat(ctx.format());
  surf.create();
  if (!surf.isValid() || !ctx.makeCurrent(&surf)) return false;
  ctx.doneCurrent();
  state = 1;
  return true;
}

Viewport3D::Viewport3D(QWidget* parent) : QWidget(parent), _renderer(std::make_unique<GLRenderer>()) {
  setMinimumSize(16, 16);
  setFocusPolicy(Qt::StrongFocus);
  if (gl_available()) {
    _gl = new ViewportGLWidget(this);
    _gl->setGeometry(rect());
    _gl->lower();
  } else {
    static bool reported = false;
    if (!reported) {
      reported = true;
      print_warning(QStringLiteral("Viewport3D: no OpenGL 3.3 context; the 3D view stays empty"));
    }
  }
  _clock.start();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    if (screen->refreshRate() >= 1.0) _max_rate = screen->refreshRate();
  }
  if (SceneTree* tree = SceneTree::instance()) {
    connect(tree, &SceneTree::draw_requested, this, &Viewport3D::_on_tree_frame);
    // Long work of the tree shows along the view's bottom edge.
    _progress_line = new ProgressLine(&tree->progress(), this);
  }
}

void Viewport3D::set_max_draw_rate(double per_second) { _max_rate = per_second > 0.0 ? per_second : 60.0; }

bool Viewport3D::_changed_since_drawn() const {
  if (_draw_asked || Material::global_revision() != _drawn_materials) return true;
  const quint64 scene_id = _scene ? _scene->id() : 0;
  if (scene_id != _drawn_scene || (_scene && _scene->change_count() != _drawn_changes)) return true;
  if (!_camera) return false;
  // A camera of another scene pushes to that one: compare what it would draw.
  CameraRecord now;
  _camera->write_render_record(now);
  return now.transform.origin != _drawn_camera.transform.origin || now.transform.basis != _drawn_camera.transform.basis ||
         now.fov != _drawn_camera.fov || now.near != _drawn_camera.near || now.far != _drawn_camera.far;
}

void Viewport3D::_note_drawn() {
  _draw_asked = false;
  _drawn_materials = Material::global_revision();
  _drawn_scene = _scene ? _scene->id() : 0;
  _drawn_changes = _scene ? _scene->change_count() : 0;
  if (_camera) _camera->write_render_record(_drawn_camera);
  _last_draw_ns = _clock.nsecsElapsed();
  ++_frames_drawn;
}

void Viewport3D::_on_tree_frame() {
  if (!_gl || !isVisible() || !_changed_since_drawn()) return;
  // A change within the interval stays pending and is drawn by a later frame.
  const double interval_ns = 1e9 / _max_rate;
  // Reported before the rate check, so a change that has to wait counts as activity too.
  if (SceneTree* tree = SceneTree::instance()) tree->note_activity();
  // The tenth of slack absorbs timer jitter: at 60 a second the interval is 16.7 ms, and a tick
  // after 15.5 ms still draws instead of waiting for the next one. The first frame is never held
  // back.
  if (_frames_drawn > 0 && double(_clock.nsecsElapsed() - _last_draw_ns) < interval_ns * 0.9) return;
  _gl->update();
}

Viewport3D::~Viewport3D() {
  // Deleted here and not left to QWidget, which deletes children after the members are gone: the
  // child's destructor still uses _renderer to release its GL objects.
  delete _gl;
  _gl = nullptr;
}

void Viewport3D::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (_gl) _gl->setGeometry(rect());
  if (Camera3D* cam = camera()) cam->set_viewport_size(vec2(float(width()), float(height())));
}

void Viewport3D::set_scene(RenderScene* scene) {
  _scene = scene;
  _draw_asked = true;
  if (_gl) _gl->update();
}

Camera3D* Viewport3D::camera() const {
  if (_camera) return _camera;
  return _scene ? _scene->current_camera() : nullptr;
}

bool Viewport3D::has_gl() const { return _gl && _gl->gl_ok(); }

QImage Viewport3D::grab_image() {
  if (!_gl) return QImage();
  // The grab may be what first initializes GL, so gl_ok() is asked after it.
  QImage img = _gl->grabFramebuffer();
  return _gl->gl_ok() ? img : QImage();
}

QString Viewport3D::adapter_name() const { return has_gl() ? _renderer->adapter_name() : QString(); }

int Viewport3D::draw_calls() const { return _renderer->stats().draw_calls; }

int Viewport3D::object_count() const { return _renderer->stats().objects; }

double Viewport3D::prepare_ms() const { return _renderer->stats().prepare_ms; }

}  // namespace engine
