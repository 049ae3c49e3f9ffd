/*
 * Checks the table of component kinds in two ways: one test walks the whole table and holds its
 * ids, icons, lookups and field values against each other, the second compares the flags of nine
 * named kinds with a fixed list. fits() judges for the first test whether a default has the value
 * type its field calls for.
 */
#include "engine/core/resources.h"
#include "world/component_kinds.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

using T = ComponentFieldType;

// The value type a field's default must have for the editors that show it.
bool fits(const ComponentField& f, const QVariant& v) {
  // The stored type itself is compared, not what it could convert to: an int 1 as the default of a
  // Number field fails. A Direction must be a map of exactly three entries, whatever their keys,
  // and types not listed, such as Choice and Font, hold strings.
  switch (f.type) {
    case T::Flag: return v.typeId() == QMetaType::Bool;
    case T::Number: return v.typeId() == QMetaType::Double;
    case T::Integer: return v.typeId() == QMetaType::Int;
    case T::Direction: return v.typeId() == QMetaType::QVariantMap && v.toMap().size() == 3;
    case T::Variant: return v.isValid();
    default: return v.typeId() == QMetaType::QString;
  }
}

}  // namespace

TEST(ComponentKinds, EachKindHasItsOwnMenuIdAShippedIconAndSoundFields) {
  QSet<int> ids;
  QSet<QString> types;
  for (const ComponentKind& k : component_kinds::all()) {
    SCOPED_TRACE(k.type.toStdString());
    EXPECT_FALSE(ids.contains(k.menu_id));
    EXPECT_FALSE(types.contains(k.type));
    EXPECT_GE(k.menu_id, component_kinds::FIRST_MENU_ID);
    ids.insert(k.menu_id);
    types.insert(k.type);
    EXPECT_TRUE(engine::Resources::exists(QStringLiteral("icons/%1.svg").arg(k.icon))) << k.icon.toStdString();
    // Addresses are compared, so both lookups must hand back this very entry; an equal copy would
    // fail.
    EXPECT_EQ(component_kinds::find(k.type), &k);
    EXPECT_EQ(component_kinds::by_menu_id(k.menu_id), &k);

    QSet<QString> keys;
    for (const ComponentField& f : k.fields) {
      SCOPED_TRACE(f.key.toStdString());
      EXPECT_FALSE(keys.contains(f.key));
      keys.insert(f.key);
      EXPECT_EQ(k.field(f.key), &f);
      if (f.initial.isValid()) EXPECT_TRUE(fits(f, f.initial));
      // A field without a label leaves the loop here: its key, lookup and initial value are
      // checked, its shown value, range and choices are not.
      if (f.label.isEmpty()) continue;
      // What the page shows for a missing key is one of its own values.
      EXPECT_TRUE(fits(f, f.shown));
      if (f.type == T::Number || f.type == T::Integer) {
        EXPECT_LT(f.min, f.max);
        EXPECT_GT(f.step, 0.0);
        EXPECT_GE(f.shown.toDouble(), f.min);
        EXPECT_LE(f.shown.toDouble(), f.max);
      }
      if (f.type == T::Choice) EXPECT_TRUE(f.choices.contains(f.shown.toString()));
      if (f.type == T::Font) {
        EXPECT_FALSE(f.choices.isEmpty());
        // A font's two lists must be of equal length, and its shown value is looked up in stored,
        // where a Choice looks in choices.
        EXPECT_EQ(f.stored.size(), f.choices.size());
        EXPECT_TRUE(f.stored.contains(f.shown.toString()));
      }
      // A row that hangs on another field names one of that field's choices.
      if (!f.when_key.isEmpty()) {
        const ComponentField* by = k.field(f.when_key);
        ASSERT_NE(by, nullptr);
        EXPECT_EQ(by->type, T::Choice);
        for (const QString& v : f.when_values) EXPECT_TRUE(by->choices.contains(v)) << v.toStdString();
      }
      if (f.type == T::Variant) {
        const ComponentField* by = k.field(f.type_key);
        ASSERT_NE(by, nullptr);
        EXPECT_EQ(by->type, T::Choice);
      }
    }
  }
  // The containers and the block types are no component kinds.
  for (const char* other : {"Model", "Folder", "Group", "Script", "Cube", "light", ""}) {
    // The lower-case "light" shows that the lookup heeds case.
    EXPECT_EQ(component_kinds::find(QString::fromLatin1(other)), nullptr) << other;
  }
  EXPECT_EQ(component_kinds::by_menu_id(0), nullptr);
}

TEST(ComponentKinds, OnlyKindsWithShownFieldsHaveAPage) {
  const struct {
    const char* type;
    bool page, needs_block, block_menu;
  } cases[] = {{"Light", true, false, true},          {"Sound", true, false, true},
               {"TextLabel", true, true, true},       {"ClickDetector", true, true, true},
               {"TouchDetector", false, false, true}, {"Decal", true, true, true},
               {"PhysicsMove", true, false, true},    {"Weld", true, false, true},
               {"Value", true, false, false}};
  // With the size fixed, a kind added to the table fails here until it gets a row above.
  ASSERT_EQ(component_kinds::all().size(), qsizetype(std::size(cases)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const ComponentKind* k = component_kinds::find(QString::fromLatin1(c.type));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->has_page(), c.page);
    EXPECT_EQ(k->needs_block, c.needs_block);
    EXPECT_EQ(k->on_block_menu, c.block_menu);
  }
}
