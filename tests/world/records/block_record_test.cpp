/*
 * Checks how a block record travels between its stored form with capitalised keys, its internal
 * lower-case form and a scene node. Reading fills in defaults, converts types and merges the extra
 * keys under _meta. Writing takes the transform and some flags from the node, and the rest from
 * the record. The last tests cover numbers that a float cannot hold and the separate clean-up,
 * which works on raw entries in place and adds no defaults.
 */
#include "world/block_record.h"

#include "engine/core/variant_util.h"
#include "engine/scene/node3d.h"
#include "world/block_node_factory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A record read as files are, in its internal form.
QVariantMap read(const QVariantMap& entry) { return BlockRecord::read(entry).to_metadata(); }

// The block record the Studio writes for a node and its internal record.
QVariantMap write(const QVariantMap& metadata, const engine::Node3D& node) {
  // The node's present state is laid over the internal record, and to_entry then returns the
  // stored form with capitalised keys.
  return BlockNodeFactory::record_of(node, BlockRecord::from_metadata(metadata)).to_entry();
}

// What the editor does with a record: a node carrying its transform.
void place(engine::Node3D& node, const QVariantMap& md) {
  // Writing takes the transform from the node, so a round trip has to go through this step. Angles
  // are copied unconverted.
  node.set_position({float(md["x"].toDouble()), float(md["y"].toDouble()), float(md["z"].toDouble())});
  node.set_rotation({float(md["rot_x"].toDouble()), float(md["rot_y"].toDouble()), float(md["rot_z"].toDouble())});
  node.set_scale({float(md["size_x"].toDouble()), float(md["size_y"].toDouble()), float(md["size_z"].toDouble())});
}

}  // namespace

TEST(BlockRecordRead, EmptyRecordGetsEveryDefaultInLowerCase) {
  const QVariantMap md = read({});
  // Counts the table's fields alone; an empty record brings no extra keys. A field added to the
  // table changes this number, and the count of 24 in the write test with it.
  EXPECT_EQ(md.size(), 23);
  EXPECT_EQ(md["id"].toString(), "");
  EXPECT_EQ(md["name"].toString(), "Brick");
  EXPECT_EQ(md["type"].toString(), "Cube");
  EXPECT_EQ(md["material"].toString(), "Plastic");
  EXPECT_EQ(md["color"].toString(), "#FFFFFF");
  EXPECT_EQ(md["transparency"].toDouble(), 0.0);
  EXPECT_EQ(md["size_x"].toDouble(), 1.0);
  EXPECT_EQ(md["size_y"].toDouble(), 1.0);
  EXPECT_TRUE(md["anchored"].toBool());
  EXPECT_TRUE(md["can_collide"].toBool());
  EXPECT_FALSE(md["locked"].toBool());
  EXPECT_FALSE(md["sculpt_negate"].toBool());
  EXPECT_TRUE(engine::is_list(md["sculpture_ops"]));
  EXPECT_FALSE(md["sculpture_use_single_color"].toBool());
  for (const QString& k : BlockRecord::metadata_keys()) EXPECT_TRUE(md.contains(k)) << k.toStdString();
}

TEST(BlockRecordRead, CapitalisedKeyWinsAndSpellingsMix) {
  // X wins over x whatever their order, so x is 1 and not 5. Lower-case keys without a capitalised
  // twin, such as y and size_z, are read as well.
  const QVariantMap md = read({{"X", 1}, {"x", 5}, {"y", 2.5}, {"Name", "Top"}, {"name", "low"}, {"size_z", 3}});
  EXPECT_EQ(md["x"].toDouble(), 1.0);
  // The input was an integer; positions are converted to double on reading.
  EXPECT_EQ(md["x"].typeId(), QMetaType::Double);
  EXPECT_EQ(md["y"].toDouble(), 2.5);
  EXPECT_EQ(md["name"].toString(), "Top");
  EXPECT_EQ(md["size_z"].toInt(), 3);
}

TEST(BlockRecordRead, ConversionsOfTextsNumbersAndFlags) {
  // Each value has a type other than its field's: a number as id, a text as position, 0 and "true"
  // as flags, and a text where a list belongs, which becomes an empty list.
  const QVariantMap md = read({{"Id", 42}, {"Type", "Sphere"}, {"X", "2.5"}, {"Anchored", 0},
                               {"Locked", "true"}, {"SculptureOps", "not a list"}, {"SizeX", "7"}});
  EXPECT_EQ(md["id"].toString(), "42");
  EXPECT_EQ(md["x"].toDouble(), 2.5);
  EXPECT_FALSE(md["anchored"].toBool());
  EXPECT_TRUE(md["locked"].toBool());
  EXPECT_TRUE(md["sculpture_ops"].toList().isEmpty());
  // Sizes are taken as stored; only the save clean-up turns texts into numbers.
  EXPECT_EQ(md["size_x"], QVariant("7"));
}

