// The typed world file reader against the general one it replaces on the
// loading paths: for every document, the same acceptance, the same error at
// the same place, and per block the record BlockRecord::read makes of the
// block's dictionary.

#include "world/world_file.h"

#include "engine/core/json.h"
#include "engine/core/variant_util.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::Json;

const QString BLOCKS = QStringLiteral("blocks");

std::string shown(const QByteArray& text) { return text.left(160).toStdString(); }

// The fields a record holds, in a form two records compare by.
QVariantMap fields(const BlockRecord& r) {
  QVariantMap out = r.to_metadata();
  out.insert(QStringLiteral("(given)"), r.given);
  return out;
}

// Reads `text` both ways and expects the same outcome.
void expect_same_as_general_reader(const QByteArray& text) {
  SCOPED_TRACE(shown(text));
  const Json::ParseResult general = Json::parse(text);
  const WorldFile typed = WorldFile::parse(text);
  ASSERT_EQ(typed.ok, general.ok) << general.error.toStdString() << " | " << typed.error.toStdString();
  if (!general.ok) {
    EXPECT_EQ(typed.error, general.error);
    EXPECT_EQ(typed.line, general.line);
    EXPECT_EQ(typed.column, general.column);
    EXPECT_TRUE(typed.blocks.empty());
    EXPECT_TRUE(typed.rest.isEmpty());
    return;
  }
  ASSERT_EQ(typed.is_object, engine::is_map(general.value));
  if (!typed.is_object) {
    EXPECT_EQ(typed.value, general.value);
    EXPECT_EQ(typed.value.typeId(), general.value.typeId());
    return;
  }
  QVariantMap doc = general.value.toMap();
  const QVariant blocks = doc.value(BLOCKS);
  ASSERT_EQ(typed.has_blocks, engine::is_list(blocks));
  if (typed.has_blocks) doc.remove(BLOCKS);
  // The other keys as they were read, so that a save writes them back the same.
  EXPECT_EQ(typed.rest, doc);
  EXPECT_EQ(Json::write(typed.rest), Json::write(doc));
  if (!typed.has_blocks) return;

  size_t at = 0;
  qsizetype skipped = 0;
  for (const QVariant& v : blocks.toList()) {
    if (!engine::is_map(v)) {
      ++skipped;
      continue;
    }
    ASSERT_LT(at, typed.blocks.size());
    const QVariant* stored[BlockRecord::FieldCount];
    const BlockRecord want = BlockRecord::read(v.toMap(), false, &stored);
    const WorldFile::Block& got = typed.blocks[at++];
    SCOPED_TRACE(at);
    EXPECT_EQ(fields(got.record), fields(want));
    EXPECT_EQ(got.record.extra, want.extra);
    EXPECT_EQ(got.type_null, stored[BlockRecord::Type] && stored[BlockRecord::Type]->isNull());
    EXPECT_EQ(got.name_unset, !stored[BlockRecord::Name] || stored[BlockRecord::Name]->isNull());
    EXPECT_EQ(got.ops_list, stored[BlockRecord::SculptureOps] && engine::is_list(*stored[BlockRecord::SculptureOps]));
  }
  EXPECT_EQ(at, typed.blocks.size());
  EXPECT_EQ(typed.skipped, skipped);
}

QByteArray nested(int levels, const char* inner = "1") {
  return QByteArray(levels, '[') + inner + QByteArray(levels, ']');
}

// A file of the kind the Studio writes, with a little of everything.
const QByteArray WORLD = R"J({"meta":{"name":"x","format":2},
 "blocks":[
  {"Anchored":true,"CanCollide":true,"Color":"#FF8C00","Id":"b1","Locked":false,"Material":"Wood","Name":"Floor",
   "ParentId":"","RotX":0.0,"RotY":90.0,"RotZ":0.0,"SculptNegate":false,"SculptRole":"","SculptureOps":[],
   "SculptureUseSingleColor":false,"SizeX":8.0,"SizeY":1.0,"SizeZ":8.0,"Transparency":0.0,"Type":"Cube",
   "X":0.0,"Y":-0.5,"Z":0.0,"_meta":{"gap_points":[1,2,3],"note":"é"}},
  {"Id":"b2","Type":"SpawnBlock","SizeY":1.0,"Anchored":false,"Name":null},
  {"Id":"s","Type":"Sculpture","SculptureOps":[{"op":"union","Id":"b1"}],"SculptureSeparatedColors":true}
 ],
 "scripts":[{"name":"Main","source":"print(1)"}],"lighting":{"time":14.5},"custom":{"keep":[1,2.50,"3"]}})J";

}  // namespace

