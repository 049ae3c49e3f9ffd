/*
 * Builds blocks and component records in a live world model and checks the scene nodes that
 * result: their class, parent, position, direction and lifetime. Records enter through the
 * fixture's raw insert or through the model's own add calls, the model syncs a node for them, and
 * the tests look that node up by id. Lights get the closest look, because their place depends on
 * the facing, the tilt and whether the parent is a block, a model or nothing. Deleted nodes are
 * freed on a later frame, so tests that check for deletion pump one first.
 */
#include "editor_model/entity_records.h"
#include "editor_model/game_main.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/omni_light.h"
#include "engine/scene/spot_light.h"
#include "support/console_capture.h"
#include "support/test_util.h"
#include "world/decal_node.h"
#include "world/light_placement.h"
#include "world/text_label_node.h"

#include "editor_model/world_model_fixture.h"

#include <gtest/gtest.h>

using engine::MeshNode;
using engine::vec3;

namespace {

// Makes a vector readable in failure messages, using the same formatter as the light code.
std::string text(const vec3& v) { return LightPlacement::vec_text(v).toStdString(); }

class ComponentNodesTest : public WorldModelTest {
protected:
  // Position and size go in as metadata keys, so the block is built the way loaded data would be,
  // and the returned node is owned by the scene.
  MeshNode* block(const QString& id, const vec3& at = vec3(0.0f), const vec3& size = vec3(1.0f),
                  const QString& parent = QString()) {
    return gm->add_block_from_metadata(QVariantMap{{"id", id},         {"type", "Cube"},   {"parent_id", parent},
                                                   {"x", at.x},        {"y", at.y},        {"z", at.z},
                                                   {"size_x", size.x}, {"size_y", size.y}, {"size_z", size.z}});
  }
  // A record with the type's defaults and the given keys over them.
  void entity(const QString& id, const QString& type, const QString& parent, const QVariantMap& keys = {}) {
    // The given keys are inserted last so that they override the defaults; a key the type does not
    // have is simply added.
    QVariantMap e = EntityRecords::make(id, type, QString(), parent);
    for (auto it = keys.begin(); it != keys.end(); ++it) e.insert(it.key(), it.value());
    add_raw_entity(gm, e);
  }
  engine::Light3D* light(const QString& id) const { return gm->component_nodes().light_node(id); }
};

}  // namespace

TEST_F(ComponentNodesTest, LightNodeIsReplacedOnlyWhenItsTypeChanges) {
  block("b");
  entity("L", "Light", "b");
  // A QPointer turns null when its object is destroyed, which lets the last check on it prove that
  // the old node was really deleted and not just detached.
  QPointer<engine::Light3D> first = light("L");
  ASSERT_TRUE(first);
  EXPECT_TRUE(qobject_cast<engine::OmniLight*>(first.data()));
  EXPECT_EQ(first->name(), "Light_L");
  EXPECT_EQ(first->get_meta("light_type").toString(), "Point");
  EXPECT_FALSE(first->shadow_enabled());
  EXPECT_FLOAT_EQ(first->specular(), 0.0f);

  // Changing the range must edit the node in place, so the pointer stays the same.
  ASSERT_TRUE(gm->update_light_property("L", "Range", 25.0));
  EXPECT_EQ(light("L"), first.data());
  EXPECT_FLOAT_EQ(static_cast<engine::OmniLight*>(first.data())->range(), 25.0f);

  // An omni node cannot become a spot, so a new node takes over under the same name. The range of
  // 25 has to survive because it is read from the record, not from the old node.
  ASSERT_TRUE(gm->update_light_property("L", "LightType", "Spot"));
  auto* spot = qobject_cast<engine::SpotLight*>(light("L"));
  ASSERT_TRUE(spot);
  EXPECT_NE(spot, first.data());
  EXPECT_EQ(spot->name(), "Light_L");
  EXPECT_FLOAT_EQ(spot->range(), 25.0f);
  EXPECT_FLOAT_EQ(spot->attenuation(), 0.5f);
  // The replaced node outlives the call, and one frame is enough for it to be freed.
  zvtest::pump_frames(1);
  EXPECT_FALSE(first);

  // An unknown type is an omni light too.
  ASSERT_TRUE(gm->update_light_property("L", "LightType", "Laser"));
  EXPECT_TRUE(qobject_cast<engine::OmniLight*>(light("L")));
}