TEST(BlockRecordRead, ThinShapes) {
  // A spawn pad whose height is within about 0.001 of 1 becomes 0.1 high: 1.0005 and 0.9991 are
  // caught, 1.0011 is kept. A seat becomes 0.12 in the same way. Heights clearly set to something
  // else stay, and other types are not touched.
  struct Case {
    const char* type;
    double size_y, expected;
  } cases[] = {
      {"SpawnBlock", 1.0005, 0.1}, {"SpawnBlock", 0.9991, 0.1}, {"SpawnBlock", 1.5, 1.5}, {"SpawnBlock", 1.0011, 1.0011},
      {"SeatBlock", 1.0, 0.12},    {"SeatBlock", 0.5, 0.5},     {"Cube", 1.0, 1.0},
  };
  for (const Case& c : cases) {
    const QVariantMap md = read({{"Type", c.type}, {"SizeY", c.size_y}});
    EXPECT_DOUBLE_EQ(md["size_y"].toDouble(), c.expected) << c.type << " " << c.size_y;
  }
  // An absent height is the default 1, so a bare spawn pad is read thin too.
  EXPECT_DOUBLE_EQ(read({{"Type", "SpawnBlock"}})["size_y"].toDouble(), 0.1);
}

TEST(BlockRecordRead, MetaIsMergedUnderTheTableFields) {
  const QVariantList gap = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
  // Keys inside _meta come out at the top level of the internal form. Where one has the name of a
  // table field, here name, the record's own value stands.
  const QVariantMap md = read({{"Name", "Real"},
                               {"_meta", QVariantMap{{"name", "Shadow"}, {"gap_points", gap}, {"custom", "kept"}}}});
  EXPECT_EQ(md["name"].toString(), "Real");
  EXPECT_EQ(md["gap_points"].toList(), gap);
  EXPECT_EQ(md["custom"].toString(), "kept");
  // A field absent from the record takes its default even if _meta names it.
  EXPECT_EQ(read({{"_meta", QVariantMap{{"material", "Wood"}}}})["material"].toString(), "Plastic");
  // A _meta that is not an object is ignored.
  EXPECT_EQ(read({{"_meta", "junk"}}).size(), 23);
}

TEST(BlockRecordRead, OlderSeparatedColoursKeyIsNegated) {
  // The older key has the opposite meaning, so separated true reads as single colour false, in
  // either spelling.
  EXPECT_FALSE(read({{"SculptureSeparatedColors", true}})["sculpture_use_single_color"].toBool());
  EXPECT_TRUE(read({{"SculptureSeparatedColors", false}})["sculpture_use_single_color"].toBool());
  EXPECT_TRUE(read({{"sculpture_separated_colors", false}})["sculpture_use_single_color"].toBool());
  // With neither key the default is false. A missing older key must not be taken as false and
  // negated, which would give true.
  EXPECT_FALSE(read({})["sculpture_use_single_color"].toBool());
  // The newer key wins over the older one.
  EXPECT_FALSE(read({{"SculptureSeparatedColors", false}, {"sculpture_use_single_color", false}})
                   ["sculpture_use_single_color"].toBool());
  // The capitalised older key wins over its lower-case twin.
  EXPECT_FALSE(read({{"SculptureSeparatedColors", true}, {"sculpture_separated_colors", false}})
                   ["sculpture_use_single_color"].toBool());
}

