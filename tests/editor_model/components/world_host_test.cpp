/*
 * Exercises the model as the host that scripts and property editors talk to: typed writes to
 * component fields, lookups of instances and children, shared block records and sound calls.
 * Writes go through an update call that checks the entity's type, converts the value where the
 * type demands it and raises the entities revision. Refused writes must leave both the record and
 * the revision alone. Block writes from scripts work in two steps, first into the shared record
 * and then, through a returned callback, into the scene node.
 */
#include "editor_model/entity_records.h"
#include "editor_model/game_main.h"
#include "engine/scene/mesh_node.h"
#include "support/test_util.h"
#include "world/sound_node.h"

#include "editor_model/world_model_fixture.h"

#include <gtest/gtest.h>

using engine::MeshNode;

namespace {

class WorldHostTest : public WorldModelTest {
protected:
  // No place or size is given, so the block takes the model's defaults.
  MeshNode* block(const QString& id, const QString& parent = QString()) {
    return gm->add_block_from_metadata(QVariantMap{{"id", id}, {"type", "Cube"}, {"parent_id", parent}});
  }
  void entity(const QString& id, const QString& type, const QString& parent) {
    add_raw_entity(gm, EntityRecords::make(id, type, QString(), parent));
  }
  // Reads through the model each time, so that a conversion caused by changing the type is seen as
  // well.
  QVariant value_of(const QString& id) { return gm->get_entity(id).value("Value"); }
};

}  // namespace

TEST_F(WorldHostTest, ValueEntitiesConvertTheirValueToTheirType) {
  block("b");
  entity("V", "Value", "b");
  // The order matters: the value is stored as a boolean first, and switching the type to text must
  // then convert what is already there to "true". The alias "text" is stored under its proper
  // name.
  ASSERT_TRUE(gm->update_value_property("V", "Value", true));
  ASSERT_TRUE(gm->update_value_property("V", "ValueType", "text"));
  EXPECT_EQ(gm->get_entity("V").value("ValueType").toString(), "String");
  EXPECT_EQ(value_of("V"), QVariant("true"));

  // Text and numbers follow different rules. As Int, the number 4.9 is cut towards zero to 4, but
  // the text "4.5" is not a whole number and gives 0. As Bool, the number 2 is true, but the text
  // "2" is no accepted word and gives false. Spaces around Int and Bool text are ignored, while
  // String keeps them.
  const struct {
    const char* type;
    QVariant given;
    QVariant stored;
  } cases[] = {
      {"Int", " 42 ", qint64(42)},   {"Int", "4.5", qint64(0)},   {"Int", 4.9, qint64(4)},
      {"Int", -4.9, qint64(-4)},     {"Int", "-7", qint64(-7)},   {"Int", true, qint64(1)},
      {"Bool", "ON", true},          {"Bool", "2", false},        {"Bool", 2, true},
      {"Bool", " yes ", true},       {"Bool", 0.0, false},        {"String", false, "false"},
      {"String", " a b ", " a b "},  {"String", 7, "7"},
  };
  for (const auto& c : cases) {
    // The type has to be set before the value, because the value is converted by the type in force
    // when it is written.
    ASSERT_TRUE(gm->update_value_property("V", "ValueType", c.type));
    ASSERT_TRUE(gm->update_value_property("V", "Value", c.given));
    EXPECT_EQ(value_of("V"), c.stored) << c.type << " " << c.given.toString().toStdString();
  }
}

TEST_F(WorldHostTest, ValueTypeNamesMatchOnlyInPlainSpellings) {
  // After trimming, lower case, capitalised and upper case spellings match. Mixed ones such as
  // "iNT" do not, and whatever is not recognised, empty text included, becomes Bool.
  const struct {
    const char* given;
    const char* type;
  } cases[] = {{"int", "Int"},     {"INTEGER", "Int"},    {"Number", "Int"},  {" Text ", "String"},
               {"STRING", "String"}, {"iNT", "Bool"},     {"sTring", "Bool"}, {"float", "Bool"},
               {"", "Bool"}};
  for (const auto& c : cases) EXPECT_EQ(GameMain::_normalize_value_type(c.given), c.type) << c.given;
}

