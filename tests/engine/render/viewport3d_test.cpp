#include "engine/geometry/primitives.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/viewport3d.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/environment.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/node3d.h"
#include "engine/scene/omni_light.h"
#include "engine/scene/procedural_sky_material.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/spot_light.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/world3d.h"
#include "engine/scene/world_environment.h"
#include "support/test_util.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

using namespace engine;

namespace {

// A red box lit by the sun over a grey floor, sky above.
struct SmallScene : ::testing::Test {
  World3D* world = nullptr;
  Camera3D* cam = nullptr;
  MeshNode* box = nullptr;
  DirectionalLight* sun = nullptr;
  WorldEnvironment* env_node = nullptr;
  std::unique_ptr<Viewport3D> view;

  void SetUp() override {
    world = new World3D();
    zvtest::tree().root()->add_child(world);
    auto floor_mat = StandardMaterial::create();
    floor_mat->set_albedo_color(Color(0.5f, 0.5f, 0.5f));
    auto* floor = new MeshNode("Floor");
    floor->set_mesh(Primitives::box(vec3(1), floor_mat));
    floor->set_scale(vec3(40, 0.2f, 40));
    floor->set_position(vec3(0, -0.1f, 0));
    world->add_child(floor);
    auto red = StandardMaterial::create();
    red->set_albedo_color(Color(0.9f, 0.05f, 0.05f));
    box = new MeshNode("Box");
    box->set_mesh(Primitives::box());
    box->set_surface_override_material(0, red);
    box->set_scale(vec3(2, 2, 2));
    box->set_position(vec3(0, 1, 0));
    world->add_child(box);
    sun = new DirectionalLight("Sun");
    sun->set_shadow_enabled(true);
    sun->set_energy(1.2f);
    world->add_child(sun);
    // Sun high in the +x, +z quarter: the shadow falls towards -x, -z.
    sun->look_at(vec3(-1, -1.6f, -0.6f));
    env_node = new WorldEnvironment();
    auto env = Environment::create();
    env->background_mode = Environment::Background::Sky;
    auto sky = ProceduralSkyMaterial::create();
    sky->set_sky_top_color(Color(0.1f, 0.3f, 0.9f));
    sky->set_sky_horizon_color(Color(0.5f, 0.7f, 0.95f));
    env->sky = Sky::create(sky);
    env->ambient_source = Environment::AmbientSource::Color;
    env->ambient_light_color = Color(0.6f, 0.6f, 0.65f);
    env->ambient_light_energy = 0.4f;
    env_node->set_environment(env);
    world->add_child(env_node);
    cam = new Camera3D();
    world->add_child(cam);
    cam->set_position(vec3(4, 5, 9));
    cam->look_at(vec3(-1, 0.5f, 0));

    view = std::make_unique<Viewport3D>();
    view->set_scene(world->render_scene());
    view->resize(320, 240);
    view->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    view.reset();
    delete world;
  }

  QImage frame() {
    QImage img = view->grab_image();
    EXPECT_FALSE(img.isNull());
    if (qEnvironmentVariableIsSet("ZV_SAVE_FRAMES")) {
      static int n = 0;
      img.save(QStringLiteral("/tmp/zv_frame_%1.png").arg(n++));
    }
    return img.convertToFormat(QImage::Format_RGB32);
  }
  QColor at(const QImage& img, const vec3& world_point) {
    const vec2 p = cam->unproject_position(world_point);
    return img.pixelColor(int(p.x), int(p.y));
  }
  static int luma(const QColor& c) { return c.red() + c.green() + c.blue(); }
};

}  // namespace

TEST_F(SmallScene, SkyBoxLitFaceAndShadow) {
  ASSERT_TRUE(view->has_gl()) << "no GL context";
  const QImage img = frame();
  ASSERT_EQ(img.width(), 320);
  EXPECT_FALSE(view->adapter_name().isEmpty());
  // Sky at the top: blue dominates.
  const QColor sky = img.pixelColor(160, 2);
  EXPECT_GT(sky.blue(), sky.red() + 40) << sky.name().toStdString();
  // The box's lit top face is red.
  const QColor top = at(img, vec3(0, 2.0f, 0));
  EXPECT_GT(top.red(), 120) << top.name().toStdString();
  EXPECT_GT(top.red(), top.green() * 2 + 20) << top.name().toStdString();
  // Floor in the box's shadow is darker than open floor.
  const QColor shaded = at(img, vec3(-2.2f, 0.0f, -1.4f));
  const QColor lit = at(img, vec3(3.0f, 0.0f, 2.0f));
  EXPECT_LT(luma(shaded) + 60, luma(lit)) << shaded.name().toStdString() << " vs " << lit.name().toStdString();
  EXPECT_GE(view->draw_calls(), 3);  // floor, box, sky
  EXPECT_EQ(view->object_count(), 2);
}