TEST(BlockRecordWrite, NodeSuppliesTransformAndFlagsRecordTheRest) {
  engine::Node3D node;
  QVariantMap md = read({{"Id", "b1"}, {"Anchored", true}, {"Color", "ff8c00"}, {"Transparency", "0.25"}});
  // The record holds the default transform, so these values can reach the output from the node
  // alone.
  node.set_position({1, 2, 3});
  node.set_scale({4, 5, 6});
  node.set_rotation({0.1f, 0.2f, 0.3f});
  // Goes against the record's true on purpose: for this flag the node wins, unlike for
  // sculpt_negate below.
  node.set_meta("anchored", false);
  node.set_meta("sculpt_negate", true);  // the record has the field, so it wins
  const QVariantMap out = write(md, node);
  EXPECT_FALSE(out["Anchored"].toBool());
  // The node has no such metadata, so the record's value is used.
  EXPECT_TRUE(out["CanCollide"].toBool());
  EXPECT_FALSE(out["SculptNegate"].toBool());
  // The missing # is not added, while the transparency given as a text does come out as a number.
  EXPECT_EQ(out["Color"].toString(), "ff8c00");
  EXPECT_DOUBLE_EQ(out["Transparency"].toDouble(), 0.25);
  EXPECT_FLOAT_EQ(out["Y"].toFloat(), 2.0f);
  EXPECT_FLOAT_EQ(out["SizeZ"].toFloat(), 6.0f);
  EXPECT_NEAR(out["RotZ"].toDouble(), 0.3, 1e-6);
  EXPECT_TRUE(out["_meta"].toMap().isEmpty());
  // The 23 table fields and _meta, which is written even when it is empty.
  EXPECT_EQ(out.size(), 24);
  // The record is not changed.
  EXPECT_TRUE(md["anchored"].toBool());
}

TEST(BlockRecordWrite, SculptFieldsFallBackToNodeMetadata) {
  engine::Node3D node;
  node.set_meta("sculpt_negate", true);
  node.set_meta("sculpt_role", "negate");
  // The internal record holds just an id and does not go through read, which would fill in
  // sculpt_negate as false and so hide the node's value.
  const QVariantMap out = write({{"id", "n"}}, node);
  EXPECT_TRUE(out["SculptNegate"].toBool());
  EXPECT_EQ(out["SculptRole"].toString(), "negate");
  // Fields that neither side has are written with their defaults.
  EXPECT_EQ(out["Name"].toString(), "Brick");
  EXPECT_EQ(out["Type"].toString(), "Cube");
  EXPECT_EQ(out["Color"].toString(), "#FFFFFF");
}

TEST(BlockRecordWrite, RoundTripKeepsEveryFieldAndExtraKeys) {
  const QVariantList ops = {QVariantMap{{"shape", "Sphere"}, {"world_pos", QVariantList{1.0, 2.0, 3.0}}}};
  const QVariantList gap = {0.5, 0, 0, 0, 0.5, 0, 0, 0, 0.5, -0.5, 0, 0, 0, -0.5, 0, 0, 0, -0.5};
  // Names every one of the 24 stored keys, and each flag is the opposite of its default, so a
  // field lost on the way shows up. Reference is an unknown extra key, which has to come back
  // inside _meta.
  const QVariantMap original = {
      {"Id", "123_4"}, {"Name", "Wall"}, {"Type", "Wedge"}, {"Material", "Granite"}, {"Color", "#FF8C00"},
      {"Transparency", 0.5}, {"ParentId", "m1"}, {"X", 1.5}, {"Y", -2.0}, {"Z", 3.25},
      {"SizeX", 2.0}, {"SizeY", 0.5}, {"SizeZ", 4.0}, {"RotX", 0.4}, {"RotY", -1.2}, {"RotZ", 0.7},
      {"Anchored", false}, {"CanCollide", false}, {"Locked", true}, {"SculptNegate", true},
      {"SculptRole", "negate"}, {"SculptureOps", ops}, {"SculptureUseSingleColor", true},
      {"_meta", QVariantMap{{"gap_points", gap}, {"Reference", true}}}};
  const QVariantMap md = read(original);
  EXPECT_EQ(md["gap_points"].toList(), gap);
  engine::Node3D node;
  // Without this the written transform would be the fresh node's, not the record's.
  place(node, md);
  const QVariantMap back = write(md, node);
  // A QVariantMap keeps its keys sorted, so both lists can be compared directly.
  ASSERT_EQ(back.keys(), original.keys());
  for (auto it = original.constBegin(); it != original.constEnd(); ++it) {
    // Numbers such as -1.2 pass through the node as floats and come back slightly changed; the
    // other values must be equal.
    if (engine::is_number(it.value()))
      EXPECT_NEAR(back[it.key()].toDouble(), it.value().toDouble(), 1e-5) << it.key().toStdString();
    else
      EXPECT_EQ(back[it.key()], it.value()) << it.key().toStdString();
  }
  // A bare record gains _meta on the way back.
  const QVariantMap bare = read({{"Id", "x"}});
  engine::Node3D n2;
  place(n2, bare);
  const QVariantMap out = write(bare, n2);
  ASSERT_TRUE(out.contains("_meta"));
  EXPECT_TRUE(engine::is_map(out["_meta"]));
}

