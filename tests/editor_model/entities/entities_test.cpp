/*
 * Covers the entity part of the world model: creating records with defaults, parenting, walking
 * the hierarchy, primary parts, pivots, rotation, removal and loading. Blocks, entities and
 * scripts refer to their parents by id, so most rules here are about keeping those ids valid and
 * free of loops. Tests put records in directly when they need a fixed id or a broken state, and
 * use the model's add calls when its own checks are under test. Several of them also read the
 * project data, which has to follow the model.
 */
#include "editor_model/entity_records.h"
#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "engine/core/variant_util.h"
#include "engine/scene/mesh_node.h"
#include "support/console_capture.h"
#include "support/test_util.h"

#include "editor_model/world_model_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::MeshNode;
using engine::vec3;

namespace {

class Entities : public WorldModelTest {
protected:
  // A block with an id, a place and a parent.
  MeshNode* block(const QString& id, const QString& parent = QString(), const vec3& at = vec3(0.0f),
                  const vec3& size = vec3(1.0f)) {
    return gm->add_block_from_metadata(QVariantMap{{"id", id},         {"type", "Cube"},   {"parent_id", parent},
                                                   {"x", at.x},        {"y", at.y},        {"z", at.z},
                                                   {"size_x", size.x}, {"size_y", size.y}, {"size_z", size.z}});
  }
  void entity(const QString& id, const QString& type, const QString& parent = QString()) {
    // Goes round the checks of the normal add call, which allows fixed ids and parents that do not
    // exist yet.
    add_raw_entity(gm, EntityRecords::make(id, type, QString(), parent));
  }
  QString parent_of_entity(const QString& id) { return gm->get_entity(id).value("ParentId").toString(); }
  // Reads the project manager's copy, so a test can tell whether a change reached the project and
  // not just the model.
  QVariantList doc_entities() const { return pm->current_project_data.value("entities").toList(); }

};

}  // namespace

TEST_F(Entities, NewRecordsCarryTheirTypesDefaultsInTableOrder) {
  block("b1");
  const struct {
    const char* type;
    int keys;
    const char* key;
    // The key count pins the size of a new record, so a field added to or dropped from a type's
    // defaults shows up here.
    QVariant value;
  } cases[] = {{"Model", 5, "PrimaryPart", QString()},  {"Folder", 4, "Name", "Folder"},
               {"Light", 12, "Angle", 89.0},            {"Sound", 10, "Range", 30.0},
               {"TextLabel", 16, "FontSize", 48},       {"Decal", 11, "Offset", 0.005},
               {"ClickDetector", 8, "MaxDistance", 50.0}, {"TouchDetector", 5, "Enabled", true},
               {"PhysicsMove", 9, "Force", 50.0},       {"Weld", 6, "C1", QString()},
               {"Value", 6, "ValueType", "Bool"}};
  for (const auto& c : cases) {
    // A block is given as parent for every type, since some of them are refused without one.
    const QVariantMap e = gm->add_entity(c.type, QString(), "b1");
    ASSERT_FALSE(e.isEmpty()) << c.type;
    EXPECT_EQ(e.value("Type").toString(), c.type);
    EXPECT_EQ(e.size(), c.keys) << c.type;
    EXPECT_EQ(e.value(c.key), c.value) << c.type << " " << c.key;
    EXPECT_EQ(e.value("ParentId").toString(), "b1");
  }
  // The last entity added is the Value, whose default must be a real false.
  EXPECT_EQ(gm->get_entity(gm->get_entities().last().toMap().value("Id").toString()).value("Value"), QVariant(false));
  // Index 8 is the PhysicsMove, the ninth row of the table; its direction is a nested map that
  // points up.
  const QVariantMap look = gm->get_entities()[8].toMap().value("LookVector").toMap();
  EXPECT_EQ(look, (QVariantMap{{"x", 0.0}, {"y", 1.0}, {"z", 0.0}}));
  // Every new entity reached the project.
  EXPECT_EQ(doc_entities().size(), 11);
  // Eleven additions raise the revision by exactly one each.
  EXPECT_EQ(gm->entities_revision(), 11);
}

