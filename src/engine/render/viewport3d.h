#pragma once

#include "engine/scene/camera3d.h"
#include "engine/scene/render_scene.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace engine {

class GLRenderer;
class ProgressLine;
class ViewportGLWidget;

// A widget that shows a RenderScene through its current camera (or the one
// set here). The 3D image is drawn by an OpenGL 3.3 child widget
// (a QOpenGLWidget) that lies under every other child, so HUDs and panels
// added as children are composited over it; mouse and key events reach this
// widget. Where no OpenGL 3.3 context can be made (headless, the offscreen
// platform) there is no GL child: the viewport says so once on the console
// and draws nothing.
class Viewport3D : public QWidget {
  Q_OBJECT
public:
  explicit Viewport3D(QWidget* parent = nullptr);
  ~Viewport3D() override;

  RenderScene* scene() const { return _scene; }
  void set_scene(RenderScene* scene);
  // Null: the scene's current camera.
  void set_camera(Camera3D* camera) { _camera = camera; }
  Camera3D* camera() const;

  // Draws a frame now and returns it (a null image without GL).
  QImage grab_image();
  bool has_gl() const;
  QString adapter_name() const;
  int draw_calls() const;
  int object_count() const;
  // CPU milliseconds of the last frame's preparation.
  double prepare_ms() const;
  GLRenderer* renderer() const { return _renderer.get(); }

  // Whether this process can make an OpenGL 3.3 core context (tested once).
  static bool gl_available();

  // The view draws only when what it shows changed (a node pushed a change to
  // its scene, a material changed, its own camera moved, or request_draw()),
  // and at most max_draw_rate() times a second; otherwise it costs nothing.
  void request_draw() { _draw_asked = true; }
  // Draws a second: the screen's refresh rate, or 60 where none is known.
  double max_draw_rate() const { return _max_rate; }
  void set_max_draw_rate(double per_second);
  // The line that shows long work along the bottom edge (null without a tree).
  ProgressLine* progress_line() const { return _progress_line; }
  // Frames this view has drawn (checks and benchmarks).
  quint64 frames_drawn() const { return _frames_drawn; }
  // Milliseconds spent in those frames' GL drawing, summed (benchmarks).
  double drawing_ms() const { return _drawing_ms; }
  // GL runs behind the calls that give it work: with this on, each frame's
  // drawing waits for the work to be done, so drawing_ms() holds all of it.
  void set_drawing_finished(bool on) { _finish_drawing = on; }

Q_SIGNALS:
  void frame_drawn();

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  friend class ViewportGLWidget;
  // The tree's frame ended: draw when something changed and the rate allows.
  void _on_tree_frame();
  bool _changed_since_drawn() const;
  // What was shown when the last frame was drawn.
  void _note_drawn();
  quint64 _drawn_scene = 0;
  quint64 _drawn_changes = 0;
  quint64 _drawn_materials = 0;
  CameraRecord _drawn_camera;
  bool _draw_asked = true;
  double _max_rate = 60.0;
  qint64 _last_draw_ns = 0;
  quint64 _frames_drawn = 0;
  double _drawing_ms = 0.0;
  bool _finish_drawing = false;
  QPointer<RenderScene> _scene;
  QPointer<Camera3D> _camera;
  std::unique_ptr<GLRenderer> _renderer;
  ViewportGLWidget* _gl = nullptr;
  ProgressLine* _progress_line = nullptr;
  QElapsedTimer _clock;
};

}  // namespace engine
