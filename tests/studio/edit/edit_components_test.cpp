// Component field edits through the edits door, by the field its kind
// describes.

#include "edits_fixture.h"
#include "studio/edit/edit_step.h"
#include "world/component_kinds.h"

namespace {

// Sends single field edits to components through Edits::set_component_field and checks the entity
// record, the undo step and the announcement. The field is looked up in component_kinds by type
// and key; a missing key fails the test and yields an empty static field, so the returned
// reference stays valid. The type must be a known kind, as only the key is checked.
const ComponentField& field_of(const char* type, const char* key) {
  const ComponentField* f = component_kinds::find(QString::fromLatin1(type))->field(QString::fromLatin1(key));
  EXPECT_NE(f, nullptr) << type << "." << key;
  static const ComponentField none;
  return f ? *f : none;
}

}  // namespace

class ComponentEdits : public EditsFixture {
protected:
  void SetUp() override {
    EditsFixture::SetUp();
    block("a");
    gm->apply_entities_and_scripts({QVariantMap{{"Id", "L"}, {"Type", "Light"}, {"ParentId", "a"}, {"Range", 10.0}},
                                    QVariantMap{{"Id", "m"}, {"Type", "Model"}, {"Name", "m"}, {"ParentId", ""}}},
                                   {});
  }
};

TEST_F(ComponentEdits, FieldEditWritesTheRecordAndTellsTheComponent) {
  const int steps = UndoHistory::step_count();
  {
    // The inner scope matters: the undo step and the announcement are complete only once the
    // EditStep is destroyed.
    EditStep step(*edits, QStringLiteral("Range"));
    ASSERT_TRUE(edits->set_component_field("L", field_of("Light", "Range"), 25.0));
  }
  EXPECT_DOUBLE_EQ(gm->get_entity("L").value("Range").toDouble(), 25.0);
  EXPECT_EQ(UndoHistory::step_count(), steps + 1);
  ASSERT_EQ(heard.size(), 1);
  EXPECT_EQ(heard[0].label, "Range");
  EXPECT_EQ(heard[0].changed, QStringList{"L"});
  EXPECT_TRUE(heard[0].touches(EditChange::Entities));
  EXPECT_FALSE(heard[0].touches(EditChange::Blocks));
  // "L" is named in changed, so Entities is touched without being untold.
  EXPECT_FALSE(heard[0].all_of(EditChange::Entities));

  undo->undo_last();
  EXPECT_DOUBLE_EQ(gm->get_entity("L").value("Range").toDouble(), 10.0);
}

// Another kind's field, a model, a block or no record: nothing is written
// and nothing told.
TEST_F(ComponentEdits, FieldOfNoComponentOrAnotherKindWritesNothing) {
  struct Case {
    const char* id;
    const char* type;
    const char* key;
  };
  const Case refused[] = {{"L", "Sound", "Volume"}, {"m", "Light", "Range"}, {"a", "Light", "Range"},
                          {"ghost", "Light", "Range"}, {"", "Light", "Range"}};
  const QVariantMap before = gm->get_entity("L");
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string(c.id) + " " + c.type + "." + c.key);
    // The value 0.5 differs from the Range of 10 that "L" starts with, so a write that slipped
    // through would show.
    EXPECT_FALSE(edits->set_component_field(QString::fromLatin1(c.id), field_of(c.type, c.key), 0.5));
  }
  // Comparing the whole record also catches a stray Volume key, which a look at Range alone would
  // miss.
  EXPECT_EQ(gm->get_entity("L"), before);
  EXPECT_FALSE(gm->get_entity("m").contains("Range"));
  EXPECT_TRUE(heard.isEmpty());
}