TEST_F(ComponentNodesTest, LightsOnABlockSitOnTheFaceTheyShineFrom) {
  // Expected local positions are in the block's unscaled unit cube. The front face is therefore at
  // z = -0.5 although the block is 4 deep; in the world that is 2 - 0.5 * 4 = 0. An unknown facing
  // such as "Sideways" falls back to the top, and a point light stays at the centre but still
  // keeps its facing direction.
  MeshNode* b = block("b", vec3(5.0f, 1.0f, 2.0f), vec3(2.0f, 1.0f, 4.0f));
  const struct {
    const char* type;
    const char* facing;
    vec3 local;
    vec3 beam;  // world direction the light shines along
  } cases[] = {
      {"Spot", "Front", vec3(0.0f, 0.0f, -0.5f), vec3(0.0f, 0.0f, -1.0f)},
      {"Spot", "Top", vec3(0.0f, 0.5f, 0.0f), vec3(0.0f, 1.0f, 0.0f)},
      {"Spot", "Left", vec3(-0.5f, 0.0f, 0.0f), vec3(-1.0f, 0.0f, 0.0f)},
      {"Spot", "Sideways", vec3(0.0f, 0.5f, 0.0f), vec3(0.0f, 1.0f, 0.0f)},
      {"Point", "Front", vec3(0.0f), vec3(0.0f, 0.0f, -1.0f)},
  };
  int n = 0;
  for (const auto& c : cases) {
    const QString id = QStringLiteral("L%1").arg(n++);
    entity(id, "Light", "b", {{"LightType", c.type}, {"Facing", c.facing}});
    engine::Light3D* l = light(id);
    ASSERT_TRUE(l) << c.facing;
    EXPECT_EQ(l->parent_node(), b) << c.facing;
    EXPECT_TRUE(engine::is_equal_approx(l->position(), c.local)) << c.type << " " << c.facing << " " << text(l->position());
    // The direction is normalised first, so the comparison is about heading and not length.
    EXPECT_TRUE(engine::is_equal_approx(glm::normalize(l->direction()), c.beam, 1e-4f))
        << c.type << " " << c.facing << " " << text(l->direction());
  }
}

TEST_F(ComponentNodesTest, ATiltedSpotMovesTowardAnEdge) {
  block("b");
  // The beam runs from the centre along (0, 0.707, -0.707). It reaches y = 0.5 and z = -0.5 at the
  // same moment, so the light sits on the edge that the two faces share.
  entity("L", "Light", "b", {{"LightType", "Spot"}, {"Facing", "Front"}, {"RotX", 45.0}});
  // Tilted up by 45°: the beam leaves through the top front edge.
  EXPECT_TRUE(engine::is_equal_approx(light("L")->position(), vec3(0.0f, 0.5f, -0.5f))) << text(light("L")->position());
}

TEST_F(ComponentNodesTest, LightsOffABlockHangAtTheirAnchor) {
  // Both blocks name the model "M" as parent before its record exists; the light is added last,
  // when its members can be found.
  MeshNode* a = block("a", vec3(0.0f), vec3(1.0f), "M");
  block("b", vec3(2.0f, 0.0f, 0.0f), vec3(1.0f), "M");
  a->set_rotation(vec3(0.0f, engine::deg_to_rad(90.0f), 0.0f));
  entity("M", "Model", "");
  entity("L", "Light", "M", {{"LightType", "Spot"}, {"Facing", "Front"}});
  // One light has no parent and the other names an id that matches nothing; both must end up at
  // the same fallback anchor.
  entity("R", "Light", "");
  entity("G", "Light", "gone");

  engine::Light3D* l = light("L");
  ASSERT_TRUE(l);
  // A model has no node to hang from, so the light goes under the hub. Its anchor is midway
  // between the member blocks at x = 0 and x = 2, which gives x = 1.
  EXPECT_EQ(l->parent_node(), hub);
  EXPECT_TRUE(engine::is_equal_approx(l->global_position(), vec3(1.0f, 0.0f, 0.0f))) << text(l->global_position());
  // Front of the first member block, which is turned a quarter about y.
  const vec3 front = a->global_transform().basis * vec3(0.0f, 0.0f, -1.0f);
  EXPECT_TRUE(engine::is_equal_approx(glm::normalize(l->direction()), front, 1e-4f)) << text(l->direction());
  EXPECT_TRUE(engine::is_equal_approx(gm->get_light_facing_dir("L"), front, 1e-4f));
  EXPECT_TRUE(engine::is_equal_approx(gm->get_light_anchor("L"), vec3(1.0f, 0.0f, 0.0f)));

  for (const char* id : {"R", "G"}) {
    ASSERT_TRUE(light(id)) << id;
    EXPECT_TRUE(engine::is_equal_approx(light(id)->global_position(), vec3(0.0f, 3.0f, 0.0f))) << id;
    EXPECT_TRUE(engine::is_equal_approx(gm->get_light_anchor(id), vec3(0.0f, 3.0f, 0.0f))) << id;
  }
}

