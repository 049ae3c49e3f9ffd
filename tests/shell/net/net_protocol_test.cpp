/*
 * Checks the text form of network messages: pack writes a payload map as one line of JSON with the
 * message type under "t", and unpack turns such text back into a map. It also pins the numbers and
 * type names that both ends of a connection must share.
 */
#include "engine/core/json.h"
#include "engine/core/variant_util.h"
#include "shell/net_protocol.h"

#include <gtest/gtest.h>

TEST(NetProtocol, PackSetsTypeOnACopy) {
  QVariantMap payload{{"reason", "x"}};
  const QVariantMap packed = engine::Json::parse(NetProtocol::pack(NetProtocol::MSG_KICK, payload)).value.toMap();
  // QVariantMap keeps its keys sorted, so this order is fixed.
  EXPECT_EQ(packed.keys(), (QStringList{"reason", "t"}));
  EXPECT_EQ(packed.value("t").toString(), "kick");
  EXPECT_EQ(payload.keys(), QStringList{"reason"});

  // The type argument wins over a "t" in the payload, so a payload cannot change the type.
  EXPECT_EQ(NetProtocol::unpack(NetProtocol::pack("hello", {{"t", "forged"}})).value("t").toString(), "hello");
  EXPECT_EQ(NetProtocol::pack("world_reload"), QString(R"({"t":"world_reload"})"));
  EXPECT_FALSE(NetProtocol::pack("x").contains('\n'));

  // Nested values are copied: changing them after packing changes nothing.
  QVariantList list{QVariantMap{{"id", 5}}};
  QVariantMap nested{{"items", list}};
  const QString text = NetProtocol::pack("block_state", nested);
  list[0] = QVariantMap{{"id", 6}};
  nested["items"] = list;
  EXPECT_EQ(engine::to_int(NetProtocol::unpack(text).value("items").toList().value(0).toMap().value("id")), 5);
}

TEST(NetProtocol, UnpackGivesEmptyForAnythingButAnObject) {
  // The last text is a valid object but holds nothing, so the caller cannot tell it from bad
  // input.
  for (const char* text : {"", "[1]", "42", "null", "true", "\"s\"", "{", "{\"t\":", "not json", "{}"}) {
    EXPECT_TRUE(NetProtocol::unpack(QString(text)).isEmpty()) << text;
  }
  const QVariantMap m = NetProtocol::unpack(R"({"t":"chat","id":5.0,"text":"hi"})");
  EXPECT_EQ(m.value("t").toString(), "chat");
  // JSON does not tell 5.0 from 5, so ids are read through to_int.
  EXPECT_EQ(engine::to_int(m.value("id")), 5);
}

TEST(NetProtocol, Constants) {
  EXPECT_EQ(NetProtocol::DEFAULT_PORT, 4242);
  EXPECT_EQ(NetProtocol::MAX_PLAYERS, 16);
  EXPECT_EQ(NetProtocol::NET_PROTOCOL_VERSION, 2);
  EXPECT_EQ(NetProtocol::CH_RELIABLE, 0);
  EXPECT_EQ(NetProtocol::CH_STATE, 1);
  EXPECT_EQ(NetProtocol::MSG_SOUND, "sound_event");
  EXPECT_EQ(NetProtocol::MSG_PLAYER_STATE_BCAST, "player_state_bcast");
}
