#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// The game network's vocabulary: the message envelope (a compact JSON object
// whose "t" is the type), the constants and the type texts.
class NetProtocol {
public:
  static constexpr int CH_RELIABLE = 0;
  static constexpr int CH_STATE = 1;
  static constexpr int DEFAULT_PORT = 4242;
  static constexpr int MAX_PLAYERS = 16;
  static constexpr int NET_PROTOCOL_VERSION = 2;
  static constexpr int CHAT_TEXT_MAX = 240;
  static constexpr int CHAT_NICK_MAX = 20;
  static constexpr int CHAT_HISTORY_MAX = 120;

  static inline const QString MSG_HELLO = QStringLiteral("hello");
  static inline const QString MSG_WELCOME = QStringLiteral("welcome");
  static inline const QString MSG_WORLD_SNAPSHOT = QStringLiteral("world_snapshot");
  static inline const QString MSG_WORLD_CHUNK = QStringLiteral("world_chunk");
  static inline const QString MSG_PLAYER_JOIN = QStringLiteral("player_join");
  static inline const QString MSG_PLAYER_LEAVE = QStringLiteral("player_leave");
  static inline const QString MSG_PLAYER_STATE = QStringLiteral("player_state");
  static inline const QString MSG_PLAYER_STATE_BCAST = QStringLiteral("player_state_bcast");
  static inline const QString MSG_BLOCK_STATE = QStringLiteral("block_state");
  static inline const QString MSG_ENTITY_STATE = QStringLiteral("entity_state");
  static inline const QString MSG_BLOCK_PROPS = QStringLiteral("block_props");
  static inline const QString MSG_SCRIPT_EVENT = QStringLiteral("script_event");
  static inline const QString MSG_SOUND = QStringLiteral("sound_event");
  static inline const QString MSG_WORLD_RELOAD = QStringLiteral("world_reload");
  static inline const QString MSG_KICK = QStringLiteral("kick");
  static inline const QString MSG_CHAT = QStringLiteral("chat");
  static inline const QString MSG_ROSTER = QStringLiteral("roster");
  // A co-editing guest's hello ends its handshake as a player's does.
  static inline const QString MSG_TEAM_HELLO = QStringLiteral("tc_hello");

  // A deep copy of payload with "t" set to msg, as compact JSON. The caller's map is untouched.
  static QString pack(const QString& msg, const QVariantMap& payload = QVariantMap());
  static QByteArray pack_utf8(const QString& msg, const QVariantMap& payload = QVariantMap());
  // The JSON object the text holds; anything else (empty, invalid, not an object) gives {}.
  static QVariantMap unpack(const QString& text);
  static QVariantMap unpack_utf8(const QByteArray& text);
};
