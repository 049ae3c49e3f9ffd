#pragma once

// The records of a co-editing session and the pure rules over them: where a
// guest tries to reach the host, the players line, the players table's rows.

#include "engine/math/math.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

struct TeamJoinCandidate {
  QString host;
  int port = 0;
  bool relay = false;
};

// The relay, the host's public address, and its local one when the guest
// shares the host's public address; in that order.
QList<TeamJoinCandidate> team_join_candidates(const QVariantMap& lookup_reply);

// One row of the players table and of "tc_players".
struct TeamPlayer {
  QString nick;
  QString role;  // "owner", "edit" or "view"
  engine::vec3 pos{0.0f, 0.0f, 0.0f};
  engine::vec3 dir{0.0f, 0.0f, -1.0f};

  QVariantMap to_map() const;
  // A pos or dir that is not three numbers keeps its default.
  static TeamPlayer from_map(const QVariantMap& map);
};

// "In this session: ann (owner), bob (edit)"; "" for no one.
QString team_players_line(const QList<TeamPlayer>& players);

// A three-number list, or nothing.
bool team_vector(const QVariant& value, engine::vec3* out);
QVariantList team_vector_list(const engine::vec3& v);

// What a Studio has already sent or received: fingerprints of the blocks and
// the counters and hashes of the rest of the world.
struct TeamBaseline {
  // Block ids in model order ("" where a block has gone since), their
  // fingerprints alike, and each id's place in both.
  QList<QString> order;
  QList<quint64> values;
  QHash<QString, qsizetype> index;
  // The models, folders and scripts as last sent or received.
  quint64 rows_hash = 0;
  quint64 sky_hash = 0;
  quint64 time_hash = 0;

  // Takes these ids and fingerprints as the whole baseline of the blocks.
  void set_blocks(QList<QString> ids, QList<quint64> fingerprints);
  // One block's fingerprint, added at the end when the block is new; gone with remove.
  void set_block(const QString& id, quint64 fingerprint);
  void remove_block(const QString& id);
};