TEST(WorldFile, ReadsUnusualDocumentsAsTheGeneralReaderDoes) {
  const QByteArray big = "123456789012345678901234567890";
  const QByteArray cases[] = {
      WORLD,
      // Spellings: lower case, both (capitalised wins, in either order), escaped keys.
      R"J({"blocks":[{"id":"a","x":3,"size_x":"2","type":"Wedge"},{"x":1,"X":2},{"X":2,"x":1}]})J",
      R"J({"blocks":[{"\u0049d":"esc","\u0058":5,"na\u006de":"n"}]})J",
      // Duplicate keys: the last value, in a block, in _meta and at the top.
      R"J({"blocks":[{"Id":"a","Id":"b","_meta":{"k":1},"_meta":{"k":2},"X":1,"X":"9"}]})J",
      R"J({"blocks":[{"Id":"first"}],"blocks":[{"Id":"second"}]})J",
      R"J({"blocks":[{"Id":"a"}],"blocks":7})J",
      R"J({"blocks":7,"blocks":[{"Id":"a"}]})J",
      // Texts and other kinds where numbers, flags and texts belong.
      R"J({"blocks":[{"X":"12","Y":"x","SizeX":"3","RotY":true,"Anchored":"no","CanCollide":0,"Id":5,"Name":[1],
                     "Type":null,"Material":{"a":1},"Color":12,"Transparency":"0.5","ParentId":null,
                     "SculptureOps":{"no":"list"},"Locked":1}]})J",
      // Huge and odd numbers.
      "{\"blocks\":[{\"X\":1e400,\"Y\":-1e400,\"Z\":" + big + ",\"SizeX\":18446744073709551616,"
      "\"SizeY\":-9223372036854775808,\"RotX\":4.9e-324,\"RotZ\":0." + QByteArray(400, '0') + "1,"
      "\"_meta\":{\"n\":" + big + ",\"m\":-0,\"e\":1E+2}}]}",
      // _meta that is no object, and one naming fields; keys the record drops.
      R"J({"blocks":[{"_meta":[1]},{"_meta":{"x":5,"size_y":2,"own":true}},{"Unknown":{"deep":[1]},"Id":"u"}]})J",
      // The older single-colour flag, both spellings, and beside the new one.
      R"J({"blocks":[{"sculpture_separated_colors":false},{"SculptureSeparatedColors":true,
                     "sculpture_separated_colors":false},{"SculptureSeparatedColors":true,"SculptureUseSingleColor":false}]})J",
      // Elements that are no blocks, empty blocks and lists, other document kinds.
      R"J({"blocks":[1,"two",null,[{"Id":"in a list"}],{},{"Id":"kept"}]})J",
      R"J({"blocks":[]})J",
      R"J({})J",
      R"J({"scripts":[],"meta":{}})J",
      R"J([{"Id":"bare list"}])J",
      R"J("text")J",
      "  \xEF\xBB\xBF{\"blocks\":[{\"Id\":\"after a mark\"}]}",
      "\xEF\xBB\xBF{\"blocks\":[{\"Id\":\"after a mark\"}]} ",
      "\t\r\n{ \"blocks\" : [ { \"Id\" : \"spaced\" , \"X\" : 1 } , 2 ] }\n",
      // Deep nesting inside a block, just within the limit and just beyond it.
      "{\"blocks\":[{\"_meta\":{\"d\":" + nested(Json::MAX_DEPTH - 4) + "}}]}",
      "{\"blocks\":[{\"_meta\":{\"d\":" + nested(Json::MAX_DEPTH - 3) + "}}]}",
      "{\"blocks\":[{\"SculptureOps\":" + nested(Json::MAX_DEPTH - 3) + "}]}",
      "{\"blocks\":[{\"SculptureOps\":" + nested(Json::MAX_DEPTH - 2) + "}]}",
      "{\"blocks\":[" + nested(Json::MAX_DEPTH - 2) + "]}",
      "{\"blocks\":[" + nested(Json::MAX_DEPTH - 1) + "]}",
      "{\"deep\":" + nested(Json::MAX_DEPTH - 1) + "}",
      "{\"deep\":" + nested(Json::MAX_DEPTH) + "}",
      // Bad UTF-8 in a value, in a field's key, in a dropped key; good UTF-8 in keys.
      "{\"blocks\":[{\"Name\":\"a\xC3\x28\"}]}",
      "{\"blocks\":[{\"I\xFF\":1}]}",
      "{\"blocks\":[{\"\xE2\x82\":1}]}",
      "{\"blocks\":[{\"Nam\xC3\xA9\":\"\xF0\x9F\x98\x80\",\"Name\":\"\xED\xA0\x80\"}]}",
      "{\"bl\xC3\xB6\x63ks\":[1],\"blocks\":[{\"Id\":\"\\ud83d\\ude00\"}]}",
      // Refused: grammar faults at each level.
      R"J({"blocks":[{"Id":"a",}]})J",
      R"J({"blocks":[{"Id":"a"},]})J",
      R"J({"blocks":[{"Id" "a"}]})J",
      R"J({"blocks":[{"Id":"a"} {"Id":"b"}]})J",
      R"J({"blocks":[{"Id":"a"}] "x":1})J",
      R"J({"blocks":[{Id:"a"}]})J",
      R"J({"blocks":[{"X":01}]})J",
      R"J({"blocks":[{"X":1.}]})J",
      R"J({"blocks":[{"X":tru}]})J",
      R"J({"blocks":[{"Id":"a\q"}]})J",
      R"J({"blocks":[{"Id":"\ud800"}]})J",
      R"J({"blocks":[{"I\d":"a"}]})J",
      "{\"blocks\":[{\"Id\":\"a\tb\"}]}",
      R"J({"blocks":[]}{})J",
      R"J({"blocks":[]}])J",
      R"J({"blocks":,})J",
      R"J({,})J",
      "",
      "   ",
  };
  for (const QByteArray& text : cases) expect_same_as_general_reader(text);
}