TEST_F(SmallScene, HiddenAndFreedNodesVanishAndSharedMeshesBatch) {
  ASSERT_TRUE(view->has_gl());
  box->hide();
  QImage img = frame();
  QColor c = at(img, vec3(0, 2.0f, 0));
  EXPECT_LT(c.red(), c.green() + 40) << c.name().toStdString();
  box->show();
  img = frame();
  c = at(img, vec3(0, 2.0f, 0));
  EXPECT_GT(c.red(), c.green() * 2);

  // Fifty boxes of one mesh and one material kind, ten colours: one draw call.
  sun->set_shadow_enabled(false);
  auto mesh = Primitives::box();
  for (int i = 0; i < 50; ++i) {
    auto m = StandardMaterial::create();
    m->set_albedo_color(Color(float(i % 10) / 10.0f, 0.5f, 0.5f));
    auto* b = new MeshNode();
    b->set_mesh(mesh);
    b->set_surface_override_material(0, m);
    b->set_position(vec3(-6 + (i % 10), 0.25f, -4 - i / 10));
    b->set_scale(vec3(0.5f));
    world->add_child(b);
  }
  frame();
  // Floor, red box, the fifty, sky.
  EXPECT_EQ(view->draw_calls(), 4);
  EXPECT_EQ(view->object_count(), 52);
  // Beyond its visibility range a node is not drawn.
  box->set_visibility_range_end(5.0f);
  frame();
  EXPECT_EQ(view->object_count(), 51);
  box->set_visibility_range_end(50.0f);
  frame();
  EXPECT_EQ(view->object_count(), 52);
  delete box;
  box = nullptr;
  frame();
  EXPECT_EQ(view->object_count(), 51);
  EXPECT_EQ(view->draw_calls(), 3);
}

TEST_F(SmallScene, TransparentOverlayLabelsAndLights) {
  ASSERT_TRUE(view->has_gl());
  // A green overlay quad in front of the box shows through nothing: drawn on top.
  auto over = StandardMaterial::create();
  over->set_albedo_color(Color(0, 1, 0, 1));
  over->set_shading_mode(StandardMaterial::ShadingMode::Unshaded);
  over->set_no_depth_test(true);
  over->set_transparency(StandardMaterial::Transparency::Alpha);
  over->set_render_priority(20);
  auto* q = new MeshNode("Overlay");
  q->set_mesh(Primitives::quad(vec2(0.5f), over));
  q->set_position(vec3(0, 1, -1.5f));  // behind the box as seen from the camera
  q->look_at(vec3(0, 1, -1.5f) - (cam->global_position() - vec3(0, 1, -1.5f)));
  world->add_child(q);
  // A label without depth test, also behind the box.
  auto* label = new Label3D();
  label->set_text("Hi");
  label->set_font_size(64);
  label->set_pixel_size(0.02f);
  label->set_modulate(Color(1, 1, 0, 1));
  label->set_no_depth_test(true);
  label->set_billboard(Label3D::Billboard::Enabled);
  label->set_position(vec3(-1, 1, -1.2f));
  world->add_child(label);
  // An omni light right over the floor brightens it.
  const QImage before = frame();
  auto* lamp = new OmniLight();
  lamp->set_color(Color(1, 1, 1));
  lamp->set_energy(4);
  lamp->set_range(3);
  lamp->set_position(vec3(3, 0.5f, 2));
  world->add_child(lamp);
  const QImage img = frame();
  const QColor g = at(img, vec3(0, 1, -1.5f));
  EXPECT_GT(g.green(), 200) << g.name().toStdString();
  EXPECT_LT(g.red(), 80) << g.name().toStdString();
  EXPECT_GT(luma(at(img, vec3(3.0f, 0.0f, 2.0f))), luma(at(before, vec3(3.0f, 0.0f, 2.0f))) + 60);
  // Some yellow text pixels show around the label.
  const vec2 lp = cam->unproject_position(label->global_position());
  int yellow = 0;
  for (int y = int(lp.y) - 15; y < int(lp.y) + 15; ++y) {
    for (int x = int(lp.x) - 25; x < int(lp.x) + 25; ++x) {
      const QColor c = img.pixelColor(std::clamp(x, 0, 319), std::clamp(y, 0, 239));
      if (c.red() > 200 && c.green() > 200 && c.blue() < 90) ++yellow;
    }
  }
  EXPECT_GT(yellow, 10);
}

