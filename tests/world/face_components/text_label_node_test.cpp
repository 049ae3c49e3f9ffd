/*
 * Applies text label records to blocks in a 3D world and checks what comes out, both as state of
 * the Label3D and as the outline box in world space. A test usually starts from one complete
 * default record, overrides a few keys and often applies again to the same node, so a setting left
 * over from the previous record would show as a failure. Sizes tie together through the pixel size
 * of 0.001: a measured font pixel is 0.001 world units before any fit. The later tests cover the
 * two fits, font rebuilding, calls made between applies, and the pick body of editor mode.
 */
#include "engine/physics/collision_shape.h"
#include "face_fixture.h"
#include "world/text_label_node.h"

#include <QFontDatabase>

using engine::Color;
using engine::Label3D;
using engine::vec2;
using engine::vec3;
using zvtest::near3;

namespace {

class TextLabelNodeTest : public zvtest::FaceFixture {
protected:
  // Builds a complete record and lays the given keys over it, so a test names just what it
  // changes. label({{"Face", "Front"}}) still carries the text "Text", font size 48 and offset
  // 0.02.
  static QVariantMap label(const QVariantMap& keys = {}) {
    QVariantMap e{{"Id", "t1"},           {"Type", "TextLabel"}, {"ParentId", "b1"},       {"Text", "Text"},
                  {"Color", "#FFFFFF"},   {"FontSize", 48},      {"Visible", true},        {"Font", "default"},
                  {"Bold", false},        {"Italic", false},     {"Align", "Center"},      {"Stretch", false},
                  {"AutoScale", false},   {"BorderEnabled", true}, {"BorderColor", "#000000"}, {"Face", "Top"},
                  {"Offset", 0.02},       {"Rotation", 0.0}};
    // insert replaces the value of a key that is already there, so an override wins over its
    // default.
    for (auto it = keys.begin(); it != keys.end(); ++it) e.insert(it.key(), it.value());
    return e;
  }
  // The label's own scale per axis.
  static vec3 scale_of(TextLabelNode* t) { return engine::basis_scale(t->label()->basis()); }
  // Width and height of the text in world units; the box's depth is dropped.
  static vec2 world_size(TextLabelNode* t) { return vec2(t->get_editor_box()->size); }
};

}  // namespace

TEST_F(TextLabelNodeTest, DefaultLabelSitsOnTheTopFace) {
  auto* t = on_block<TextLabelNode>();
  EXPECT_FALSE(t->get_editor_box());  // no font before the first apply
  t->apply(label());
  Label3D* l = t->label();
  ASSERT_TRUE(l);
  EXPECT_EQ(l->name(), "Label");
  EXPECT_EQ(l->text(), "Text");
  EXPECT_EQ(l->modulate(), Color(1, 1, 1, 1));
  EXPECT_EQ(l->font_size(), 48);
  EXPECT_EQ(l->outline_size(), 12);
  EXPECT_EQ(l->outline_modulate(), Color(0, 0, 0, 1));
  EXPECT_EQ(l->billboard(), Label3D::Billboard::Disabled);
  EXPECT_FLOAT_EQ(l->pixel_size(), 0.001f);
  EXPECT_FALSE(l->shaded());
  EXPECT_FALSE(l->no_depth_test());
  EXPECT_EQ(l->render_priority(), 10);
  EXPECT_EQ(l->horizontal_alignment(), Label3D::HAlign::Center);
  EXPECT_EQ(l->vertical_alignment(), Label3D::VAlign::Center);
  EXPECT_EQ(l->autowrap(), Label3D::Autowrap::Off);
  EXPECT_TRUE(near3(scale_of(t), vec3(1)));
  EXPECT_EQ(t->font_key(), "default|false");
  // The shipped font is in use.
  EXPECT_TRUE(l->font_family().contains("Montserrat")) << l->font_family().toStdString();
  // The box centre is half the unit cube plus the offset, 0.5 + 0.02 = 0.52. Up along -Z means the
  // text on top reads upright for someone standing on the +Z side.
  const EditorBox box = *t->get_editor_box();
  EXPECT_TRUE(near3(box.transform.origin, vec3(0, 0.52f, 0)));
  EXPECT_TRUE(near3(normal_of(box), vec3(0, 1, 0)));
  EXPECT_TRUE(near3(up_of(box), vec3(0, 0, -1)));
  // Nothing is fitted here, so the box is the text measured at 48 font pixels times 0.001, with a
  // fixed depth of 0.03.
  const QSizeF px = l->measure_text(48);
  EXPECT_TRUE(near3(box.size, vec3(float(px.width()) * 0.001f, float(px.height()) * 0.001f, 0.03f)));
}