TEST_F(Entities, TypeNamesAndRefusals) {
  zvtest::ConsoleCapture lines;
  // "Group" and an unknown name both become a Model, and these two with the folder are the three
  // entities counted at the end; the refused light leaves no record.
  EXPECT_EQ(gm->add_entity("Group").value("Type").toString(), "Model");
  EXPECT_EQ(gm->add_entity("Gizmo").value("Type").toString(), "Model");
  EXPECT_EQ(gm->add_entity("Folder", "Stuff").value("Name").toString(), "Stuff");
  EXPECT_TRUE(gm->add_entity("Light").isEmpty());
  EXPECT_TRUE(lines.has("❌ Light requires a parent object (block/model)"));
  EXPECT_EQ(gm->get_entities().size(), 3);
}

TEST_F(Entities, BlockBoundComponentsLandOnABlockOfTheirContainer) {
  entity("m", "Model");
  block("b1", "m");
  block("b2", "m");
  // A label needs a block, so a model given as parent is replaced by one of its blocks: the first
  // member, or the primary part once that is set. A sound may stay on the model itself.
  EXPECT_EQ(gm->add_entity("TextLabel", "", "m").value("ParentId").toString(), "b1");
  ASSERT_TRUE(gm->set_primary_part("m", "b2"));
  EXPECT_EQ(gm->add_entity("TextLabel", "", "m").value("ParentId").toString(), "b2");
  EXPECT_EQ(gm->add_entity("Sound", "", "m").value("ParentId").toString(), "m");

  entity("empty", "Folder");
  zvtest::ConsoleCapture lines;
  // An empty folder has no block to pass the decal on to, so the call returns an empty record and
  // says why.
  EXPECT_TRUE(gm->add_entity("Decal", "", "empty").isEmpty());
  EXPECT_TRUE(lines.has("❌ Decal cannot be added to an empty model — put a block inside first"));
}

TEST_F(Entities, ReParentingRefusesLoopsAndKeepsDecalsInsideTheirModel) {
  entity("m", "Model");
  block("b1", "m");
  block("b2", "m");
  block("out");
  entity("d_in", "Decal", "b2");
  entity("d_out", "Decal", "out");
  EXPECT_FALSE(gm->set_parent("m", "m"));
  // The block "b1" is inside "m", so this would make the model its own ancestor.
  EXPECT_FALSE(gm->set_parent("m", "b1"));
  EXPECT_EQ(parent_of_entity("m"), "");

  // The decal already sits on a block of this model and keeps it, so dropping it on the model does
  // not move it to the first block. The one from outside has no place there yet and goes to "b1".
  EXPECT_TRUE(gm->set_parent("d_in", "m"));
  EXPECT_EQ(parent_of_entity("d_in"), "b2");
  EXPECT_TRUE(gm->set_parent("d_out", "m"));
  EXPECT_EQ(parent_of_entity("d_out"), "b1");

  EXPECT_TRUE(gm->set_parent("out", "m", "block"));
  // The parent is held both on the node and in the block's metadata, and the two must agree.
  EXPECT_EQ(gm->get_block_by_id("out")->get_meta("parent_id").toString(), "m");
  EXPECT_EQ(gm->get_block_metadata(gm->get_block_by_id("out"))->value("parent_id").toString(), "m");
  EXPECT_FALSE(gm->set_parent("nobody", "m"));
  // The kind must fit the id: a decal's id is not found among the blocks.
  EXPECT_FALSE(gm->set_parent("d_in", "m", "block"));

  entity("void", "Model");
  zvtest::ConsoleCapture lines;
  // A refused move must leave the old parent in place.
  EXPECT_FALSE(gm->set_parent("d_in", "void"));
  EXPECT_TRUE(lines.has("❌ Decal cannot be placed in an empty model"));
  EXPECT_EQ(parent_of_entity("d_in"), "b2");
}

TEST_F(Entities, RootAndNearestEntityAndLoopsInLoadedData) {
  entity("f", "Folder");
  entity("m", "Model", "f");
  block("b", "m");
  block("loose");
  EXPECT_EQ(gm->get_root_entity_id("b"), "f");
  EXPECT_EQ(gm->get_nearest_entity_id("b"), "m");
  EXPECT_EQ(gm->get_root_entity_id("loose"), "");
  EXPECT_EQ(gm->get_nearest_entity_id("loose"), "");

  // Each block names the other as parent, which loaded data can contain. The upward walks must
  // still end, and they report no entity.
  block("A", "B");
  block("B", "A");
  EXPECT_EQ(gm->get_root_entity_id("A"), "");
  EXPECT_EQ(gm->get_nearest_entity_id("B"), "");
  EXPECT_FALSE(gm->set_parent("A", "B"));
}

