/*
 * Checks the display figure that can be shown in the world, and the accessory export that is
 * measured from it. Showing the figure builds nodes under the hub and fills _mannequin_parts;
 * hiding it clears both. accessory_anchor gives fixed points while the figure is hidden and moves
 * them along with it once it stands. The accessory test therefore sets the camera and shows the
 * figure before it exports.
 */
#include "editor_model/world_model_fixture.h"
#include "engine/core/resources.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "support/console_capture.h"

#include <QDir>
#include <QFile>

using dvec3 = glm::dvec3;

namespace {

// The colour is given without a leading "#", which the accessory export has to add.
QVariantMap block_md(const QString& id, double x, double y, double z, const QString& parent) {
  return {{"id", id}, {"x", x}, {"y", y}, {"z", z}, {"parent_id", parent}, {"color", "FF0000"}};
}

void expect_near(const QVariantMap& b, const dvec3& want) {
  EXPECT_NEAR(b.value("x").toDouble(), want.x, 1e-9);
  EXPECT_NEAR(b.value("y").toDouble(), want.y, 1e-9);
  EXPECT_NEAR(b.value("z").toDouble(), want.z, 1e-9);
}

}  // namespace

class MannequinTest : public WorldModelTest {
protected:
  // A camera at (10, 2, 10) looking along -z: the mannequin stands at (10, 0, 4).
  void camera() {
    // The hub takes the camera as a child, so it is not deleted here. The figure stands six units
    // ahead of it, z 10 - 6 = 4, and on the ground rather than at the camera's height of 2.
    auto* cam = new engine::Camera3D();
    hub->add_child(cam);
    cam->set_position(engine::vec3(10.0f, 2.0f, 10.0f));
    gm->set_camera(cam);
  }
};

TEST_F(MannequinTest, AnchorsFollowTheFigureAndDefaultWithoutIt) {
  // Only "back" has a height of its own, 0.7. The other categories, boots included, share one
  // point.
  const struct {
    const char* category;
    dvec3 hidden;
  } cases[] = {{"hat", {0.475, 1.075, -0.325}},
               {"glasses", {0.475, 1.075, -0.325}},
               {"mask", {0.475, 1.075, -0.325}},
               {"back", {0.475, 0.7, -0.325}},
               {"boots", {0.475, 1.075, -0.325}}};
  for (const auto& c : cases) {
    const dvec3 a = gm->accessory_anchor(c.category);
    EXPECT_NEAR(glm::length(a - c.hidden), 0.0, 1e-9) << c.category;
  }
  camera();
  zvtest::ConsoleCapture console;
  EXPECT_TRUE(gm->toggle_mannequin());
  EXPECT_TRUE(console.has("Mannequin visible at (10.0, 0.0, 4.0)")) << console.lines.join("\n").toStdString();
  ASSERT_TRUE(gm->mannequin_root);
  EXPECT_EQ(gm->mannequin_root->parent_node(), hub);
  EXPECT_EQ(gm->_mannequin_parts.size(), 6);
  for (const auto& c : cases) {
    const dvec3 a = gm->accessory_anchor(c.category);
    EXPECT_NEAR(glm::length(a - (c.hidden + dvec3(10, 0, 4))), 0.0, 1e-6) << c.category;
  }
  // Display only: no block of the world, nothing a ray could hit, a face on the head.
  EXPECT_EQ(gm->block_count(), 0);
  int parts = 0;
  for (engine::Node* n : gm->mannequin_root->children()) {
    EXPECT_TRUE(n->get_meta("mannequin").toBool());
    EXPECT_FALSE(n->has_meta("id"));
    // The face is a child of the root as well but not one of the six parts, so it is left out of
    // the count.
    parts += n->name() == "MannequinFace" ? 0 : 1;
  }
  EXPECT_EQ(parts, 6);
  ASSERT_NE(gm->mannequin_root->find_child("MannequinFace"), nullptr);
  EXPECT_TRUE(gm->get_world_snapshot().value("blocks").toList().isEmpty());

  EXPECT_FALSE(gm->toggle_mannequin());
  EXPECT_FALSE(gm->mannequin_root);
  // mannequin_root is empty at once, but the node is looked up under the hub only after a frame
  // has passed.
  zvtest::pump_frames(1);
  EXPECT_EQ(hub->find_child("Mannequin"), nullptr);
  EXPECT_TRUE(gm->_mannequin_parts.isEmpty());
}

