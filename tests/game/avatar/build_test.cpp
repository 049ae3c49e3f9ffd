/*
 * Checks how a rig turns a list of part records into joints, part nodes and measures, and how
 * colour texts are parsed and laid over the model's own look. The tests feed it the built-in model
 * or small lists made by part(), and read positions relative to the torso's centre. The static
 * measure functions work on the records alone, without a rig, and they settle duplicates
 * differently: building keeps the first record of a name, measuring goes by the last torso.
 */
#include "avatar_fixture.h"

#include <cmath>

using engine::vec3;

namespace {

void expect_vec(const vec3& got, const vec3& want, const QString& what) {
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what.toStdString();
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what.toStdString();
  EXPECT_NEAR(got.z, want.z, 1e-4f) << what.toStdString();
}

// The vertical centre and height come first because most cases vary only those. Y is the centre of
// the box, so part("Torso", 1.0, 1.0) spans 0.5 to 1.5.
QVariantMap part(const QString& name, double y, double sy, double x = 0.0, double sx = 0.2) {
  return QVariantMap{{"Name", name}, {"X", x}, {"Y", y}, {"SizeX", sx}, {"SizeY", sy}, {"SizeZ", 0.2}};
}

}  // namespace

// The built-in figure: its nodes, pivots and every measure the player and the spawn use.
TEST_F(AvatarTest, BuiltInModelHangsEachPartFromItsPivot) {
  AvatarRig* r = rig();
  ASSERT_TRUE(r->root());
  EXPECT_EQ(r->root()->name(), QStringLiteral("RigRoot"));
  EXPECT_NEAR(r->root()->rotation().y, float(M_PI), 1e-5f);
  EXPECT_EQ(r->part_keys(), (QStringList{"torso", "head", "leftarm", "rightarm", "leftleg", "rightleg"}));

  // A joint is where the limb turns and the centre is the middle of its box. The head's joint lies
  // at 0.25, the top of the 0.5 high torso, and its centre half a head higher, at 0.375.
  const struct {
    const char* key;
    const char* name;
    vec3 joint;
    vec3 center;
  } parts[] = {
      {"torso", "Torso", vec3(0.0f), vec3(0.0f)},
      {"head", "Head", vec3(0.0f, 0.25f, 0.0f), vec3(0.0f, 0.375f, 0.0f)},
      {"leftarm", "LeftArm", vec3(-0.25f, 0.25f, 0.0f), vec3(-0.25f, 0.0f, 0.0f)},
      {"rightarm", "RightArm", vec3(0.25f, 0.25f, 0.0f), vec3(0.25f, 0.0f, 0.0f)},
      {"leftleg", "LeftLeg", vec3(-0.1f, -0.25f, 0.0f), vec3(-0.1f, -0.475f, 0.0f)},
      {"rightleg", "RightLeg", vec3(0.1f, -0.25f, 0.0f), vec3(0.1f, -0.475f, 0.0f)},
  };
  for (const auto& p : parts) {
    const QString key = QString::fromLatin1(p.key);
    engine::Node3D* joint = r->joint(key);
    ASSERT_TRUE(joint) << p.key;
    EXPECT_EQ(joint->name(), QStringLiteral("Joint_") + key);
    EXPECT_EQ(joint->parent_node(), r->root());
    ASSERT_TRUE(r->part(key));
    EXPECT_EQ(r->part(key)->name(), QString::fromLatin1(p.name));
    EXPECT_EQ(r->part(key)->parent_node(), joint);
    expect_vec(joint->position(), p.joint, key + " joint");
    expect_vec(r->part_center_local(key), p.center, key + " centre");
  }

  // The head is narrowed to a square front that the face fills to 90 %.
  expect_vec(r->part_size("head"), vec3(0.25f, 0.25f, 0.15f), "head");
  ASSERT_TRUE(r->face_node());
  EXPECT_EQ(r->face_node()->parent_node(), r->part("head"));
  // 0.9 of the 0.25 square gives 0.225. The face sits at z 0.083, which is half the head's depth,
  // 0.075, plus a gap of 0.008 in front of the surface.
  expect_vec(r->face_node()->get_aabb().size, vec3(0.225f, 0.225f, 0.0f), "face");
  expect_vec(r->face_node()->position(), vec3(0.0f, 0.0f, 0.083f), "face position");

  // The head's top is 0.375 + 0.125 = 0.5 and the feet are at -0.7, which makes 1.2.
  EXPECT_NEAR(r->height(), 1.2, 1e-6);
  EXPECT_NEAR(r->top_from_center(), 0.5, 1e-6);
  EXPECT_NEAR(r->bottom_from_center(), -0.7, 1e-6);
  EXPECT_NEAR(r->eye_height(), 0.4625, 1e-5);
  expect_vec(r->body_size(), vec3(0.65f, 1.2f, 0.15f), "body");
  expect_vec(r->part_size("nothing"), vec3(0.0f), "missing part");

  const AvatarRig::ModelMeasures m = AvatarRig::measure_model(PlayerModel::built_in_model());
  EXPECT_NEAR(m.foot_offset, 0.7, 1e-6);
  EXPECT_NEAR(m.head_offset, 0.5, 1e-6);
  expect_vec(m.torso_size, vec3(0.35f, 0.5f, 0.15f), "torso size");
}