TEST_F(ComponentNodesTest, ConeAndTiltAreHeldToTheirRanges) {
  const struct {
    double angle;
    float half;
  } cones[] = {{120.0, 44.5f}, {0.0, 0.5f}, {60.0, 30.0f}, {-5.0, 0.5f}};
  // The full angle is limited and then halved: 120 acts as 89 and gives 44.5, while 0 and -5 act
  // as 1 and give 0.5. Inside the range, 60 gives 30.
  for (const auto& c : cones) EXPECT_FLOAT_EQ(LightPlacement::cone_half_angle(c.angle), c.half) << c.angle;

  block("b");
  entity("S", "Light", "b", {{"LightType", "Spot"}, {"Angle", 120.0}});
  EXPECT_FLOAT_EQ(static_cast<engine::SpotLight*>(light("S"))->spot_angle(), 44.5f);

  const vec3 up(0.0f, 1.0f, 0.0f);
  // Compares the matrices column by column with a tolerance, since the sines and cosines of
  // equivalent angles differ slightly.
  const auto same = [](const engine::mat3& a, const engine::mat3& b) {
    return engine::is_equal_approx(a[0], b[0], 1e-4f) && engine::is_equal_approx(a[1], b[1], 1e-4f) &&
           engine::is_equal_approx(a[2], b[2], 1e-4f);
  };
  const vec3 front(0.0f, 0.0f, -1.0f);
  // The first angle stops at 90 degrees either way, but the second wraps around: 270 must equal
  // -90, and the last check shows that it is not cut back to 90.
  EXPECT_TRUE(same(LightPlacement::orientation(front, 120.0, 0.0), LightPlacement::orientation(front, 90.0, 0.0)));
  EXPECT_TRUE(same(LightPlacement::orientation(front, -100.0, 0.0), LightPlacement::orientation(front, -90.0, 0.0)));
  EXPECT_TRUE(same(LightPlacement::orientation(front, 0.0, 270.0), LightPlacement::orientation(front, 0.0, -90.0)));
  EXPECT_FALSE(same(LightPlacement::orientation(front, 0.0, 270.0), LightPlacement::orientation(front, 0.0, 90.0)));

  // Straight up or down: (0, 0, -1) is the up reference, so the frame stays whole.
  for (const vec3& d : {up, -up}) {
    // The third column points against the beam and the first is the cross product of the up
    // reference with it. For d = (0, 1, 0) that gives (-1, 0, 0). A determinant of 1 proves the
    // axes are perpendicular unit vectors without mirroring; an up reference parallel to d would
    // make the cross product zero.
    const engine::mat3 m = LightPlacement::basis_from_dir(d);
    EXPECT_TRUE(engine::is_equal_approx(m[2], -d)) << text(d);
    EXPECT_TRUE(engine::is_equal_approx(m[0], glm::normalize(glm::cross(vec3(0, 0, -1), -d)))) << text(d);
    EXPECT_NEAR(glm::determinant(m), 1.0f, 1e-5f) << text(d);
  }
}