TEST_F(TextLabelNodeTest, ReadsTheRecordsKeys) {
  struct Case {
    QVariantMap keys;
    int font_size;
    Color color;
    Label3D::HAlign align;
    int outline;
    Color outline_color;
  };
  const Color white(1, 1, 1, 1), black(0, 0, 0, 1);
  using A = Label3D::HAlign;
  // Font sizes are held to 8..512, and the outline steps from 8 to 12 at size 40. Comma colours
  // above 1 are divided by 255, while 0.5 is taken as it is. An unreadable colour falls back to
  // white and an unknown alignment to centre. A disabled border keeps its hue but gets outline 0
  // and alpha 0.
  const Case cases[] = {
      {{{"FontSize", 3}}, 8, white, A::Center, 8, black},
      {{{"FontSize", 39}}, 39, white, A::Center, 8, black},
      {{{"FontSize", 40}}, 40, white, A::Center, 12, black},
      // Drawn at most 512 font pixels: the label image is made on the CPU.
      {{{"FontSize", 100000}}, 512, white, A::Center, 12, black},
      {{{"Color", "red"}}, 48, Color(1, 0, 0, 1), A::Center, 12, black},
      {{{"Color", "10,20,30"}}, 48, Color(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1), A::Center, 12, black},
      {{{"Color", "0.5,0.5,0.5"}}, 48, Color(0.5f, 0.5f, 0.5f, 1), A::Center, 12, black},
      {{{"Color", "#GG0000"}}, 48, white, A::Center, 12, black},
      {{{"Align", "RIGHT"}}, 48, white, A::Right, 12, black},
      {{{"Align", "left"}}, 48, white, A::Left, 12, black},
      {{{"Align", "middle"}}, 48, white, A::Center, 12, black},
      {{{"BorderColor", "blue"}}, 48, white, A::Center, 12, Color(0, 0, 1, 1)},
      {{{"BorderEnabled", false}, {"BorderColor", "blue"}}, 48, white, A::Center, 0, Color(0, 0, 1, 0)},
  };
  auto* t = on_block<TextLabelNode>();
  for (const Case& c : cases) {
    // The map is sorted by key, so the trace shows the alphabetically first override: both rows
    // with a blue border read "BorderColor blue". A row needs at least one key, since firstKey and
    // first require a map that is not empty.
    SCOPED_TRACE(testing::Message() << c.keys.firstKey().toStdString() << " "
                                    << c.keys.first().toString().toStdString());
    t->apply(label(c.keys));
    EXPECT_EQ(t->label()->font_size(), c.font_size);
    EXPECT_EQ(t->label()->modulate(), c.color);
    EXPECT_EQ(t->label()->horizontal_alignment(), c.align);
    EXPECT_EQ(t->label()->outline_size(), c.outline);
    EXPECT_EQ(t->label()->outline_modulate(), c.outline_color);
  }
  t->apply(label({{"FontSize", 100000}}));
  // The limit applies to drawing alone; the record keeps the number it was given.
  EXPECT_EQ(t->record().font_size, 100000);
  EXPECT_LE(t->label()->image().width(), 512 * 8);
  t->apply(label({{"Visible", false}}));
  EXPECT_FALSE(t->label()->is_visible());
}

