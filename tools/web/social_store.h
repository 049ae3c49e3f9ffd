#pragma once

// Friends, clans and presence: who a player sees and where they are.

#include "web_db.h"
#include "web_records.h"

#include <QList>
#include <optional>

namespace zvweb {

class SocialStore {
public:
  explicit SocialStore(WebDb& db) : _db(db) {}

  // Friendship goes both ways.
  bool add_friends(qint64 a, qint64 b);
  QList<qint64> friends_of(qint64 user_id);

  // Creates the clan when it is new; gives its id.
  QString add_to_clan(const QString& clan_name, qint64 user_id);
  bool in_clan(qint64 user_id, const QString& clan_id);
  // Names of everyone sharing a clan with the account, without the account itself.
  QStringList clan_mates(qint64 user_id);

  struct Presence {
    QString session_code;
    qint64 seen = 0;
  };
  void set_presence(qint64 user_id, const QString& session_code, qint64 now);
  std::optional<Presence> presence(qint64 user_id);

private:
  WebDb& _db;
};

}  // namespace zvweb