// Which records make the figure, and what a figure without a torso or without any part measures.
TEST_F(AvatarTest, RecordsAreTakenByNameFirstOneWinning) {
  // Names match in any letter case, and the node keeps the record's spelling. The second head is
  // ignored: with it the top would be 5.5 - 1.0 = 4.5, not 2.2 - 1.0 = 1.2. Unknown names and
  // entries that are no map are passed over.
  AvatarRig* r = rig({}, QVariantList{part("HEAD", 2.0, 0.4, 0.0, 0.3), part("Head", 5.0, 1.0), part("Torso", 1.0, 1.0),
                                      QVariantMap{{"Name", "Hat"}, {"Y", 9.0}}, QString("not a record")});
  EXPECT_EQ(r->part_keys(), (QStringList{"head", "torso"}));
  EXPECT_EQ(r->part("head")->name(), QStringLiteral("HEAD"));
  expect_vec(r->part_center_local("head"), vec3(0.0f, 1.0f, 0.0f), "first head");
  EXPECT_NEAR(r->top_from_center(), 1.2, 1e-6);
  EXPECT_NEAR(r->bottom_from_center(), -0.5, 1e-6);

  // Without a torso the first part is the reference and the figure is centred on its height.
  AvatarRig* legs = rig({}, QVariantList{part("LeftLeg", 0.5, 1.0, -0.2), part("RightLeg", 1.5, 1.0, 0.2)});
  // The legs span 0 to 1 and 1 to 2, so top and bottom are 1 either side of the middle. Part
  // centres are still taken from the first leg: 0.2 - (-0.2) = 0.4 across and 1.5 - 0.5 = 1.0 up.
  EXPECT_NEAR(legs->height(), 2.0, 1e-6);
  EXPECT_NEAR(legs->top_from_center(), 1.0, 1e-6);
  EXPECT_NEAR(legs->bottom_from_center(), -1.0, 1e-6);
  expect_vec(legs->part_center_local("rightleg"), vec3(0.4f, 1.0f, 0.0f), "right leg from the left one");
  // With no head, the eyes are at the top of the figure.
  EXPECT_NEAR(legs->eye_height(), 1.0, 1e-6);

  auto* none = new AvatarRig();
  scene->add_child(none);
  // A build that matches nothing returns false and leaves no root, yet the measures still answer
  // with fixed fallback values.
  EXPECT_FALSE(none->build_from_blocks(QVariantList{part("Wing", 1.0, 1.0)}));
  EXPECT_TRUE(console.has(QStringLiteral("AvatarRig: no body parts matched the expected names")));
  EXPECT_FALSE(none->root());
  EXPECT_TRUE(none->part_nodes().isEmpty());
  EXPECT_NEAR(none->top_from_center(), 0.6, 1e-6);
  EXPECT_NEAR(none->bottom_from_center(), -0.6, 1e-6);
  expect_vec(none->body_size(), vec3(0.6f, 1.8f, 0.6f), "empty body");
  EXPECT_DOUBLE_EQ(AvatarRig::measure_foot_offset(QVariantList{part("Wing", 1.0, 1.0)}), 0.0);

  // A second build replaces the first one's nodes.
  EXPECT_TRUE(r->build_from_blocks(PlayerModel::built_in_model()));
  EXPECT_EQ(r->part_keys().size(), 6);
  // The count waits a frame, so that an old root queued for deletion is gone by then.
  zvtest::pump_frames(1);
  EXPECT_EQ(r->find_children(QStringLiteral("RigRoot"), false).size(), 1);
}

