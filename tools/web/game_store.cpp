/*
 * Reads and writes rows of the games table. Every read goes through _select, which joins the
 * owner's name from users and turns each row into a Game; the public readers differ only in the
 * condition and order they append. Screenshots are a list in memory and one comma-separated text
 * in the table, so an id must not hold a comma.
 */
#include "game_store.h"

#include "secrets.h"

#include <QRegularExpression>

namespace zvweb {

namespace {
// The column order is a contract with the numbered reads in _select; a new column belongs at the
// end or all later numbers shift. The inner join leaves out a game whose owner has no users row.
const char* const GAME_SELECT =
    "SELECT g.id, g.owner_id, u.username, g.name, g.description, g.status, g.draft_of, g.clan_id, g.world_file,"
    " g.image_file, g.screenshots, g.created, g.updated FROM games g JOIN users u ON u.id = g.owner_id ";

// Skipping empty parts makes "" an empty list instead of a list with one empty id.
QStringList split_ids(const QString& text) { return text.split(QLatin1Char(','), Qt::SkipEmptyParts); }
}  // namespace

bool GameStore::valid_id(const QString& id) {
  static const QRegularExpression re(QStringLiteral("^[0-9a-f]{24}$"));
  return re.match(id).hasMatch();
}

std::optional<Game> GameStore::add(Game game, qint64 now) {
  game.id = random_hex(12);
  game.created = now;
  game.updated = now;
  if (!_db.run(QStringLiteral("INSERT INTO games (id, owner_id, name, description, status, draft_of, clan_id,"
                              " world_file, image_file, screenshots, created, updated)"
                              " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {game.id, game.owner_id, game.name, game.description, game.status, game.draft_of, game.clan_id,
                game.world_file, game.image_file, game.screenshots.join(QLatin1Char(',')), now, now}))
    return std::nullopt;
  // Read back rather than returned as built, because the author's name comes from the join with
  // users.
  return by_id(game.id);
}

// The owner and the creation time are not written, so changes to them in the passed game are
// ignored. False means the statement failed or no row has this id.
bool GameStore::update(Game game, qint64 now) {
  auto q = _db.run(QStringLiteral("UPDATE games SET name = ?, description = ?, status = ?, draft_of = ?, clan_id = ?,"
                                  " world_file = ?, image_file = ?, screenshots = ?, updated = ? WHERE id = ?"),
                   {game.name, game.description, game.status, game.draft_of, game.clan_id, game.world_file,
                    game.image_file, game.screenshots.join(QLatin1Char(',')), now, game.id});
  return q && q->numRowsAffected() > 0;
}

void GameStore::remove(const QString& id) { _db.run(QStringLiteral("DELETE FROM games WHERE id = ?"), {id}); }

QList<Game> GameStore::_select(const QString& where_and_order, const QVariantList& values) {
  QList<Game> out;
  // The condition is pasted into the SQL as it stands. Callers pass fixed text with placeholders
  // and put outside input in the values.
  auto q = _db.run(QLatin1String(GAME_SELECT) + where_and_order, values);
  while (q && q->next()) {
    Game g;
    g.id = q->value(0).toString();
    g.owner_id = q->value(1).toLongLong();
    g.author = q->value(2).toString();
    g.name = q->value(3).toString();
    g.description = q->value(4).toString();
    g.status = q->value(5).toString();
    g.draft_of = q->value(6).toString();
    g.clan_id = q->value(7).toString();
    g.world_file = q->value(8).toString();
    g.image_file = q->value(9).toString();
    g.screenshots = split_ids(q->value(10).toString());
    g.created = q->value(11).toLongLong();
    g.updated = q->value(12).toLongLong();
    out.append(g);
  }
  return out;
}

std::optional<Game> GameStore::by_id(const QString& id) {
  if (!valid_id(id)) return std::nullopt;
  const QList<Game> games = _select(QStringLiteral("WHERE g.id = ?"), {id});
  if (games.isEmpty()) return std::nullopt;
  return games.first();
}

QList<Game> GameStore::by_owner(qint64 owner_id) {
  // rowid settles ties between games updated at the same time, with the later row first.
  return _select(QStringLiteral("WHERE g.owner_id = ? ORDER BY g.updated DESC, g.rowid DESC"), {owner_id});
}

QList<Game> GameStore::drafts_copying(qint64 owner_id, const QString& original_id) {
  return _select(QStringLiteral("WHERE g.owner_id = ? AND g.status = 'draft' AND g.draft_of = ?"
                                " ORDER BY g.updated DESC, g.rowid DESC"),
                 {owner_id, original_id});
}

QList<Game> GameStore::search_approved(const QString& text, int limit) {
  const QString pattern = like_anywhere(text);
  // The pattern is bound twice, once for the game's name and once for the author's.
  return _select(QStringLiteral("WHERE g.status = 'approved' AND (g.name LIKE ? ESCAPE '\\' OR u.username LIKE ? ESCAPE '\\')"
                                " ORDER BY g.updated DESC, g.rowid DESC LIMIT ?"),
                 {pattern, pattern, limit});
}

}  // namespace zvweb