TEST_F(Entities, MembersWalkNestedEntitiesLastPushedFirst) {
  entity("top", "Model");
  entity("n1", "Model", "top");
  entity("n2", "Model", "top");
  block("x1", "n1");
  block("x2", "n2");
  block("own", "top");
  block("under_own", "own");
  EXPECT_TRUE(gm->get_entity_member_ids("").isEmpty());
  EXPECT_TRUE(gm->get_entity_member_ids("unknown").isEmpty());
  // The model's own block comes first. The nested models are then taken from a stack, so "n2" is
  // handled before "n1", and blocks parented to other blocks follow at the end.
  EXPECT_EQ(gm->get_entity_member_ids("top"), (QStringList{"own", "x2", "x1", "under_own"}));
  // The direct list leaves nested models out but still includes a block that hangs under a member
  // block.
  EXPECT_EQ(gm->get_direct_entity_member_ids("top"), (QStringList{"own", "under_own"}));
}

TEST_F(Entities, PrimaryPartRules) {
  entity("m", "Model");
  entity("f", "Folder");
  block("b", "m");
  block("stranger");
  zvtest::ConsoleCapture lines;
  // Primary parts belong to models, so a folder is refused even before the question of membership
  // matters.
  EXPECT_FALSE(gm->set_primary_part("f", "b"));
  EXPECT_FALSE(gm->set_primary_part("m", "stranger"));
  EXPECT_TRUE(lines.has("❌ PrimaryPart: block stranger is not part of model m"));
  EXPECT_FALSE(gm->set_primary_part("nobody", "b"));
  EXPECT_TRUE(gm->set_primary_part("m", "b"));
  EXPECT_EQ(gm->get_primary_part("m"), "b");
  // Removing the block must clear the reference as well, or the model would name a block that is
  // gone.
  gm->remove_block_by_id("b");
  EXPECT_EQ(gm->get_primary_part("m"), "");
}

TEST_F(Entities, CentreAndPivot) {
  entity("m", "Model");
  EXPECT_EQ(gm->get_entity_center("m"), vec3(0.0f));
  block("a", "m", vec3(0, 0, 0));
  block("b", "m", vec3(4, 2, 0), vec3(2, 2, 2));
  // The centre is that of the joint bounds, not the mean of the positions. In x the blocks span
  // -0.5 to 5, which gives 2.25; in y they span -0.5 to 3, which gives 1.25. The mean would be (2,
  // 1, 0).
  EXPECT_LT(glm::distance(gm->get_entity_center("m"), vec3(2.25f, 1.25f, 0.0f)), 1e-5f);
  gm->set_primary_part("m", "b");
  EXPECT_EQ(gm->get_entity_pivot("m"), vec3(4, 2, 0));
}

TEST_F(Entities, RotatingAModelTurnsAboutItsPivotAndAFullTurnGivesTheStart) {
  entity("m", "Model");
  MeshNode* a = block("a", "m", vec3(-1, 0, 0));
  MeshNode* b = block("b", "m", vec3(1, 0, 0));
  // The poses at the start of the gesture. Every call turns from these and not from the current
  // pose, so angles do not add up over a drag.
  const QMap<QString, vec3> rot = {{"a", vec3(0.0f)}, {"b", vec3(0.0f)}};
  const QMap<QString, vec3> pos = {{"a", vec3(-1, 0, 0)}, {"b", vec3(1, 0, 0)}};
  // A tiny angle and an axis of zero length are both ignored; the exact comparison shows that the
  // block was not touched.
  gm->rotate_entity("m", vec3(0, 1, 0), 0.00005, rot, pos);
  gm->rotate_entity("m", vec3(0, 0, 0), 1.0, rot, pos);
  EXPECT_EQ(a->position(), vec3(-1, 0, 0));

  // With no primary part, the pivot is the centre at the origin. A quarter turn about y takes (-1,
  // 0, 0) to (0, 0, 1).
  gm->rotate_entity("m", vec3(0, 1, 0), M_PI / 2, rot, pos);
  EXPECT_LT(glm::distance(a->position(), vec3(0, 0, 1)), 1e-5f);
  EXPECT_LT(glm::distance(b->position(), vec3(0, 0, -1)), 1e-5f);
  // A full turn after the quarter turn ends at the start, which proves that the quarter was not
  // kept. The axis (1, 1, 0) also shows that it need not have unit length.
  gm->rotate_entity("m", vec3(1, 1, 0), 2 * M_PI, rot, pos);
  EXPECT_LT(glm::distance(a->position(), vec3(-1, 0, 0)), 1e-4f);
  EXPECT_LT(glm::distance(a->rotation(), vec3(0.0f)), 1e-4f);
  // Records are written only when the gesture ends.
  EXPECT_DOUBLE_EQ(gm->get_block_metadata(a)->value("x").toDouble(), -1.0);

  // Unlike the model's rotation, this call writes the record itself: half a turn about the origin
  // takes "b" from x = 1 to x = -1.
  gm->rotate_block_around_pivot("b", vec3(0.0f), M_PI);
  EXPECT_NEAR(gm->get_block_metadata(b)->value("x").toDouble(), -1.0, 1e-5);
}