TEST_F(MannequinTest, ABrokenPlayerModelLeavesNoFigure) {
  const QString dir = QDir(zvtest::temp_home()).filePath("no_player");
  QDir().mkpath(dir);
  // The override is static and would outlast this test, so it is set back below as soon as the
  // last figure has been built.
  engine::Resources::set_override_dir(dir);
  // The first text is valid JSON whose "blocks" is no list, the second is no JSON at all. Both
  // must end in the same warning and no figure.
  const struct {
    const char* text;
    const char* warning;
  } cases[] = {{"{\"blocks\": 3}", "Mannequin: Player.zvproj has no blocks"},
               {"nope", "Mannequin: Player.zvproj has no blocks"}};
  for (const auto& c : cases) {
    QFile f(dir + "/Player.zvproj");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.text);
    f.close();
    zvtest::ConsoleCapture console;
    gm->set_mannequin_visible(true);
    EXPECT_FALSE(gm->is_mannequin_visible());
    EXPECT_TRUE(console.has(c.warning)) << c.warning;
  }
  // A figure without a face picture still stands.
  QFile f(dir + "/Player.zvproj");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // The 7 is not a block and must be skipped without losing the head beside it.
  f.write("{\"blocks\": [{\"Name\": \"Head\", \"Y\": 2}, 7]}");
  f.close();
  QDir().mkpath(dir + "/textures");
  QFile bad(dir + "/textures/happy_smiley.png");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a picture");
  bad.close();
  gm->set_mannequin_visible(true);
  engine::Resources::set_override_dir(QString());
  EXPECT_TRUE(gm->is_mannequin_visible());
  EXPECT_EQ(gm->mannequin_root->find_child("MannequinFace"), nullptr);
  EXPECT_NEAR(gm->_mannequin_parts.value("Head").y, 1.0, 1e-9);
  gm->set_mannequin_visible(false);
}

TEST_F(MannequinTest, AnAccessoryIsAFlatBlockListAroundTheAnchor) {
  add_raw_entity(gm, {{"Id", "Hat"}, {"Type", "Model"}, {"Name", "Top hat"}, {"ParentId", ""}});
  // With the figure at (10, 0, 4) the hat anchor is (10.475, 1.075, 3.675). The brim is therefore
  // exported at (0, 1.575 - 1.075, 0) = (0, 0.5, 0), and the band of the nested model at (0, 1.2 -
  // 1.075, 0) = (0, 0.125, 0).
  gm->add_block_from_metadata(block_md("brim", 10.475, 1.575, 3.675, "Hat"));
  gm->add_block_from_metadata(block_md("b2", 0, 0, 0, "brim"));
  gm->add_block_from_metadata(block_md("b3", 0, 0, 0, "b2"));
  add_raw_entity(gm, {{"Id", "Band"}, {"Type", "Model"}, {"ParentId", "Hat"}});
  gm->add_block_from_metadata(block_md("band", 10.475, 1.2, 3.675, "Band"));
  gm->add_script("S", "brim", "");
  gm->add_block_from_metadata(block_md("loose", 0, 0, 0, ""));

  // Walks up from b3 through b2 and brim to the first entity. An entity's own id gives that
  // entity.
  EXPECT_EQ(gm->find_entity_for_block("b3"), "Hat");
  EXPECT_EQ(gm->find_entity_for_block("Band"), "Band");
  EXPECT_EQ(gm->find_entity_for_block("loose"), "");
  EXPECT_EQ(gm->find_entity_for_block("nope"), "");

  camera();
  gm->set_mannequin_visible(true);
  const QVariantMap acc = gm->build_accessory_zvmodel("Hat", "hat");
  EXPECT_EQ(acc.value("format").toString(), "zvmodel");
  EXPECT_EQ(acc.value("version").toInt(), 1);
  const QVariantMap e = acc.value("entity").toMap();
  EXPECT_EQ(e.keys(), (QStringList{"Id", "Name", "ParentId", "Type", "blocks", "nested", "scripts"}));
  EXPECT_EQ(e.value("Id").toString(), "accessory");
  EXPECT_EQ(e.value("Name").toString(), "Top hat");
  EXPECT_TRUE(e.value("nested").toList().isEmpty());
  EXPECT_TRUE(e.value("scripts").toList().isEmpty());
  const QVariantList blocks = e.value("blocks").toList();
  // brim, b2, b3 and the nested model's band end up in one list, while loose stays out.
  ASSERT_EQ(blocks.size(), 4);
  const QVariantMap first = blocks.first().toMap();
  // The full key list is compared, so an id, parent_id or other extra key in an exported block
  // would fail here.
  EXPECT_EQ(first.keys(), (QStringList{"color", "material", "rot_x", "rot_y", "rot_z", "size_x", "size_y", "size_z",
                                       "transparency", "type", "x", "y", "z"}));
  expect_near(first, {0, 0.5, 0});
  EXPECT_EQ(first.value("color").toString(), "#FF0000");
  expect_near(blocks.last().toMap(), {0, 0.125, 0});
  gm->set_mannequin_visible(false);

  // Nothing usable: thin or reference blocks only, an unknown entity.
  add_raw_entity(gm, {{"Id", "Thin"}, {"Type", "Model"}, {"ParentId", ""}});
  // A block with no height and a reference block are both left out. Nothing remains, so the result
  // is an empty map rather than a model without blocks.
  QVariantMap thin = block_md("t1", 0, 0, 0, "Thin");
  thin.insert("size_y", 0.0);
  gm->add_block_from_metadata(thin);
  QVariantMap ref = block_md("t2", 0, 0, 0, "Thin");
  ref.insert("reference", true);
  gm->add_block_from_metadata(ref);
  EXPECT_TRUE(gm->build_accessory_zvmodel("Thin", "hat").isEmpty());
  EXPECT_TRUE(gm->build_accessory_zvmodel("nope", "hat").isEmpty());
}