TEST_F(WorldHostTest, UpdatesStoreOnlyOnTheirOwnType) {
  block("b");
  entity("S", "Sound", "b");
  entity("L", "Light", "b");
  const qint64 before = gm->entities_revision();
  EXPECT_FALSE(gm->update_light_property("S", "Range", 99.0));
  // A Sound has a Range field of its own, so the check is that 99 did not get into it and not that
  // the key is absent.
  EXPECT_FALSE(gm->get_entity("S").contains("Range") && gm->get_entity("S").value("Range") == QVariant(99.0));
  EXPECT_FALSE(gm->update_light_property("nope", "Range", 1.0));
  EXPECT_EQ(gm->entities_revision(), before);

  // On the right type, a key the type does not know is still stored as given and can be read back.
  EXPECT_TRUE(gm->update_light_property("L", "Sparkle", "lots"));
  EXPECT_EQ(gm->get_light_property("L", "Sparkle"), QVariant("lots"));
  EXPECT_GT(gm->entities_revision(), before);
  // A missing key and an entity of another type both give an invalid QVariant, so callers can tell
  // "no value" from a stored one.
  EXPECT_FALSE(gm->get_light_property("L", "Missing").isValid());
  EXPECT_FALSE(gm->get_light_property("S", "Volume").isValid());
  EXPECT_TRUE(gm->update_weld_property("nope", "C0", "b") == false);
}