// Removing an entity must leave nothing pointing at it.
TEST_F(Entities, RemovingAnEntityLeavesNoDanglingParents) {
  entity("m", "Model");
  entity("inner", "Folder", "m");
  entity("snd", "Sound", "m");
  entity("val", "Value", "snd");
  block("b", "m");
  gm->add_script("S", "m");
  // Components go with their model, and so does the value below the sound. The folder, the block
  // and the script are kept and move to the top level.
  gm->remove_entity("m");
  EXPECT_TRUE(gm->get_entity("m").isEmpty());
  EXPECT_TRUE(gm->get_entity("snd").isEmpty());
  EXPECT_TRUE(gm->get_entity("val").isEmpty());
  EXPECT_EQ(parent_of_entity("inner"), "");
  EXPECT_EQ(gm->get_block_by_id("b")->get_meta("parent_id").toString(), "");
  EXPECT_EQ(gm->get_block_metadata(gm->get_block_by_id("b"))->value("parent_id").toString(), "");
  EXPECT_EQ(gm->get_scripts()[0].value("ParentId").toString(), "");
  // Just the folder is left in the project data as well.
  EXPECT_EQ(doc_entities().size(), 1);
}

TEST_F(Entities, LoadingRepairsComponentsPointingAtAModel) {
  // The block names its model before the model is loaded, so the repair finds a block to use.
  block("b1", "m");
  zvtest::ConsoleCapture lines;
  gm->load_entities_from_data(
      {{"Entities",
        QVariantList{QVariantMap{{"Id", "m"}, {"Type", "Model"}, {"ParentId", ""}},
                     QVariantMap{{"Id", "t"}, {"Type", "TextLabel"}, {"ParentId", "m"}},
                     QVariantMap{{"Id", "lost"}, {"Type", "TextLabel"}, {"ParentId", "ghost"}}, 7}}});
  EXPECT_EQ(gm->get_entities().size(), 3);
  EXPECT_EQ(parent_of_entity("t"), "b1");
  // A parent that does not exist at all is left as it is and is not counted; the repair covers
  // parents that are models.
  EXPECT_EQ(parent_of_entity("lost"), "ghost");
  EXPECT_TRUE(lines.has("🔧 Repaired 1 component parent(s) pointing at a model"));
  EXPECT_EQ(doc_entities().size(), 3);
}

TEST_F(Entities, NamesAndCopies) {
  entity("m", "Model");
  block("b");
  gm->rename_entity("m", "House");
  EXPECT_EQ(gm->get_object_name("m"), "House");
  EXPECT_EQ(gm->get_object_name("b"), "Block");
  EXPECT_EQ(gm->get_object_name("none"), "");
  // The returned map is a copy, so changing it must not reach the model.
  QVariantMap copy = gm->get_entity("m");
  copy.insert("Name", "Changed");
  EXPECT_EQ(gm->get_entity("m").value("Name").toString(), "House");
  EXPECT_TRUE(gm->get_entity("none").isEmpty());
  EXPECT_EQ(gm->get_project_path(), pm->get_project_path());
}