// Past the first blocks the reader makes room by the size they took: tiny
// first blocks before large ones, and the other way round.
TEST(WorldFile, ManyBlocksOfChangingSizeReadInOrder) {
  for (const bool small_first : {true, false}) {
    QByteArray text = "{\"blocks\":[";
    for (int i = 0; i < 300; ++i) {
      if (i) text += ',';
      const bool small = (i < 100) == small_first;
      text += small ? QByteArray("{}")
                    : "{\"Id\":\"b" + QByteArray::number(i) + "\",\"X\":" + QByteArray::number(i) +
                          ",\"_meta\":{\"pad\":\"" + QByteArray(200, 'p') + "\"}}";
      if (i % 50 == 7) text += ",[" + QByteArray::number(i) + "]";
    }
    text += "]}";
    expect_same_as_general_reader(text);
    EXPECT_EQ(WorldFile::parse(text).blocks.size(), 300u);
  }
}

TEST(WorldFile, ATruncatedOrDamagedFileFailsAsTheGeneralReaderFails) {
  // Cut after every byte: each prefix is refused at the same place and with the
  // same words (or, for the whole text, read the same).
  for (qsizetype n = 0; n <= WORLD.size(); ++n) {
    expect_same_as_general_reader(WORLD.left(n));
    if (::testing::Test::HasFailure()) return;
  }
  // Bytes overwritten at random places, a cheap deterministic fuzz.
  quint32 s = 91;
  for (int i = 0; i < 3000; ++i) {
    QByteArray d = WORLD;
    for (int k = 0; k < 2; ++k) {
      s = s * 1664525u + 1013904223u;
      d[qsizetype(s % quint32(d.size()))] = char(s >> 24);
    }
    expect_same_as_general_reader(d);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(WorldFile, ReadTakesTheFileAndGivesNothingForAMissingOne) {
  const WorldFile missing = WorldFile::read(QStringLiteral("/nonexistent/world.json"));
  EXPECT_FALSE(missing.ok);
  EXPECT_TRUE(missing.error.isEmpty());
  EXPECT_TRUE(missing.blocks.empty());
}