// What a frame shows follows the nodes: hiding a light's parent, moving it and
// editing a material after a frame has been drawn all reach the next frame.
TEST_F(SmallScene, LightsAndMaterialsFollowTheirNodesFromFrameToFrame) {
  ASSERT_TRUE(view->has_gl());
  sun->set_energy(0.0f);
  const vec3 spot_on(3.0f, 0.0f, 2.0f), elsewhere(-3.0f, 0.0f, 3.0f);
  const QImage dark = frame();
  auto* holder = new Node3D("Holder");
  world->add_child(holder);
  auto* lamp = new OmniLight();
  lamp->set_energy(4);
  lamp->set_range(2.5f);
  holder->add_child(lamp);
  holder->set_position(spot_on + vec3(0, 0.5f, 0));
  QImage img = frame();
  EXPECT_GT(luma(at(img, spot_on)), luma(at(dark, spot_on)) + 60);

  holder->hide();
  img = frame();
  EXPECT_NEAR(luma(at(img, spot_on)), luma(at(dark, spot_on)), 6) << "a light under a hidden parent still lights";
  holder->show();
  holder->set_position(elsewhere + vec3(0, 0.5f, 0));
  img = frame();
  EXPECT_NEAR(luma(at(img, spot_on)), luma(at(dark, spot_on)), 6);
  EXPECT_GT(luma(at(img, elsewhere)), luma(at(dark, elsewhere)) + 60);

  sun->set_energy(1.2f);
  auto red = std::static_pointer_cast<StandardMaterial>(box->surface_override_material(0));
  ASSERT_TRUE(red);
  QColor c = at(frame(), vec3(0, 2.0f, 0));
  EXPECT_GT(c.red(), c.blue() * 2) << c.name().toStdString();
  red->set_albedo_color(Color(0.05f, 0.05f, 0.9f));
  c = at(frame(), vec3(0, 2.0f, 0));
  EXPECT_GT(c.blue(), c.red() * 2) << c.name().toStdString();
  red->set_shading_mode(StandardMaterial::ShadingMode::Unshaded);
  c = at(frame(), vec3(0, 2.0f, 0));
  EXPECT_GT(c.blue(), 200) << c.name().toStdString();
}

TEST_F(SmallScene, ShaderSkyWithNamedUniforms) {
  ASSERT_TRUE(view->has_gl());
  auto sky = ShaderMaterial::create(
      "uniform vec3 top_color = vec3(1.0, 0.0, 1.0);\n"
      "uniform bool tint_on;\n"
      "vec3 sky(vec3 d) { return tint_on ? srgb_to_linear(top_color) : vec3(0.0); }\n");
  sky->set_shader_parameter("tint_on", true);
  auto env = env_node->environment();
  env->sky = Sky::create(sky);
  QImage img = frame();
  QColor c = img.pixelColor(160, 2);
  EXPECT_GT(c.red(), 240);
  EXPECT_LT(c.green(), 20);
  sky->set_shader_parameter("top_color", QVariant::fromValue(vec3(0, 1, 0)));
  img = frame();
  c = img.pixelColor(160, 2);
  EXPECT_GT(c.green(), 240);
  EXPECT_LT(c.red(), 20);
  // Broken code: no sky, no crash; the background colour shows.
  sky->set_code("vec3 sky(vec3 d) { return oops; }");
  env->background_color = Color(0, 0, 0);
  img = frame();
  EXPECT_LT(luma(img.pixelColor(160, 2)), 30);
}

TEST_F(SmallScene, SkyProgramsGoWithTheirMaterials) {
  ASSERT_TRUE(view->has_gl());
  auto env = env_node->environment();
  auto magenta = ShaderMaterial::create("vec3 sky(vec3 d) { return vec3(1.0, 0.0, 1.0); }\n");
  env->sky = Sky::create(magenta);
  EXPECT_GT(frame().pixelColor(160, 2).red(), 240);
  EXPECT_EQ(view->renderer()->stats().sky_programs, 1);
  // Swapping skies while the old one is still held keeps its program.
  auto green = ShaderMaterial::create("vec3 sky(vec3 d) { return vec3(0.0, 1.0, 0.0); }\n");
  env->sky = Sky::create(green);
  EXPECT_GT(frame().pixelColor(160, 2).green(), 240);
  EXPECT_EQ(view->renderer()->stats().sky_programs, 2);
  // Dropped materials take their programs with them at the next change of sky.
  magenta.reset();
  env->sky = Sky::create(ProceduralSkyMaterial::create());
  green.reset();
  frame();
  EXPECT_EQ(view->renderer()->stats().sky_programs, 0);
}