TEST_F(WorldHostTest, TheOneComponentUpdateWritesEveryKindByItsOwnType) {
  block("b");
  entity("M", "Model", "");
  entity("F", "Folder", "");
  // Each kind's own rules hold through the one door (a Value's type names its value).
  const struct {
    const char* type;
    const char* key;
    // In the last row a fresh Value has the type Bool, and "12" is not a word for true, so false
    // is stored.
    QVariant given, stored;
  } cases[] = {{"Light", "Range", 25.0, 25.0},          {"Sound", "Volume", 0.3, 0.3},
               {"TextLabel", "Text", "Hi", "Hi"},       {"ClickDetector", "MaxDistance", 9.0, 9.0},
               {"TouchDetector", "Enabled", false, false}, {"Decal", "Face", "Top", "Top"},
               {"PhysicsMove", "Force", 75.0, 75.0},    {"Weld", "C0", "b", "b"},
               {"Value", "Value", "12", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const QString id = QStringLiteral("e_") + QString::fromLatin1(c.type);
    entity(id, c.type, "b");
    const qint64 before = gm->entities_revision();
    EXPECT_TRUE(gm->update_component_property(id, c.key, c.given));
    EXPECT_EQ(gm->get_entity(id).value(c.key), c.stored);
    // Even a write that leaves the value as it was, like the one for Value, must raise the
    // revision.
    EXPECT_GT(gm->entities_revision(), before);
  }
  // Containers and ids of nothing take no component field.
  const qint64 before = gm->entities_revision();
  // The ids stand for a model, a folder, a block, nothing known and empty text; none of them is a
  // component.
  for (const char* id : {"M", "F", "b", "nope", ""}) EXPECT_FALSE(gm->update_component_property(id, "Range", 1.0)) << id;
  EXPECT_FALSE(gm->get_entity("M").contains("Range"));
  EXPECT_EQ(gm->entities_revision(), before);
}

TEST_F(WorldHostTest, InstancesAndChildrenCoverBlocksEntitiesAndScripts) {
  block("b1");
  block("b2", "M");
  block("b3");
  entity("M", "Model", "");
  entity("T1", "TextLabel", "b1");
  entity("T2", "TextLabel", "b1");
  gm->add_script("Main", "");
  // Read right after adding, while the new script is still the last in the list, because its id is
  // generated.
  const QString script = gm->get_scripts().last().value("Id").toString();
  gm->add_script("Inner", "b1");

  const QStringList root = gm->zollua_get_children("").value();
  // Children come as blocks, then entities, then scripts. The block "b2" is left out because its
  // parent is the model.
  EXPECT_EQ(root, (QStringList{"b1", "b3", "M", script}));
  // Just the first two are compared: the script "Inner" is a child too, and its generated id is
  // not known here.
  EXPECT_EQ(gm->zollua_get_children("b1").value().mid(0, 2), (QStringList{"T1", "T2"}));
  EXPECT_EQ(gm->zollua_get_children("M").value(), QStringList{"b2"});

  const QVariantMap blk = gm->zollua_get_instance("b2").value();
  // Scripts see the general type "Block" and not the shape "Cube" held in the block's metadata.
  EXPECT_EQ(blk.value("Type").toString(), "Block");
  EXPECT_EQ(blk.value("ParentId").toString(), "M");
  EXPECT_FALSE(blk.value("Name").toString().isEmpty());
  EXPECT_EQ(gm->zollua_get_instance("T1").value().value("Type").toString(), "TextLabel");
  const QVariantMap scr = gm->zollua_get_instance(script).value();
  EXPECT_EQ(scr.value("Type").toString(), "Script");
  EXPECT_EQ(scr.value("Name").toString(), "Main");
  EXPECT_TRUE(gm->zollua_get_instance("nope").value().isEmpty());

  // With two labels on one block, the first one added is the answer; a block without one gives
  // empty text.
  EXPECT_EQ(gm->get_text_entity_for_parent("b1"), "T1");
  EXPECT_EQ(gm->get_text_entity_for_parent("b3"), "");
  EXPECT_EQ(gm->get_weld_entity_for_parent("b1"), "");
}

TEST_F(WorldHostTest, ScriptBlockWritesLandInTheModelThenTheNode) {
  MeshNode* b = block("b");
  // The record is shared with the model, so an insert through this pointer changes the block's own
  // data without any copy back.
  std::shared_ptr<ZolRecord> meta = gm->zollua_get_block_meta("b");
  // Many more blocks: the record handed out stays the block's.
  for (int i = 0; i < 200; ++i) block(QStringLiteral("x%1").arg(i));
  meta->insert(QStringLiteral("x"), 7.0);
  EXPECT_DOUBLE_EQ(gm->block_record(b)->x, 7.0);
  // Two levels are checked: the optional says that the host answered, and the callable inside is
  // what moves the node. For an unknown block the host still answers, but the callable is empty.
  const std::optional<WorldHost::Changed> changed = gm->zollua_block_changed("b");
  ASSERT_TRUE(changed && *changed);
  (*changed)();
  EXPECT_FLOAT_EQ(b->position().x, 7.0f);

  const std::optional<WorldHost::Changed> none = gm->zollua_block_changed("nope");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  // An unknown id still yields a record that can be dereferenced; the missing "id" key is how to
  // recognise it.
  EXPECT_FALSE(gm->zollua_get_block_meta("nope")->contains("id"));
  EXPECT_EQ(gm->zollua_get_block_node("b"), b);
}

TEST_F(WorldHostTest, SoundsStaySilentInTheStudio) {
  block("b");
  entity("S", "Sound", "b");
  // True means that the sound entity was found, not that anything is heard; the next check shows
  // that it is not playing.
  EXPECT_TRUE(gm->sound_play("S"));
  EXPECT_FALSE(gm->sound_is_playing("S"));
  EXPECT_TRUE(gm->sound_stop("S"));
  EXPECT_FALSE(gm->sound_stop("nope"));
  EXPECT_FALSE(gm->sound_preview("nope"));
  auto* node = qobject_cast<SoundNode*>(gm->get_entity_node("S"));
  ASSERT_TRUE(node);
  EXPECT_TRUE(node->editor_mode);
  // No saved project: nowhere to copy a sound to.
  EXPECT_EQ(gm->import_sound_file("/nonexistent/a.wav"), "");
}
