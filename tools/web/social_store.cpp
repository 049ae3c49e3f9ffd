/*
 * Stores friendships, clan membership and the last reported presence of accounts in SQL tables
 * keyed by user id. A friendship is a pair of mirrored rows, so a lookup needs only one column,
 * and presence is one row per account that each new report overwrites. A read that fails looks the
 * same as one that finds nothing.
 */
#include "social_store.h"

#include "secrets.h"

namespace zvweb {

bool SocialStore::add_friends(qint64 a, qint64 b) {
  if (a == b) return false;
  // Accounts 3 and 7 become the rows (3, 7) and (7, 3). friends_of looks only at column a, so half
  // a pair would show the friendship to one side; the transaction ties the two inserts together.
  return _db.in_transaction([&] {
    return _db.run(QStringLiteral("INSERT OR IGNORE INTO friends (a, b) VALUES (?, ?)"), {a, b}) &&
           _db.run(QStringLiteral("INSERT OR IGNORE INTO friends (a, b) VALUES (?, ?)"), {b, a});
  });
}

QList<qint64> SocialStore::friends_of(qint64 user_id) {
  QList<qint64> out;
  // The join serves the sorting by name, without regard to case, and also drops friends that have
  // no users row.
  auto q = _db.run(QStringLiteral("SELECT f.b FROM friends f JOIN users u ON u.id = f.b WHERE f.a = ?"
                                  " ORDER BY u.username COLLATE NOCASE"),
                   {user_id});
  while (q && q->next()) out.append(q->value(0).toLongLong());
  return out;
}

QString SocialStore::add_to_clan(const QString& clan_name, qint64 user_id) {
  // No match gives an empty id, which is what leads to a new clan below.
  QString id = _db.scalar(QStringLiteral("SELECT id FROM clans WHERE name = ?"), {clan_name}).toString();
  if (id.isEmpty()) {
    id = random_hex(12);
    if (!_db.run(QStringLiteral("INSERT INTO clans (id, name) VALUES (?, ?)"), {id, clan_name})) return {};
  }
  if (!_db.run(QStringLiteral("INSERT OR IGNORE INTO clan_members (clan_id, user_id) VALUES (?, ?)"), {id, user_id}))
    return {};
  return id;
}

bool SocialStore::in_clan(qint64 user_id, const QString& clan_id) {
  return _db.scalar(QStringLiteral("SELECT 1 FROM clan_members WHERE clan_id = ? AND user_id = ?"), {clan_id, user_id})
      .isValid();
}

QStringList SocialStore::clan_mates(qint64 user_id) {
  QStringList out;
  // DISTINCT matters when two accounts share several clans: the self-join then finds the same name
  // once for each clan.
  auto q = _db.run(QStringLiteral("SELECT DISTINCT u.username FROM clan_members mine"
                                  " JOIN clan_members other ON other.clan_id = mine.clan_id"
                                  " JOIN users u ON u.id = other.user_id"
                                  " WHERE mine.user_id = ? AND other.user_id != ? ORDER BY u.username COLLATE NOCASE"),
                   {user_id, user_id});
  while (q && q->next()) out.append(q->value(0).toString());
  return out;
}

void SocialStore::set_presence(qint64 user_id, const QString& session_code, qint64 now) {
  _db.run(QStringLiteral("INSERT INTO presence (user_id, session_code, seen) VALUES (?, ?, ?)"
                         " ON CONFLICT(user_id) DO UPDATE SET session_code = excluded.session_code, seen = excluded.seen"),
          {user_id, session_code, now});
}

// Gives the last report however old it is; the caller has to compare seen with the present time.
std::optional<SocialStore::Presence> SocialStore::presence(qint64 user_id) {
  auto q = _db.run(QStringLiteral("SELECT session_code, seen FROM presence WHERE user_id = ?"), {user_id});
  if (!q || !q->next()) return std::nullopt;
  return Presence{q->value(0).toString(), q->value(1).toLongLong()};
}

}  // namespace zvweb
