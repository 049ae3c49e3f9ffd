/*
 * Tests how a material name gets onto blocks, and how the highlight mark is laid over a selected
 * one. ChangeMaterial checks the name against its table, picks its blocks by selection, by id or
 * from the whole world, and changes records, with the node's look and the project document
 * following. A node without a record is handled through its metadata instead. BlockSelection adds
 * a separate mark node under the hub and must take away only what it added.
 */
#include "studio/commands/commands_fixture.h"

#include "engine/geometry/primitives.h"
#include "engine/scene/standard_material.h"
#include "studio/viewport/block_selection.h"
#include "studio/viewport/change_material.h"
#include "world/materials.h"

#include <memory>

namespace {

// Spelling and order both count: the text is compared with the console message and with
// available_materials(), and cycling follows the same order.
const char* const TABLE =
    "Plastic, Smooth, Concrete, Bricks, Wood, Grass, Wool, Granite, Dried Mud, Platform Edge Line, Glass, Neon";

// The map is taken by value, so the caller's block stays as it was and the changed copy is
// returned.
QVariantMap with_material(QVariantMap block, const QString& material) {
  block.insert("Material", material);
  return block;
}

class MaterialChangerTest : public CommandsTest {
protected:
  void SetUp() override {
    CommandsTest::SetUp();
    // Three different starting points: a has the last name in the table, b is given none and reads
    // as Plastic, and c has a name the table lacks.
    load({with_material(cube("a", 0, 0.5, 0), "Neon"), cube("b", 2, 0.5, 0), with_material(cube("c", 4, 0.5, 0), "Lava")});
    // Placed anywhere: it finds the hub by itself.
    changer = new ChangeMaterial();
    zvtest::tree().root()->add_child(changer);
  }
  void TearDown() override {
    // The changer hangs under the tree's root, so the test deletes it itself, before the base
    // fixture takes down the rest.
    delete changer;
    CommandsTest::TearDown();
  }
  QString material(const QString& id) const { return rec(id).material.toString(); }
  ChangeMaterial* changer = nullptr;
};

TEST_F(MaterialChangerTest, UnknownNamesChangeNothingAndRefreshNothing) {
  hub->set_multi_selection({"a", "b"});
  // Set back after selecting, so that only rebuilds caused by the changer are counted.
  counting.rebuilds = 0;
  zvtest::ConsoleCapture console;
  EXPECT_EQ(changer->set_material_for_selection("Steel"), 0);
  EXPECT_FALSE(changer->set_material_by_id("a", "wood"));  // the case counts
  EXPECT_EQ(changer->set_material_for_all(""), 0);
  EXPECT_EQ(console.count(QStringLiteral("🎨 Unknown material: 'Steel'. Available: ") + TABLE), 1);
  // The three refused names are Steel, wood and the empty one; a refusal is reported each time.
  EXPECT_EQ(console.count("🎨 Unknown material: "), 3);
  EXPECT_EQ(material("a"), "Neon");
  EXPECT_EQ(material("b"), "Plastic");
  EXPECT_EQ(counting.rebuilds, 0);
}

TEST_F(MaterialChangerTest, SelectionCountsOnlyIdsThatNameBlocks) {
  hub->set_multi_selection({"a", "ghost", "c"});
  zvtest::ConsoleCapture console;
  counting.rebuilds = 0;
  // Here a stale id is merely skipped: ghost is left out of the count and a and c still change.
  // This differs from set_field, where one such id stops the whole edit.
  EXPECT_EQ(changer->set_material_for_selection("Wood"), 2);
  EXPECT_EQ(material("a"), "Wood");
  EXPECT_EQ(material("b"), "Plastic");
  EXPECT_EQ(material("c"), "Wood");
  EXPECT_EQ(console.count("🎨 Material 'Wood' -> 2 block(s) in selection"), 1);
  EXPECT_EQ(counting.rebuilds, 1);
  EXPECT_EQ(changer->get_material_for_selection(), "Wood");
  // The look follows the record: a textured material on the node.
  EXPECT_NE(node("a")->surface_override_material(0), nullptr);
}

TEST_F(MaterialChangerTest, CyclingStepsThroughTheTableFromTheFirstSelectedBlock) {
  struct Case {
    QStringList selection;
    QString next;
  };
  // a is Neon (the last name), c holds a name that is not in the table, b none given.
  for (const Case& c : {Case{{"a", "b"}, "Plastic"}, Case{{"c", "a"}, "Smooth"}, Case{{"b"}, "Smooth"}}) {
    load({with_material(cube("a", 0, 0.5, 0), "Neon"), cube("b", 2, 0.5, 0),
          with_material(cube("c", 4, 0.5, 0), "Lava")});
    SCOPED_TRACE(c.selection.join(",").toStdString());
    if (c.selection.size() > 1) hub->set_multi_selection(c.selection);
    else hub->select_block(c.selection.first());
    EXPECT_EQ(changer->cycle_material_for_selection(), c.next);
    // The first block alone decides the name, and the others take it whatever they had before: a
    // and b both end as Plastic.
    for (const QString& id : c.selection) EXPECT_EQ(material(id), c.next);
  }
  hub->clear_selection();
  zvtest::ConsoleCapture console;
  EXPECT_EQ(changer->cycle_material_for_selection(), "");
  EXPECT_TRUE(console.has("🎨 Nothing selected"));
  EXPECT_EQ(changer->get_material_for_selection(), "");
}

TEST_F(MaterialChangerTest, OneBlockOrEveryBlock) {
  zvtest::ConsoleCapture console;
  EXPECT_FALSE(changer->set_material_by_id("ghost", "Wood"));
  EXPECT_TRUE(console.has("🎨 Block not found: ghost"));
  EXPECT_TRUE(changer->set_material_by_id("b", "Granite"));
  EXPECT_EQ(material("b"), "Granite");
  EXPECT_EQ(changer->set_material_for_all("Glass"), 3);
  EXPECT_TRUE(console.has("🎨 Material 'Glass' -> ALL 3 block(s)"));
  for (const char* id : {"a", "b", "c"}) EXPECT_EQ(material(id), "Glass");
  // The project document hears of it.
  zvtest::pump_frames(1);
  for (const QVariant& b : pm->get_blocks()) {
    EXPECT_EQ(b.toMap().value("Material").toString(), "Glass");
  }
  EXPECT_EQ(ChangeMaterial::available_materials().join(", "), TABLE);
}

TEST_F(MaterialChangerTest, ANodeTheWorldModelDoesNotHoldGetsAMaterialOfItsOwnColour) {
  // This node has an id, a colour and a transparency in its metadata but was never loaded as a
  // block, so there is no record to take the look from.
  auto* loose = new engine::MeshNode();
  loose->set_mesh(engine::Primitives::box(engine::vec3(1.0f)));
  loose->set_meta(BlockKeys::ID, "loose");
  loose->set_meta(BlockKeys::COLOR, "#336699");
  loose->set_meta(BlockKeys::TRANSPARENCY, 0.25);
  hub->add_child(loose);
  ASSERT_TRUE(changer->_set_on_block(loose, "Concrete"));
  EXPECT_EQ(loose->get_meta(BlockKeys::MATERIAL).toString(), "Concrete");
  auto m = std::dynamic_pointer_cast<engine::StandardMaterial>(loose->surface_override_material(0));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->albedo_color().to_hex(), "336699");
  // Transparency is the opposite of alpha: 1 - 0.25 = 0.75. Since that is below 1, the material
  // must also blend.
  EXPECT_FLOAT_EQ(m->albedo_color().a, 0.75f);
  EXPECT_EQ(m->transparency(), engine::StandardMaterial::Transparency::Alpha);
  EXPECT_EQ(m->cull_mode(), engine::StandardMaterial::CullMode::Back);
  EXPECT_FALSE(changer->_set_on_block(nullptr, "Concrete"));
  delete loose;
}