TEST_F(TextLabelNodeTest, PlacesAndTurnsTheTextOnEachFace) {
  struct Case {
    QVariantMap keys;
    vec3 centre, normal, right;
  };
  const vec3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
  // Each centre lies 0.5 plus the offset out from the block's middle, so offset 0.1 gives 0.6. The
  // right axis is the reading direction for a viewer outside the face, which is why Back runs
  // along -X. "Side" lands on the top face.
  const Case cases[] = {
      {{{"Face", "Top"}}, {0, 0.52f, 0}, Y, X},
      {{{"Face", "Side"}}, {0, 0.52f, 0}, Y, X},
      {{{"Face", "Bottom"}}, {0, -0.52f, 0}, -Y, X},
      {{{"Face", "Front"}}, {0, 0, 0.52f}, Z, X},
      {{{"Face", "Back"}}, {0, 0, -0.52f}, -Z, -X},
      {{{"Face", "Left"}}, {-0.52f, 0, 0}, -X, Z},
      {{{"Face", "Right"}}, {0.52f, 0, 0}, X, -Z},
      {{{"Face", "Front"}, {"Offset", 0.1}}, {0, 0, 0.6f}, Z, X},
      // Counter-clockwise as seen from outside.
      {{{"Face", "Front"}, {"Rotation", 90.0}}, {0, 0, 0.52f}, Z, Y},
      {{{"Face", "Top"}, {"Rotation", 90.0}}, {0, 0.52f, 0}, Y, -Z},
  };
  auto* t = on_block<TextLabelNode>();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keys.value("Face").toString().toStdString() << " "
                                    << c.keys.value("Rotation").toDouble());
    t->apply(label(c.keys));
    const EditorBox box = *t->get_editor_box();
    EXPECT_TRUE(near3(box.transform.origin, c.centre));
    EXPECT_TRUE(near3(normal_of(box), c.normal));
    // Normal and right together fix the up direction, so a mirrored or turned label fails here
    // even when its centre is correct.
    EXPECT_TRUE(near3(box.transform.basis[0], c.right));
  }
}

TEST_F(TextLabelNodeTest, KeepsItsWorldSizeOnAScaledBlock) {
  auto* plain = on_block<TextLabelNode>();
  auto* stretched = on_block<TextLabelNode>(vec3(4, 1, 1));
  for (TextLabelNode* t : {plain, stretched}) t->apply(label({{"Face", "Front"}}));
  EXPECT_TRUE(near3(stretched->get_editor_box()->size, plain->get_editor_box()->size));
  // The label inherits the block's scale of 4 along x, so its own scale there is 1/4 = 0.25 to
  // keep the glyphs undistorted.
  EXPECT_TRUE(near3(scale_of(stretched), vec3(0.25f, 1, 1)));
  // The offset stays in the block's space.
  EXPECT_TRUE(near3(stretched->get_editor_box()->transform.origin, vec3(0, 0, 0.52f)));
}

