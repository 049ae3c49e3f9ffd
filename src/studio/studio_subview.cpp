/*
 * Builds a 3D view in two halves, a widget laid out in the panel and a world with a current camera
 * under the owner node. They are joined only in show(), so make() has to come first.
 */
#include "studio/studio_subview.h"

#include "engine/render/viewport3d.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/world3d.h"

#include <QVBoxLayout>
#include <QWidget>

StudioSubview StudioSubview::make(QWidget* panel, engine::Node* owner) {
  StudioSubview v;
  v.container = new engine::Viewport3D(panel);
  v.container->setObjectName(QStringLiteral("ViewportContainer"));
  v.container->setFocusPolicy(Qt::NoFocus);
  auto* box = new QVBoxLayout(panel);
  // Zero margins let the view reach the panel's edges.
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(v.container);

  v.world = new engine::World3D(QStringLiteral("SubViewport"));
  owner->add_child(v.world);
  v.camera = new engine::Camera3D(QStringLiteral("Camera3D"));
  v.world->add_child(v.camera);
  v.camera->set_position(engine::vec3(0.0f, 5.0f, 8.0f));
  v.camera->set_rotation(engine::vec3(-0.3f, 0.0f, 0.0f));
  v.camera->make_current();
  // Taken once from the panel's size at this moment; a later resize has to be passed to the camera
  // by someone else.
  v.camera->set_viewport_size(engine::vec2(float(panel->width()), float(panel->height())));
  return v;
}

void StudioSubview::show() const {
  container->set_scene(world->render_scene());
  container->set_camera(camera);
}