TEST_F(SmallScene, SpotConeFogAndToneMapping) {
  ASSERT_TRUE(view->has_gl());
  sun->set_energy(0.0f);
  const vec3 inside(2.5f, 0, 2.5f), outside(-3.0f, 0, 3.0f);
  const QImage dark = frame();
  auto* spot = new SpotLight();
  spot->set_energy(6);
  spot->set_range(6);
  spot->set_spot_angle(20);
  world->add_child(spot);
  spot->set_position(inside + vec3(0, 3, 0));
  spot->look_at(inside);
  QImage img = frame();
  EXPECT_GT(luma(at(img, inside)), luma(at(dark, inside)) + 100);
  EXPECT_NEAR(luma(at(img, outside)), luma(at(dark, outside)), 6);

  // Dense fog turns the far floor into the fog colour.
  auto env = env_node->environment();
  env->fog_enabled = true;
  env->fog_density = 2.0f;
  env->fog_light_color = Color(1, 0, 1);
  env->fog_sky_affect = 0.0f;
  img = frame();
  const QColor fogged = at(img, outside);
  EXPECT_GT(fogged.red(), 200);
  EXPECT_LT(fogged.green(), 40);
  EXPECT_GT(img.pixelColor(160, 2).blue(), img.pixelColor(160, 2).red());  // the sky is not fogged
  env->fog_enabled = false;

  // ACES with a high white point keeps light that linear mapping clips.
  spot->set_energy(14);
  img = frame();
  EXPECT_GE(at(img, inside).green(), 250);
  env->tonemap_mode = Environment::ToneMapper::Aces;
  env->tonemap_white = 6.0f;
  img = frame();
  EXPECT_LT(at(img, inside).green(), 250);
  EXPECT_GT(at(img, inside).green(), 150);
}

TEST_F(SmallScene, BlendedSurfacesSortBackToFrontAndByPriority) {
  ASSERT_TRUE(view->has_gl());
  auto quad_at = [&](const Color& c, float toward_camera, int priority) {
    auto m = StandardMaterial::create();
    m->set_albedo_color(c);
    m->set_shading_mode(StandardMaterial::ShadingMode::Unshaded);
    m->set_transparency(StandardMaterial::Transparency::Alpha);
    m->set_render_priority(priority);
    auto* q = new MeshNode();
    q->set_mesh(Primitives::quad(vec2(1.0f), m));
    const vec3 to_cam = glm::normalize(cam->global_position() - vec3(0, 1, 0));
    const vec3 p = vec3(0, 1, 0) + to_cam * (1.5f + toward_camera);
    q->set_position(p);
    q->look_at(p - to_cam);
    world->add_child(q);
    return q;
  };
  // Added far-first and near-first: the order of adding must not matter.
  MeshNode* near_red = quad_at(Color(1, 0, 0, 0.6f), 0.5f, 0);
  MeshNode* far_blue = quad_at(Color(0, 0, 1, 0.6f), 0.0f, 0);
  QImage img = frame();
  QColor c = at(img, vec3(0, 1, 0));
  EXPECT_GT(c.red(), c.blue()) << c.name().toStdString();
  // A higher priority draws later, over nearer surfaces.
  auto blue = std::static_pointer_cast<StandardMaterial>(far_blue->mesh()->surface_material(0));
  blue->set_render_priority(5);
  img = frame();
  c = at(img, vec3(0, 1, 0));
  EXPECT_GT(c.blue(), c.red()) << c.name().toStdString();
  (void)near_red;
}

TEST_F(SmallScene, ChildWidgetsAreCompositedOverTheImage) {
  ASSERT_TRUE(view->has_gl());
  auto* hud = new QWidget(view.get());
  hud->setAutoFillBackground(true);
  QPalette pal = hud->palette();
  pal.setColor(QPalette::Window, QColor(0, 255, 0));
  hud->setPalette(pal);
  hud->setGeometry(10, 10, 40, 20);
  hud->show();
  QApplication::processEvents();
  const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shot.pixelColor(20, 15), QColor(0, 255, 0));
  // Elsewhere the 3D image (the sky) shows.
  EXPECT_GT(shot.pixelColor(200, 3).blue(), 150);
}