TEST_F(TextLabelNodeTest, AutoScaleFillsTheFaceUntilOneSideBinds) {
  struct Case {
    const char* text;
    vec3 block;
  };
  const Case cases[] = {{"Hi", {2, 1, 1}}, {"A rather long shop sign", {2, 1, 1}}, {"OPEN", {4, 1, 2}}, {"x", {0.3f, 5, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto* t = on_block<TextLabelNode>(c.block);
    t->apply(label({{"Text", c.text}, {"Face", "Front"}, {"AutoScale", true}}));
    // The front face spans the block's x and y, so the depth plays no part in the fit.
    const vec2 face(c.block.x, c.block.y);
    const vec2 got = world_size(t);
    // The fit may use 98 % of the width and 95 % of the height. On the 2 × 1 face that is 1.96 by
    // 0.95; the side that binds has share 1 and the other stays at or below it.
    const float width_share = got.x / (face.x * 0.98f), height_share = got.y / (face.y * 0.95f);
    EXPECT_NEAR(std::max(width_share, height_share), 1.0f, 1e-3f);
    EXPECT_LE(std::min(width_share, height_share), 1.0f + 1e-3f);
    // The font follows the fit, so glyphs are drawn near their shown size
    // (up to the largest font size).
    const float u = scale_of(t).y * c.block.y;
    // Multiplying by the block's height undoes the counter-scale, so 1 means a font pixel shows at
    // 0.001 units. Once the font size has reached its maximum, the rest of the growth has to come
    // from scale, hence a value above 1.
    if (t->label()->font_size() < TextLabelNode::MAX_FONT_SIZE) EXPECT_NEAR(u, 1.0f, 0.1f);
    else EXPECT_GT(u, 1.0f);
    EXPECT_EQ(t->label()->outline_size(), t->label()->font_size() >= 40 ? 12 : 8);
    // The record's font size comes back at every apply.
    t->apply(label({{"Text", c.text}, {"Face", "Front"}}));
    EXPECT_EQ(t->label()->font_size(), 48);
  }

  // A long text on a small face stops at font size 4 and shrinks by at most 100.
  auto* tiny = on_block<TextLabelNode>(vec3(0.1f));
  tiny->apply(label({{"Text", QString(4000, QLatin1Char('W'))}, {"Face", "Front"}, {"AutoScale", true}}));
  EXPECT_EQ(tiny->label()->font_size(), 4);
  // The fit's smallest factor 0.01 is multiplied by 10 to cancel the block's scale of 0.1, which
  // gives 0.1 on each axis.
  EXPECT_TRUE(near3(scale_of(tiny), vec3(10.0f * 0.01f)));
  EXPECT_EQ(tiny->label()->outline_size(), 8);
}

TEST_F(TextLabelNodeTest, AutoScaleOutlineFollowsTheFittedFontSize) {
  auto* probe = on_block<TextLabelNode>();
  probe->apply(label({{"Text", "Hi"}}));
  // World height of one line at font size 48, taken from the label itself so that the test does
  // not depend on the font's metrics.
  const float line_height = float(probe->label()->measure_text(48).height()) * 0.001f;
  // A wide face whose height binds: the fit lands on 39.2 or 40.2 font pixels.
  for (const auto& [target, outline] : {std::pair{39.2f, 8}, std::pair{40.2f, 12}}) {
    // Runs the fit backwards: the fitted height is 0.95 of the face, and text height grows in
    // proportion to font size. The face that yields 39.2 is therefore line_height * 39.2 / 48 /
    // 0.95 high.
    const float face_height = line_height * (target / 48.0f) / 0.95f;
    auto* t = on_block<TextLabelNode>(vec3(50, face_height, 1));
    t->apply(label({{"Text", "Hi"}, {"Face", "Front"}, {"AutoScale", true}}));
    // The fitted size becomes a whole number, 39 or 40, on either side of the outline step at 40.
    EXPECT_EQ(t->label()->font_size(), int(target));
    EXPECT_EQ(t->label()->outline_size(), outline);
  }
}

TEST_F(TextLabelNodeTest, StretchSetsTheWidthAndLeavesTheHeight) {
  auto* t = on_block<TextLabelNode>(vec3(3, 1, 1));
  t->apply(label({{"Text", "Sign"}, {"Face", "Front"}, {"FontSize", 200}}));
  // Taken before Stretch is switched on, as the height that stretching has to leave alone.
  const vec2 unfitted = world_size(t);
  t->apply(label({{"Text", "Sign"}, {"Face", "Front"}, {"FontSize", 200}, {"Stretch", true}}));
  EXPECT_NEAR(world_size(t).x, 3 * 0.99f, 1e-4f);
  EXPECT_NEAR(world_size(t).y, unfitted.y, 1e-5f);

  // After an automatic fit the height is the fit's, the width still 99 %.
  t->apply(label({{"Text", "Sign"}, {"Face", "Front"}, {"Stretch", true}, {"AutoScale", true}}));
  EXPECT_NEAR(world_size(t).x, 3 * 0.99f, 1e-4f);
  EXPECT_LE(world_size(t).y, 0.95f + 1e-4f);

  // The stretch factor stays within 0.001..20; both fits use the face, not the turn.
  auto* loose = new TextLabelNode();
  world->add_child(loose);
  // This label hangs directly under the world, so no block scale has to be cancelled and its own
  // scale is the stretch factor itself. The block size given here feeds the fit only.
  loose->set_block_size(vec3(1000, 1, 1));
  loose->apply(label({{"Text", "."}, {"Stretch", true}, {"Rotation", 90.0}, {"Face", "Front"}}));
  // A lone dot would need far more than 20 times its width to fill 990 units, so the upper limit
  // holds.
  EXPECT_NEAR(scale_of(loose).x, 20.0f, 1e-3f);
  loose->set_block_size(vec3(0.002f, 1, 1));
  loose->set_text(QString(4000, QLatin1Char('W')));
  // The new text is fitted at once, without another apply. Its 4000 letters are far too wide for a
  // face of 0.002, so the lower limit holds, and the height keeps scale 1.
  EXPECT_NEAR(scale_of(loose).x, 0.001f, 1e-6f);
  EXPECT_NEAR(scale_of(loose).y, 1.0f, 1e-6f);
}

TEST_F(TextLabelNodeTest, OtherFaceNamesFitTheFrontsArea) {
  auto* t = on_block<TextLabelNode>(vec3(2, 1, 6));
  t->apply(label({{"Text", "Sign"}, {"Face", "Side"}, {"FontSize", 200}, {"Stretch", true}}));
  // "Side" takes the front's width, the block's x of 2, although the label sits on top. The depth
  // of 6 counts as width on Left, as checked below.
  EXPECT_NEAR(world_size(t).x, 2 * 0.99f, 1e-4f);
  EXPECT_TRUE(near3(normal_of(*t->get_editor_box()), vec3(0, 1, 0)));
  t->apply(label({{"Text", "Sign"}, {"Face", "Left"}, {"FontSize", 200}, {"Stretch", true}}));
  EXPECT_NEAR(world_size(t).x, 6 * 0.99f, 1e-4f);
}

TEST_F(TextLabelNodeTest, EmptyTextStaysUnfitted) {
  auto* t = on_block<TextLabelNode>(vec3(4, 1, 1));
  t->set_editor_mode(true);
  t->apply(label({{"Face", "Front"}}));
  // A copy of the pick body's place while the label still had text on the front, for comparison
  // after the empty apply.
  const engine::Transform3D before = t->pick_body()->transform();
  t->apply(label({{"Text", ""}, {"Face", "Top"}, {"AutoScale", true}}));
  // Empty text skips the fit and the counter-scale as well, so the scale is 1 even on a block
  // stretched to 4. The pick body also stays on the front although the record now says Top.
  EXPECT_TRUE(near3(scale_of(t), vec3(1)));
  EXPECT_TRUE(t->pick_body()->transform().is_equal_approx(before));
  const std::optional<EditorBox> box = t->get_editor_box();
  ASSERT_TRUE(box);
  // With no glyphs to measure, a minimum of 0.05 per side keeps the outline from collapsing to
  // nothing.
  EXPECT_GE(box->size.x, 0.05f);
  EXPECT_GE(box->size.y, 0.05f);
  EXPECT_FLOAT_EQ(box->size.z, 0.03f);
}

TEST_F(TextLabelNodeTest, BuildsTheFontOnlyWhenFamilyOrBoldChange) {
  auto* t = on_block<TextLabelNode>();
  t->apply(label());
  EXPECT_EQ(t->font_builds(), 1);
  t->apply(label({{"Color", "red"}, {"Italic", true}, {"Text", "Other"}}));
  // Colour, italic and text are not part of the font key, which holds family and bold, so the font
  // built first is kept.
  EXPECT_EQ(t->font_builds(), 1);
  EXPECT_FLOAT_EQ(t->label()->font_embolden(), 0.0f);
  t->apply(label({{"Bold", true}}));
  EXPECT_EQ(t->font_builds(), 2);
  EXPECT_EQ(t->font_key(), "default|true");
  EXPECT_FLOAT_EQ(t->label()->font_embolden(), 0.9f);

  struct Case {
    const char* font;
    const char* key;
  };
  // Family names are matched without regard to case, "ariel" counts as arial, and an unknown name
  // falls back to default.
  const Case cases[] = {{"MONO", "mono|false"},   {"serif", "serif|false"}, {"Hand", "hand|false"},
                        {"ariel", "arial|false"}, {"Arial", "arial|false"}, {"comic", "default|false"}};
  for (const Case& c : cases) {
    t->apply(label({{"Font", c.font}}));
    EXPECT_EQ(t->font_key(), c.key) << c.font;
    EXPECT_FALSE(t->label()->font_family().isEmpty()) << c.font;
  }
  const int builds = t->font_builds();
  t->apply(label({{"Font", "Arial"}}));
  t->apply(label({{"Font", "ARIEL"}}));
  // The loop ended on the default font, so Arial costs one build; ARIEL resolves to the same key
  // and costs none.
  EXPECT_EQ(t->font_builds(), builds + 1);
}

TEST_F(TextLabelNodeTest, HostCallsTakeEffectWhenTheyShould) {
  auto* t = on_block<TextLabelNode>(vec3(2, 1, 1));
  t->apply(label({{"Text", "Hi"}, {"Face", "Front"}, {"AutoScale", true}}));
  const vec2 small = world_size(t);
  // The block grows: the fit follows at once.
  t->set_block_size(vec3(4, 2, 1));
  EXPECT_NEAR(world_size(t).y / small.y, 2.0f, 0.01f);
  // New half extents wait for the next apply.
  t->set_parent_half(vec3(1.0f));
  // The position still comes from the old half extent, 0.5 + 0.02; the apply below moves it to 1 +
  // 0.02 = 1.02.
  EXPECT_TRUE(near3(t->label()->position(), vec3(0, 0, 0.52f)));
  t->apply(label({{"Text", "Hi"}, {"Face", "Front"}, {"AutoScale", true}}));
  EXPECT_TRUE(near3(t->label()->position(), vec3(0, 0, 1.02f)));
  t->set_text("Hello there");
  EXPECT_EQ(t->label()->text(), "Hello there");
  // The longer text is refitted at once, and now the width binds: 4 * 0.98 = 3.92.
  EXPECT_NEAR(world_size(t).x, 4 * 0.98f, 1e-3f);
}

TEST_F(TextLabelNodeTest, EditorPickBoxCoversTheText) {
  auto* t = on_block<TextLabelNode>(vec3(2, 1, 1));
  t->apply(label({{"Text", "Sign"}, {"Face", "Front"}, {"Stretch", true}}));
  t->set_editor_mode(true);
  t->set_editor_mode(true);
  engine::StaticBody* pick = t->pick_body();
  ASSERT_TRUE(pick);
  // Editor mode was switched on twice, and the second call must not add another body. The wildcard
  // also catches one whose name got a suffix.
  EXPECT_EQ(t->find_children("TextLabelPick*", false).size(), 1);
  EXPECT_EQ(pick->name(), "TextLabelPick");
  EXPECT_EQ(pick->collision_layer(), 16u);
  EXPECT_EQ(pick->collision_mask(), 0u);
  EXPECT_TRUE(pick->get_meta("is_component_pick").toBool());
  EXPECT_EQ(pick->get_meta("entity_id").toString(), "t1");
  // The body shares the label's transform, scale included, so its shape can use the unstretched
  // measured size and still cover the stretched text.
  EXPECT_TRUE(pick->transform().is_equal_approx(t->label()->transform()));
  auto* shape = qobject_cast<engine::CollisionShape*>(pick->find_child("PickShape", false));
  ASSERT_TRUE(shape);
  const vec2 m = t->measured_size();
  EXPECT_TRUE(near3(shape->shape().size(), vec3(std::max(m.x, 0.05f), std::max(m.y, 0.05f), 0.04f)));

  t->apply(label({{"Id", "t2"}, {"Text", "."}, {"FontSize", 8}}));
  EXPECT_EQ(pick->get_meta("entity_id").toString(), "t2");
  // A dot at font size 8 measures less than 0.05 each way, so both sides take the minimum. The
  // pointers from before this apply are still used: body and shape are updated in place.
  EXPECT_TRUE(near3(shape->shape().size(), vec3(0.05f, 0.05f, 0.04f)));
  EXPECT_TRUE(pick->transform().is_equal_approx(t->label()->transform()));

  t->set_editor_mode(false);
  EXPECT_FALSE(t->pick_body());
}
