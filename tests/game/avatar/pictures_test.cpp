#include "avatar_fixture.h"

#include <QFile>

using engine::Color;

namespace {

engine::Image filled(int w, int h, const Color& c) { return engine::Image(w, h, c); }

// The face picture now on the quad.
const engine::Image* face_image(const AvatarRig* r) {
  const auto m = AvatarTest::material(r->face_node());
  return m && m->albedo_texture() ? &m->albedo_texture()->image() : nullptr;
}

}  // namespace

// Light becomes clear, dark lines black ink as opaque as they are dark,
// coloured details keep their colour.
TEST_F(AvatarTest, FacePicturesTurnIntoInk) {
  engine::Image img = filled(4, 1, Color(1, 1, 1, 1));
  img.set_pixel(1, 0, Color(0, 0, 0, 1));
  img.set_pixel(2, 0, Color(0.375f, 0.375f, 0.375f, 1));
  img.set_pixel(3, 0, Color(0.2f, 0.5f, 1.0f, 0.8f));
  picture("textures/test_ink_line.png", img);
  picture("textures/test_ink_white.png", filled(8, 8, Color(1, 1, 1, 1)));

  AvatarRig* r = rig();
  ASSERT_TRUE(r->set_face("test_ink_line"));
  EXPECT_TRUE(r->face_node()->is_visible());
  const engine::Image* ink = face_image(r);
  ASSERT_TRUE(ink);
  EXPECT_EQ(ink->get_pixel(0, 0).a, 0.0f);
  const Color line = ink->get_pixel(1, 0);
  EXPECT_EQ(line.r + line.g + line.b, 0.0f);
  EXPECT_EQ(line.a, 1.0f);
  EXPECT_NEAR(ink->get_pixel(2, 0).a, 0.5f, 0.01f);
  EXPECT_NEAR(ink->get_pixel(3, 0).b, 1.0f, 0.01f);
  EXPECT_NEAR(ink->get_pixel(3, 0).a, 0.8f, 0.01f);

  const auto m = material(r->face_node());
  EXPECT_TRUE(m->is_transparent());
  EXPECT_EQ(m->shading_mode(), engine::StandardMaterial::ShadingMode::Unshaded);
  EXPECT_EQ(m->depth_draw_mode(), engine::StandardMaterial::DepthDrawMode::OpaqueOnly);

  ASSERT_TRUE(r->set_face("test_ink_white"));
  const engine::Image* white = face_image(r);
  ASSERT_TRUE(white);
  for (int y = 0; y < white->height(); ++y)
    for (int x = 0; x < white->width(); ++x) ASSERT_EQ(white->get_pixel(x, y).a, 0.0f) << x << "," << y;

  // One texture per name for every rig.
  AvatarRig* other = rig();
  other->set_face("test_ink_white");
  EXPECT_EQ(material(other->face_node())->albedo_texture(), material(r->face_node())->albedo_texture());
}

