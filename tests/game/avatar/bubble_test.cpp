#include "engine/scene/camera3d.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/world3d.h"
#include "game/chat_bubble.h"
#include "support/test_util.h"

#include <gtest/gtest.h>
#include <cmath>

using engine::vec2;
using engine::vec3;

namespace {
constexpr double FRAME = 1.0 / 60.0;
}  // namespace

// A bubble over an owner in a world of its own, with a camera.
class BubbleTest : public ::testing::Test {
protected:
  void SetUp() override {
    world = new engine::World3D(QStringLiteral("BubbleWorld"));
    zvtest::tree().root()->add_child(world);
    camera = new engine::Camera3D(QStringLiteral("Camera"));
    world->add_child(camera);
    camera->make_current();
    owner = new engine::Node3D(QStringLiteral("Owner"));
    world->add_child(owner);
    bubble = new ChatBubble();
    owner->add_child(bubble);
    bubble->setup(1.05);
  }
  void TearDown() override {
    world->queue_free();
    zvtest::pump_frames(1);
  }

  static void step(double seconds) {
    for (int i = 0, n = int(std::lround(seconds / FRAME)); i < n; ++i) zvtest::tree().step(FRAME);
  }
  engine::StandardMaterialPtr plate_material() const {
    return std::dynamic_pointer_cast<engine::StandardMaterial>(bubble->background()->material_override());
  }
  float plate_alpha() const { return plate_material()->albedo_color().a; }
  float text_alpha() const { return bubble->text_node()->modulate().a; }
  // Seconds of frames until the bubble hides (at most `limit`).
  double time_to_hide(double limit) {
    double t = 0.0;
    while (bubble->is_visible() && t < limit) {
      zvtest::tree().step(FRAME);
      t += FRAME;
    }
    return t;
  }

  engine::World3D* world = nullptr;
  engine::Camera3D* camera = nullptr;
  engine::Node3D* owner = nullptr;
  ChatBubble* bubble = nullptr;
};

// Built hidden over its owner: plate collapsed and clear, text clear.
TEST_F(BubbleTest, SetUpHiddenWithItsParts) {
  EXPECT_EQ(bubble->position(), vec3(0.0f, 1.05f, 0.0f));
  EXPECT_FALSE(bubble->is_visible());
  ASSERT_TRUE(bubble->face());
  EXPECT_EQ(bubble->face()->name(), "Face");
  EXPECT_EQ(bubble->background()->name(), "Background");
  EXPECT_EQ(bubble->text_node()->name(), "Text");
  EXPECT_EQ(bubble->background()->parent_node(), bubble->face());
  EXPECT_EQ(bubble->text_node()->parent_node(), bubble->face());
  EXPECT_EQ(bubble->plate_size(), vec2(0.001f));
  EXPECT_EQ(plate_alpha(), 0.0f);
  EXPECT_EQ(text_alpha(), 0.0f);

  const auto m = plate_material();
  EXPECT_EQ(m->shading_mode(), engine::StandardMaterial::ShadingMode::Unshaded);
  EXPECT_TRUE(m->is_transparent());
  EXPECT_EQ(m->cull_mode(), engine::StandardMaterial::CullMode::Disabled);
  EXPECT_TRUE(m->no_depth_test());
  EXPECT_EQ(m->render_priority(), 0);
  EXPECT_FALSE(bubble->background()->cast_shadow());

  const engine::Label3D* text = bubble->text_node();
  EXPECT_TRUE(text->has_font());
  EXPECT_EQ(text->font_size(), 44);
  EXPECT_FLOAT_EQ(text->pixel_size(), 0.006f);
  EXPECT_EQ(text->autowrap(), engine::Label3D::Autowrap::Word);
  EXPECT_FLOAT_EQ(text->width(), 420.0f);
  EXPECT_EQ(text->outline_size(), 6);
  EXPECT_FLOAT_EQ(text->outline_modulate().a, 0.55f);
  EXPECT_TRUE(text->no_depth_test());
  EXPECT_EQ(text->render_priority(), 2);
  EXPECT_FLOAT_EQ(text->position().z, 0.01f);

  // Never set up: the first line sets it up at the default height.
  auto* late = new ChatBubble();
  owner->add_child(late);
  late->say("hello");
  EXPECT_TRUE(late->is_set_up());
  EXPECT_FLOAT_EQ(late->position().y, 2.4f);
  EXPECT_TRUE(late->is_visible());
}

