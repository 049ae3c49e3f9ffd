/*
 * Checks the list of block records the hub builds from its own child nodes, for nodes the world
 * model does not hold. The nodes are made by hand with chosen metadata, mesh and transform, hung
 * under the hub, then collected and compared field by field. Only a node that carries an id counts
 * as a block, and a missing name, shape or colour is filled with a default.
 */
#include "studio/commands/commands_fixture.h"

#include "engine/geometry/primitives.h"
#include "engine/scene/standard_material.h"

namespace {

TEST_F(CommandsTest, FallbackRecordsComeFromTheNodesTheWorldModelNoLongerLists) {
  load({cube("kept", 0, 0.5, 0)});
  // Two nodes the model let go of, and one with a coloured mesh of its own.
  QList<engine::MeshNode*> nodes;
  for (int i = 0; i < 3; ++i) {
    auto* n = new engine::MeshNode();
    n->set_meta(BlockKeys::ID, QStringLiteral("arch%1").arg(i));
    if (i < 2) {
      n->set_meta(BlockKeys::NAME, "Arch");
      n->set_meta(BlockKeys::TYPE, "Wedge");
      n->set_mesh(engine::Primitives::box());
    } else {
      auto m = engine::StandardMaterial::create();
      m->set_albedo_color(engine::Color(1.0f, 0.0f, 0.2f, 0.25f));
      n->set_mesh(engine::Primitives::box(engine::vec3(1.0f), m));
    }
    n->set_position(engine::vec3(float(i), 2.0f, 3.0f));
    n->set_scale(engine::vec3(1.0f, 2.0f, 4.0f));
    n->set_rotation(engine::vec3(0.0f, 0.5f, 0.0f));
    hub->add_child(n);
    nodes << n;
  }
  // An outline-like mesh without an id is no block.
  auto* outline_node = new engine::MeshNode();
  hub->add_child(outline_node);
  gm()->remove_block(node("kept"));

  const QVariantList records = hub->collect_blocks_from_scene();
  ASSERT_EQ(records.size(), 4) << "the removed block is still a child until the frame ends";
  QList<QVariantMap> arches;
  for (const QVariant& r : records) {
    if (r.toMap().value("Id").toString().startsWith("arch")) arches << r.toMap();
  }
  ASSERT_EQ(arches.size(), 3);
  // A QVariantMap hands out its keys sorted, so this list has to stay in alphabetical order for
  // the comparison to hold.
  const QStringList keys{"Color", "Id", "Name", "RotX", "RotY", "RotZ", "SizeX", "SizeY", "SizeZ", "Transparency",
                         "Type", "X", "Y", "Z"};
  for (const QVariantMap& r : arches) EXPECT_EQ(QStringList(r.keys()), keys);
  EXPECT_EQ(arches[0].value("Name").toString(), "Arch");
  EXPECT_EQ(arches[1].value("Type").toString(), "Wedge");
  EXPECT_EQ(arches[0].value("Color").toString(), "#FFFFFF");
  EXPECT_DOUBLE_EQ(arches[0].value("Transparency").toDouble(), 0.0);
  EXPECT_DOUBLE_EQ(arches[1].value("X").toDouble(), 1.0);
  EXPECT_DOUBLE_EQ(arches[1].value("SizeZ").toDouble(), 4.0);
  EXPECT_NEAR(arches[1].value("RotY").toDouble(), 0.5, 1e-6);
  // Without name and shape: the defaults; a mesh material gives its colour.
  EXPECT_EQ(arches[2].value("Name").toString(), "Brick");
  EXPECT_EQ(arches[2].value("Type").toString(), "Cube");
  // Red 1.0 gives ff, green 0 gives 00 and blue 0.2 * 255 = 51 gives 33. Alpha is kept out of the
  // colour text and comes back as transparency: 1 - 0.25 = 0.75.
  EXPECT_EQ(arches[2].value("Color").toString(), "ff0033");
  EXPECT_NEAR(arches[2].value("Transparency").toDouble(), 0.75, 1e-6);
  // One frame completes the deferred removal of "kept", so the count falls from 4 to the three
  // arches.
  zvtest::pump_frames(1);
  EXPECT_EQ(hub->collect_blocks_from_scene().size(), 3);
  for (engine::MeshNode* n : nodes) delete n;
  delete outline_node;
}

}  // namespace