TEST_F(MaterialChangerTest, HighlightMarksOneBlockAndFreesOnlyItsOwnMarks) {
  // A component-like child with a whole-node material must survive the marks.
  auto* other = new engine::MeshNode("LabelNode");
  other->set_mesh(engine::Primitives::box(engine::vec3(1.0f)));
  other->set_material_override(engine::StandardMaterial::create());
  hub->add_child(other);
  // A QPointer turns null when its object is deleted, so the checks on it below show whether the
  // highlight freed a node that is not its own.
  QPointer<engine::MeshNode> kept = other;

  // b is made large and turned to show that the mark takes over neither scale nor rotation,
  // although it uses the same mesh.
  node("b")->set_scale(engine::vec3(3.0f));
  node("b")->set_rotation(engine::vec3(0.0f, 1.0f, 0.0f));
  BlockSelection highlight;
  zvtest::ConsoleCapture console;
  highlight.init(hub);
  EXPECT_TRUE(console.has("--- BlockSelection initialized ---"));
  highlight.select_block("a");
  highlight.select_block("b");
  // Selecting b replaces the mark of a, so there is one mark, not two.
  ASSERT_EQ(highlight.marks().size(), 1);
  engine::MeshNode* mark = highlight.marks().first();
  // The mark sits at the block's position raised by 0.01 in y: 0.5 becomes 0.51.
  EXPECT_TRUE(engine::is_equal_approx(mark->position(), engine::vec3(2.0f, 0.51f, 0.0f)));
  EXPECT_TRUE(engine::is_equal_approx(mark->scale(), engine::vec3(1.0f)));
  EXPECT_TRUE(engine::is_equal_approx(mark->rotation(), engine::vec3(0.0f)));
  EXPECT_EQ(mark->mesh(), node("b")->mesh());
  auto m = std::dynamic_pointer_cast<engine::StandardMaterial>(mark->material_override());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->albedo_color().to_hex(), "ffcc00");
  zvtest::pump_frames(1);
  EXPECT_TRUE(kept);
  // Counts the nodes really left under the hub, since marks() being right would not show that the
  // old mark's node is gone.
  EXPECT_EQ(hub->find_children("BlockSelectionMark*", false).size(), 1);
  // The old mark is removed before the new block is looked up, so an unknown id ends with no mark
  // at all.
  highlight.select_block("ghost");  // only the removal
  EXPECT_TRUE(highlight.marks().isEmpty());
  zvtest::pump_frames(1);
  EXPECT_TRUE(kept);
  delete other;
}

}  // namespace