// A face that is not there hides the quad and is looked for again later; a
// name that is not a picture id never reaches the file system.
TEST_F(AvatarTest, MissingOrUnsafeFacesShowNoFace) {
  AvatarRig* r = rig();
  EXPECT_TRUE(r->face_node()->is_visible());
  EXPECT_FALSE(r->set_face("test_late_face"));
  EXPECT_TRUE(console.has(QStringLiteral("AvatarRig: face not found: test_late_face")));
  EXPECT_FALSE(r->face_node()->is_visible());

  picture("textures/test_late_face.png", filled(2, 2, Color(0, 0, 0, 1)));
  EXPECT_TRUE(r->set_face("test_late_face"));
  EXPECT_TRUE(r->face_node()->is_visible());

  // A picture beside the folder: a path in the name must not reach it.
  picture("escaped.png", filled(2, 2, Color(0, 0, 0, 1)));
  for (const char* name : {"../escaped", "/tmp/x", "Happy_Smiley", "a b", "happy-smiley",
                           "abcdefghijklmnopqrstuvwxyz0123456"}) {
    EXPECT_FALSE(r->set_face(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(r->face_node()->is_visible()) << name;
  }
  // The shipped faces are there.
  EXPECT_TRUE(r->set_face("happy_smiley"));
  EXPECT_TRUE(r->set_face("sad"));
  EXPECT_TRUE(AvatarRig::available_faces().contains(QStringLiteral("sad")));
}

TEST_F(AvatarTest, ShirtPictureKeepsItsShapeOnTheTorso) {
  picture("items/test_wide.png", filled(600, 300, Color(1, 0, 0, 1)));
  picture("items/test_tall.png", filled(300, 600, Color(0, 0, 1, 1)));
  AvatarRig* r = rig();
  const struct {
    const char* id;
    float w, h;
  } cases[] = {{"test_wide", 0.34f, 0.17f}, {"test_tall", 0.23f, 0.46f}};
  for (const auto& c : cases) {
    r->apply_appearance("", "", "", {}, QString::fromLatin1(c.id));
    engine::MeshNode* shirt = r->shirt_design_node();
    ASSERT_TRUE(shirt) << c.id;
    EXPECT_EQ(shirt->name(), QStringLiteral("ShirtDesign"));
    EXPECT_EQ(shirt->parent_node(), r->part("torso"));
    EXPECT_NEAR(shirt->get_aabb().size.x, c.w, 1e-4f) << c.id;
    EXPECT_NEAR(shirt->get_aabb().size.y, c.h, 1e-4f) << c.id;
    EXPECT_NEAR(shirt->position().z, 0.075f + 0.002f, 1e-5f) << c.id;
  }
  EXPECT_EQ(r->part("torso")->find_children(QStringLiteral("ShirtDesign"), false).size(), 1);

  // Ids that are not picture ids show nothing and say nothing.
  picture("items/Cool.png", filled(2, 2, Color(1, 1, 1, 1)));
  for (const char* bad : {"Cool", "a-b", "a b", "abcdefghijklmnopqrstuvwxyz0123456", "../items/test_wide"}) {
    r->apply_appearance("", "", "", {}, QString::fromLatin1(bad));
    EXPECT_FALSE(r->shirt_design_node()) << bad;
  }
  EXPECT_FALSE(console.has(QStringLiteral("shirt design not found")));

  r->apply_appearance("", "", "", {}, "test_no_such_shirt");
  EXPECT_FALSE(r->shirt_design_node());
  EXPECT_TRUE(console.has(QStringLiteral("AvatarRig: shirt design not found: test_no_such_shirt")));
  // An empty id takes the picture off.
  r->apply_appearance("", "", "", {}, "test_wide");
  ASSERT_TRUE(r->shirt_design_node());
  r->apply_appearance("", "", "", {}, "  ");
  EXPECT_FALSE(r->shirt_design_node());
}

// Custom cosmetics come from the session service while the rig is in the
// tree; one still downloading is tried again at the next look.
TEST_F(AvatarTest, CustomFacesComeFromTheSessionService) {
  const QString file = pictures.path() + "/u_cafe01.png";
  picture("u_cafe01.png", filled(2, 2, Color(1, 1, 1, 1)));
  QString ready;
  QStringList asked;
  AvatarRig* r = rig([&](const QString& id) {
    asked << id;
    return ready;
  });
  EXPECT_FALSE(r->set_face("u_cafe01"));
  EXPECT_FALSE(r->face_node()->is_visible());
  ready = file;
  EXPECT_TRUE(r->set_face("u_cafe01"));
  EXPECT_EQ(asked, (QStringList{"u_cafe01", "u_cafe01"}));
  // Custom faces are shown as they are: the white stays.
  EXPECT_EQ(face_image(r)->get_pixel(0, 0).a, 1.0f);

  // Without the service (or out of the tree) a custom face is missing.
  AvatarRig* lone = rig();
  EXPECT_FALSE(lone->set_face("u_beef02"));
  auto* outside = new AvatarRig([&](const QString&) { return file; });
  outside->build_from_blocks(PlayerModel::built_in_model());
  EXPECT_FALSE(outside->set_face("u_beef03"));
  delete outside;
}