TEST_F(AvatarTest, MeasuresTakeTheLastTorsoAndEveryPart) {
  // The last torso, centred at 1.0, is the reference, but the first one still stretches the
  // extent: the lowest point is 1.0 - 0.25 = 0.75 and the highest 5.0 + 0.5 = 5.5.
  const AvatarRig::ModelMeasures m =
      AvatarRig::measure_model(QVariantList{part("Torso", 5.0, 1.0), part("torso", 1.0, 0.5), part("Head", 2.0, 1.0)});
  EXPECT_NEAR(m.foot_offset, 1.0 - 0.75, 1e-6);
  EXPECT_NEAR(m.head_offset, 5.5 - 1.0, 1e-6);
  expect_vec(m.torso_size, vec3(0.2f, 0.5f, 0.2f), "last torso");
  // Without a torso, the middle of the figure.
  EXPECT_NEAR(AvatarRig::measure_foot_offset(QVariantList{part("LeftLeg", 0.0, 2.0)}), 1.0, 1e-6);
}

TEST_F(AvatarTest, ColourTexts) {
  const engine::Color want = engine::Color::from_rgba8(143, 208, 107);
  // The hash is optional, letter case does not matter, and spaces around the text or after a comma
  // are accepted.
  for (const char* same : {"#8fd06b", "8fd06b", "143,208,107", " #8FD06B ", "143, 208, 107"}) {
    const engine::Color c = AvatarRig::parse_color(QString::fromLatin1(same));
    EXPECT_NEAR(c.r, want.r, 1e-6f) << same;
    EXPECT_NEAR(c.g, want.g, 1e-6f) << same;
    EXPECT_NEAR(c.b, want.b, 1e-6f) << same;
  }
  // Hex needs exactly six digits after at most one hash, so short forms, an alpha pair and
  // "0x8fd0", six characters with an x among them, all fall back to white. Decimal needs three
  // numbers.
  for (const char* white : {"#abc", "green", "#8fd06bff", "8fd06g", "0x8fd0", "##8fd06b", "1,2", "a,b,c", ""}) {
    const engine::Color c = AvatarRig::parse_color(QString::fromLatin1(white));
    EXPECT_EQ(c.r + c.g + c.b, 3.0f) << white;
  }
  // Beyond the scale is clamped.
  EXPECT_EQ(AvatarRig::parse_color("300,-5,0").r, 1.0f);
  EXPECT_EQ(AvatarRig::parse_color("300,-5,0").g, 0.0f);
}

// The model's own colours, transparency and surface, then the look on top of them.
TEST_F(AvatarTest, LookColoursSkinAndShirt) {
  QVariantList blocks = PlayerModel::built_in_model();
  QVariantMap torso = blocks[0].toMap();
  ASSERT_EQ(torso.value("Name").toString(), QStringLiteral("Torso"));
  // Transparency is the opposite of alpha, so 0.25 gives an alpha of 0.75.
  torso["Transparency"] = 0.25;
  torso["Material"] = "Neon";
  blocks[0] = torso;
  AvatarRig* r = rig({}, blocks);
  const auto m = material(r->part("torso"));
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->is_transparent());
  EXPECT_NEAR(m->albedo_color().a, 0.75f, 1e-6f);

  // The skin text colours head, arms and legs, the shirt text only the torso. The log shows the
  // skin text with its outer spaces trimmed.
  r->apply_appearance(" #112233 ", "10,20,30", "");
  EXPECT_TRUE(console.has(QStringLiteral("AvatarRig: appearance skin #112233, shirt 10,20,30, face ")));
  for (const char* skin : {"head", "leftarm", "rightarm", "leftleg", "rightleg"})
    EXPECT_NEAR(albedo(r, skin).b, 0x33 / 255.0f, 1e-6f) << skin;
  EXPECT_NEAR(albedo(r, "torso").b, 30 / 255.0f, 1e-6f);
  // The new material is plain plastic, opaque.
  EXPECT_FALSE(material(r->part("torso"))->is_transparent());
  // The empty face text kept the face the rig already had.
  EXPECT_EQ(r->face_name(), QStringLiteral("happy_smiley"));

  // Empty texts leave parts and face as they are.
  r->apply_appearance("", "", "");
  EXPECT_NEAR(albedo(r, "torso").b, 30 / 255.0f, 1e-6f);
  // A key with no part is reported by the return value.
  EXPECT_FALSE(r->set_part_color("tail", "#ffffff"));
}