TEST_F(SmallScene, TriplanarTextureFollowsTheBlock) {
  ASSERT_TRUE(view->has_gl());
  // A texture green on its left half, white on its right, projected per axis.
  Image img(8, 8, Color(1, 1, 1));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 4; ++x) img.set_pixel(x, y, Color(0, 1, 0));
  }
  auto m = StandardMaterial::create();
  m->set_albedo_texture(Texture::from_image(img));
  m->set_texture_filter(StandardMaterial::TextureFilter::Nearest);
  m->set_uv1_triplanar(true);
  m->set_uv1_triplanar_sharpness(4.0f);
  m->set_shading_mode(StandardMaterial::ShadingMode::Unshaded);
  m->set_uv1_scale(vec3(1.0f));
  box->set_surface_override_material(0, m);
  // On the top face (y projection) u follows the block's own x: object x
  // 0.25 (world 0.5 at scale 2) reads texel column 0.25 (green), object
  // x -0.25 reads 0.75 (white). Moving the block moves the pattern with it.
  for (float dx : {0.0f, 1.0f}) {
    box->set_position(vec3(dx, 1, 0));
    const QImage shot = frame();
    const QColor green = at(shot, vec3(dx + 0.5f, 2.0f, 0.3f));
    const QColor white = at(shot, vec3(dx - 0.5f, 2.0f, 0.3f));
    EXPECT_GT(green.green(), green.red() + 100) << dx << " " << green.name().toStdString();
    EXPECT_GT(white.red(), 200) << dx << " " << white.name().toStdString();
  }
}

// The view draws when what it shows changed and otherwise not at all, so an
// idle window costs nothing; its rate is capped.
TEST_F(SmallScene, DrawsOnlyWhenWhatItShowsChanged) {
  ASSERT_TRUE(view->has_gl());
  engine::SceneTree& tree = zvtest::tree();
  tree.set_headless(false);
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      tree.step(1.0 / 60.0);
      QApplication::processEvents();
    }
  };
  view->set_max_draw_rate(100000.0);
  frames(3);
  const quint64 settled = view->frames_drawn();
  EXPECT_GT(settled, 0u);
  frames(10);
  EXPECT_EQ(view->frames_drawn(), settled) << "an unchanged view drew";

  auto floor_mat = std::static_pointer_cast<StandardMaterial>(
      static_cast<MeshNode*>(world->find_child("Floor"))->mesh()->surface_material(0));
  struct Case {
    const char* what;
    std::function<void()> act;
    int draws;
  };
  const Case cases[] = {
      {"a node moved", [&] { box->set_position(vec3(0.5f, 1, 0)); }, 1},
      {"a node set where it is", [&] { box->set_position(vec3(0.5f, 1, 0)); }, 0},
      {"a node hidden", [&] { box->hide(); }, 1},
      {"a material changed", [&] { floor_mat->set_albedo_color(Color(0.4f, 0.5f, 0.4f)); }, 1},
      {"the camera turned", [&] { cam->look_at(vec3(0, 0, 0)); }, 1},
      {"the sun dimmed", [&] { sun->set_energy(0.8f); }, 1},
      {"the environment swapped", [&] { env_node->set_environment(Environment::create()); }, 1},
      {"a node added", [&] { world->add_child(new MeshNode("Extra")); }, 1},
      {"a draw asked for", [&] { view->request_draw(); }, 1},
      {"nothing", [] {}, 0},
  };
  for (const Case& c : cases) {
    const quint64 before = view->frames_drawn();
    c.act();
    // A loaded machine may deliver the paint a few frames late.
    if (c.draws > 0) zvtest::wait_until([&] { frames(1); return view->frames_drawn() != before; }, 3000);
    frames(4);
    EXPECT_EQ(int(view->frames_drawn() - before), c.draws) << c.what;
  }

  // A change every frame is drawn at most at the rate set.
  view->set_max_draw_rate(5.0);
  QElapsedTimer clock;
  clock.start();
  const quint64 before = view->frames_drawn();
  for (int i = 0; i < 30; ++i) {
    box->set_position(vec3(0.01f * float(i), 1, 0));
    frames(1);
    QThread::msleep(15);
  }
  const double seconds = double(clock.elapsed()) / 1000.0;
  EXPECT_GE(view->frames_drawn() - before, 1u);
  EXPECT_LE(double(view->frames_drawn() - before), seconds * 5.0 + 1.0);
  tree.set_headless(true);
}
