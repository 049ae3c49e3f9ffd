#pragma once

// Games: published ones, ones in review, refused ones and server drafts.

#include "web_db.h"
#include "web_records.h"

#include <QList>
#include <optional>

namespace zvweb {

class GameStore {
public:
  explicit GameStore(WebDb& db) : _db(db) {}

  // Stores a new game under a new id (created and updated set to `now`).
  std::optional<Game> add(Game game, qint64 now);
  bool update(Game game, qint64 now);
  void remove(const QString& id);

  std::optional<Game> by_id(const QString& id);
  QList<Game> by_owner(qint64 owner_id);
  // Drafts of the owner that copy the game `original_id`.
  QList<Game> drafts_copying(qint64 owner_id, const QString& original_id);
  // Approved games whose name or author holds `text` (all of them for ""), newest first.
  QList<Game> search_approved(const QString& text, int limit);

  static bool valid_id(const QString& id);

private:
  QList<Game> _select(const QString& where_and_order, const QVariantList& values);

  WebDb& _db;
};

}  // namespace zvweb