TEST_F(ComponentNodesTest, ChunkedFlushGivesAFrameBackAfterEachLightAndEvery32Others) {
  block("b");
  QVariantList list;
  for (int i = 0; i < 100; ++i) {
    // Places lights at positions 10 and 70 and fills the other 98 with sounds and welds, so that
    // both reasons for giving a frame back occur.
    const QString type = (i == 10 || i == 70) ? QStringLiteral("Light") : (i % 2 ? QStringLiteral("Weld") : QStringLiteral("Sound"));
    list.append(EntityRecords::make(QStringLiteral("e%1").arg(i), type, QString(), "b"));
  }
  gm->apply_entities_and_scripts(list, {});
  zvtest::pump_frames(1);

  engine::SceneTree* tree = engine::SceneTree::instance();
  const quint64 start = tree->process_frames();
  engine::Task<> flush = gm->_flush_component_nodes_chunked();
  // The cap of 20 frames makes a flush that never finishes fail the next assertion instead of
  // hanging the run.
  for (int i = 0; i < 20 && !flush.done(); ++i) zvtest::pump_frames(1);
  ASSERT_TRUE(flush.done());
  // Two lights give two frames, and 98 others give 98 / 32 = 3 more. The total of 5 also shows
  // that a light does not restart the count of others; if it did, the runs of 10, 59 and 29 would
  // give just one.
  EXPECT_EQ(tree->process_frames() - start, 5u);
}

TEST_F(ComponentNodesTest, QueriesOfOtherTypesGiveTheirDefaults) {
  block("b");
  entity("S", "Sound", "b");
  entity("W", "Weld", "b");
  entity("P", "PhysicsMove", "b");
  entity("T", "TextLabel", "b");
  // Asking light questions about a sound is allowed and yields straight down and the fallback
  // anchor, not the sound's own place.
  EXPECT_TRUE(engine::is_equal_approx(gm->get_light_facing_dir("S"), vec3(0.0f, -1.0f, 0.0f)));
  EXPECT_TRUE(engine::is_equal_approx(gm->get_light_anchor("S"), vec3(0.0f, 3.0f, 0.0f)));
  // Welds and physics movers exist as records without a scene node, so a null here is the normal
  // answer.
  EXPECT_EQ(gm->get_entity_node("W"), nullptr);
  EXPECT_EQ(gm->get_entity_node("P"), nullptr);
  ASSERT_NE(gm->get_entity_node("S"), nullptr);
  EXPECT_EQ(gm->get_entity_node("S")->name(), "Sound_S");
  EXPECT_EQ(gm->get_entity_node("T")->name(), "TextLabel_T");
}

TEST_F(ComponentNodesTest, LabelsAndDecalsFollowTheirBlocksSize) {
  MeshNode* b = block("b", vec3(0.0f), vec3(2.0f, 1.0f, 1.0f));
  entity("T", "TextLabel", "b");
  entity("D", "Decal", "b");
  auto* label = qobject_cast<TextLabelNode*>(gm->get_entity_node("T"));
  auto* decal = qobject_cast<DecalNode*>(gm->get_entity_node("D"));
  ASSERT_TRUE(label && decal);
  EXPECT_EQ(label->parent_node(), b);
  EXPECT_TRUE(label->editor_mode());
  EXPECT_TRUE(engine::is_equal_approx(label->block_size(), vec3(2.0f, 1.0f, 1.0f)));
  // The half extent is measured in the block's own unit space, so it stays 0.5 even though the
  // block is 2 wide.
  EXPECT_TRUE(engine::is_equal_approx(label->parent_half(), vec3(0.5f)));

  // The quick refit passes the node's scale on as it is, including the minus sign of a mirrored
  // block.
  b->set_scale(vec3(4.0f, -2.0f, 1.0f));
  gm->refresh_component_fit_for_block("b");
  EXPECT_TRUE(engine::is_equal_approx(label->block_size(), vec3(4.0f, -2.0f, 1.0f)));
  EXPECT_TRUE(engine::is_equal_approx(decal->block_size(), vec3(4.0f, -2.0f, 1.0f)));
  // A full sync gives decals the size without its signs.
  gm->sync_decal_node(gm->get_entity("D"));
  EXPECT_TRUE(engine::is_equal_approx(decal->block_size(), vec3(4.0f, 2.0f, 1.0f)));
  // No block, nothing to fit.
  gm->refresh_component_fit_for_block("");
  gm->refresh_component_fit_for_block("nope");
}