TEST(BlockRecordWrite, ColourTextIsKeptAsGiven) {
  // Neither the # nor the letter case is normalised, in reading or in writing.
  for (const char* c : {"ff8c00", "#FF8C00", "Fa8C0b"}) {
    const QVariantMap md = read({{"Color", c}});
    engine::Node3D node;
    place(node, md);
    EXPECT_EQ(write(md, node)["Color"].toString(), QString::fromLatin1(c));
  }
}

TEST(BlockRecordRead, NumbersAFloatCannotHoldAreNoNumbersAndTheWorldIsBounded) {
  struct Case {
    QVariant value;
    float position;  // as X
    float size;      // as SizeX
  };
  // Narrowed first, because the positions and sizes compared with it are floats.
  const float bound = float(BlockRecord::WORLD_BOUND);
  // A value above about 3.4e38 counts as no number and gives the default, 0 as a position and 1 as
  // a size. 1e20 does fit, so it is held to the bound with its sign kept, even as a size.
  const Case cases[] = {
      {1e39, 0.0f, 1.0f},         {-1e39, 0.0f, 1.0f},     {"inf", 0.0f, 1.0f},  {"1e39", 0.0f, 1.0f},
      {1e20, bound, bound},       {-1e20, -bound, -bound}, {2.5, 2.5f, 2.5f},    {"3", 3.0f, 3.0f},
      {std::numeric_limits<double>::quiet_NaN(), 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    const BlockRecord r = BlockRecord::read({{"X", c.value}, {"SizeX", c.value}, {"RotX", c.value}});
    EXPECT_EQ(r.position().x, c.position) << c.value.toString().toStdString();
    EXPECT_EQ(r.size().x, c.size) << c.value.toString().toStdString();
    // The angle has no fixed expected value here; it must merely be finite.
    EXPECT_TRUE(std::isfinite(r.rotation().x)) << c.value.toString().toStdString();
  }
  QVariantList list = {QVariantMap{{"X", 1e39}, {"SizeZ", "-1e300"}, {"Y", 1e20}}};
  const QVariantMap cleaned = BlockRecord::clean_numbers(list)[0].toMap();
  EXPECT_EQ(cleaned["X"], QVariant(0.0));
  // The clean-up puts 0 for an unusable size, where reading would have given 1.
  EXPECT_EQ(cleaned["SizeZ"], QVariant(0.0));
  EXPECT_EQ(cleaned["Y"], QVariant(1e20));  // a float holds it; the scene bounds it
}

TEST(BlockRecordClean, NumbersCleanedInPlace) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The inputs cover what the clean-up tells apart: real nan and infinity, texts with and without
  // a number, surrounding spaces, a flag in a number field, and a text in a field that is not
  // numeric.
  QVariantList list = {
      QVariantMap{{"X", nan}, {"Y", inf}, {"Z", 2}, {"SizeX", "2.5"}, {"SizeY", " 3 "}, {"RotY", "abc"},
                  {"RotX", "inf"}, {"Transparency", true}, {"Name", "12"}},
      "not a record",
      QVariantMap{{"Name", "nan"}},
  };
  QVariantList& same = BlockRecord::clean_numbers(list);
  // The list is changed in place and returned by reference, so the result can be indexed at once,
  // as the test above does.
  EXPECT_EQ(&same, &list);
  const QVariantMap a = list[0].toMap();
  EXPECT_EQ(a["X"], QVariant(0.0));
  EXPECT_EQ(a["Y"], QVariant(0.0));
  // A sound number keeps its type; it is not turned into a double.
  EXPECT_EQ(a["Z"], QVariant(2));
  EXPECT_EQ(a["SizeX"], QVariant(2.5));
  EXPECT_EQ(a["SizeY"], QVariant(3.0));
  EXPECT_EQ(a["RotY"], QVariant(0.0));
  EXPECT_EQ(a["RotX"], QVariant(0.0));
  // A flag in a number field is left as it is.
  EXPECT_EQ(a["Transparency"], QVariant(true));
  EXPECT_EQ(a["Name"], QVariant("12"));
  // Entries that are no records stay where they are, so the positions in the list do not shift.
  EXPECT_EQ(list[1], QVariant("not a record"));
  // "nan" is an ordinary name here. The record also gains no default fields, unlike in read.
  EXPECT_EQ(list[2].toMap(), (QVariantMap{{"Name", "nan"}}));
}