// A line shows nothing until the next frame fits the plate to it; the plate
// has a least size and grows upward from the anchor.
TEST_F(BubbleTest, PlateFitsTheLineAFrameLater) {
  bubble->say("  hi \n");
  EXPECT_TRUE(bubble->is_visible());
  EXPECT_EQ(bubble->text_node()->text(), "hi");
  EXPECT_EQ(bubble->plate_size(), vec2(0.001f));
  EXPECT_EQ(text_alpha(), 0.0f);
  EXPECT_EQ(plate_alpha(), 0.0f);

  zvtest::tree().step(FRAME);
  // A short line: its own width with the margins, the least height.
  EXPECT_NEAR(bubble->plate_size().x, bubble->text_node()->ink_rect().width() + 0.26, 1e-5);
  EXPECT_GE(bubble->plate_size().x, 0.45f);
  EXPECT_NEAR(bubble->plate_size().y, 0.42f, 1e-6f);
  EXPECT_NEAR(bubble->plate_lift(), 0.21f, 1e-6f);
  EXPECT_NEAR(bubble->text_node()->position().y, 0.21f, 1e-6f);
  EXPECT_FLOAT_EQ(bubble->text_node()->position().z, 0.01f);
  EXPECT_EQ(text_alpha(), 1.0f);
  EXPECT_NEAR(plate_alpha(), 0.94f, 1e-6f);

  // However short the line, never smaller than 0.45 by 0.42.
  bubble->say(".");
  zvtest::tree().step(FRAME);
  EXPECT_NEAR(bubble->plate_size().x, 0.45f, 1e-6f);
  EXPECT_NEAR(bubble->plate_size().y, 0.42f, 1e-6f);

  // A long line wraps at 420 text pixels and the plate grows upward.
  bubble->say("this line is far too long to fit on one row of the bubble so it wraps onto several rows instead");
  zvtest::tree().step(FRAME);
  const QRectF ink = bubble->text_node()->ink_rect();
  EXPECT_LE(ink.width(), 2.52 + 1e-6);
  EXPECT_GT(ink.width(), 2.0);
  const vec2 plate = bubble->plate_size();
  EXPECT_NEAR(plate.x, ink.width() + 0.26, 1e-4);
  EXPECT_NEAR(plate.y, ink.height() + 0.18, 1e-4);
  EXPECT_GT(plate.y, 0.7f);
  // The bottom edge stays at the anchor.
  EXPECT_NEAR(bubble->plate_lift() - plate.y / 2.0f, 0.0f, 1e-6f);
}

// A blank line changes nothing, shown or not.
TEST_F(BubbleTest, BlankLinesChangeNothing) {
  bubble->say(" \t ");
  EXPECT_FALSE(bubble->is_visible());
  EXPECT_EQ(bubble->fit_serial(), 0);

  bubble->say("first");
  step(1.0);
  const double left = bubble->time_left();
  const vec2 plate = bubble->plate_size();
  bubble->say("   ");
  EXPECT_TRUE(bubble->is_visible());
  EXPECT_EQ(bubble->text_node()->text(), "first");
  EXPECT_EQ(bubble->time_left(), left);
  EXPECT_EQ(bubble->plate_size(), plate);
  EXPECT_EQ(bubble->fit_serial(), 1);
}

// Held 6.5 s, faded over 0.55 s, then hidden; a new line starts over.
TEST_F(BubbleTest, HoldsFadesAndHides) {
  bubble->say("one");
  step(3.0);
  bubble->say("two");
  step(6.52);
  EXPECT_TRUE(bubble->is_visible());
  EXPECT_TRUE(bubble->is_fading());
  step(0.25);
  EXPECT_NEAR(text_alpha(), 0.53f, 0.06f);
  EXPECT_NEAR(plate_alpha(), 0.94f * text_alpha(), 1e-5f);
  const double rest = time_to_hide(2.0);
  EXPECT_NEAR(6.52 + 0.25 + rest, 7.05, 2.5 * FRAME);
  EXPECT_FALSE(bubble->is_visible());

  // A line said while the last one fades is shown in full again.
  bubble->say("three");
  step(6.6);
  ASSERT_TRUE(bubble->is_fading());
  bubble->say("four");
  zvtest::tree().step(FRAME);
  EXPECT_FALSE(bubble->is_fading());
  EXPECT_EQ(text_alpha(), 1.0f);
  EXPECT_NEAR(time_to_hide(10.0), 7.05, 2.5 * FRAME);
}

// The face stays parallel to the screen whichever way the owner turns.
TEST_F(BubbleTest, FacesTheCamera) {
  camera->set_position(vec3(3.0f, 2.0f, 5.0f));
  camera->look_at(vec3(0.0f, 1.0f, 0.0f));
  owner->set_position(vec3(0.5f, 0.0f, -1.0f));
  owner->set_rotation(vec3(0.0f, 1.2f, 0.3f));
  bubble->say("look");
  zvtest::tree().step(FRAME);
  const engine::Transform3D face = bubble->face()->global_transform();
  const engine::mat3 cam = engine::orthonormalized(camera->global_transform().basis);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(face.basis[i][j], cam[i][j], 1e-4f) << i << "," << j;
  }
  const vec3 at = bubble->global_position();
  EXPECT_NEAR(glm::length(face.origin - at), 0.0f, 1e-5f);

  owner->set_rotation(vec3(0.0f, -2.0f, 0.0f));
  zvtest::tree().step(FRAME);
  EXPECT_NEAR(glm::length(bubble->face()->global_transform().basis[2] - cam[2]), 0.0f, 1e-4f);
}