TEST_F(ComponentNodesTest, NodesFollowParentChangesAndRemovals) {
  MeshNode* a = block("a");
  MeshNode* b = block("b", vec3(3.0f, 0.0f, 0.0f));
  // The model picks the ids itself, so they are read from the returned records.
  const QString click = gm->add_entity("ClickDetector", QString(), "a").value("Id").toString();
  const QString lamp = gm->add_entity("Light", QString(), "a").value("Id").toString();
  ASSERT_TRUE(gm->get_entity_node(click));
  EXPECT_EQ(gm->get_entity_node(click)->parent_node(), a);
  EXPECT_EQ(gm->get_entity_node(lamp)->parent_node(), a);

  // The light and the detector are both moved, since either kind must hang under its new block's
  // node afterwards.
  ASSERT_TRUE(gm->set_parent(lamp, "b", "entity"));
  ASSERT_TRUE(gm->set_parent(click, "b", "entity"));
  EXPECT_EQ(gm->get_entity_node(lamp)->parent_node(), b);
  EXPECT_EQ(gm->get_entity_node(click)->parent_node(), b);

  // Weak pointers are taken before the removal because the lookup by id stops answering at once,
  // while the nodes themselves are freed a frame later.
  QPointer<engine::Node3D> click_node = gm->get_entity_node(click);
  QPointer<engine::Node3D> lamp_node = gm->get_entity_node(lamp);
  gm->remove_entity(click);
  gm->remove_entity(lamp);
  EXPECT_EQ(gm->get_entity_node(click), nullptr);
  EXPECT_EQ(gm->get_entity_node(lamp), nullptr);
  zvtest::pump_frames(1);
  EXPECT_FALSE(click_node);
  EXPECT_FALSE(lamp_node);
}

TEST_F(ComponentNodesTest, BulkSyncHoldsNodeSyncsBackToOneFlush) {
  block("b");
  gm->begin_bulk_sync();
  const QString id = gm->add_entity("Sound", QString(), "b").value("Id").toString();
  // Inside the bulk section the record exists but its node does not; the work is only marked as
  // pending. Ending the section must flush before it returns, as no frame is pumped here.
  EXPECT_EQ(gm->get_entity_node(id), nullptr);
  EXPECT_TRUE(gm->is_component_refresh_pending());
  gm->end_bulk_sync();
  EXPECT_FALSE(gm->is_component_refresh_pending());
  EXPECT_NE(gm->get_entity_node(id), nullptr);
}

TEST_F(ComponentNodesTest, EveryLightSyncPrintsOneLine) {
  block("b");
  zvtest::ConsoleCapture console;
  // Inserting one record must lead to exactly one sync of the light; a repeated sync would show up
  // as a second line.
  entity("L", "Light", "b", {{"LightType", "Spot"}, {"Facing", "Front"}});
  EXPECT_EQ(console.count("[LIGHT] Spot L: "), 1);
  const QString line = console.first("[LIGHT] Spot L: ");
  EXPECT_TRUE(line.contains("facing=Front")) << line.toStdString();
  EXPECT_TRUE(line.contains("parent=")) << line.toStdString();
}

TEST(ComponentNodesWithoutRoot, LightsAndSoundsSayWhyNothingIsMade) {
  // The model is never initialised with a root, so no parent node can be found for any component.
  GameMain gm;
  zvtest::ConsoleCapture console;
  const QVariantMap light = EntityRecords::make("L", "Light", QString(), "b");
  const QVariantMap sound = EntityRecords::make("S", "Sound", QString(), "b");
  gm.sync_light_node(light);
  gm.sync_sound_node(sound);
  gm.sync_text_node(EntityRecords::make("T", "TextLabel", QString(), "b"));
  EXPECT_TRUE(console.has("⚠️ sync_light_node: parent is null, skipping light L"));
  EXPECT_TRUE(console.has("⚠️ sync_sound_node: parent is null, skipping S"));
  // Exactly two lines in total means the text label is skipped silently, unlike the light and the
  // sound.
  EXPECT_EQ(console.lines.size(), 2);
  EXPECT_EQ(gm.get_entity_node("L"), nullptr);
  EXPECT_EQ(gm.get_entity_node("T"), nullptr);
}
