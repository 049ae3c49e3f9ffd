/*
 * Owns the SQLite connection and funnels statements through run(), which prepares, binds and
 * executes them. open() must succeed before any statement can work; it also switches the journal
 * mode and creates the tables that do not exist yet. scalar() builds on run(), and
 * in_transaction() groups several calls into one unit on the same connection. Failures are
 * reported by return value, with a line on stderr from run().
 */
#include "web_db.h"

#include <QAtomicInt>
#include <QSqlError>
#include <cstdio>

namespace zvweb {

namespace {
// Qt keeps connections in a process-wide registry by name, and adding a name again replaces the
// earlier connection. Counting up gives each WebDb its own: "zvweb-0", "zvweb-1" and so on.
QAtomicInt g_connections;

// Run in full at every open. IF NOT EXISTS leaves a present table as it is, so editing a column
// list here does not change data files that already have that table. No table declares a foreign
// key: deleting a row leaves the rows that name its id, and the code must remove them itself.
// NOCASE makes "Ann" and "ann" the same user or clan name.
const char* const SCHEMA[] = {
    "CREATE TABLE IF NOT EXISTS users (id INTEGER PRIMARY KEY, username TEXT NOT NULL UNIQUE COLLATE NOCASE,"
    " role TEXT NOT NULL DEFAULT '', pw_salt BLOB, pw_hash BLOB, pw_rounds INTEGER NOT NULL DEFAULT 0,"
    " muted INTEGER NOT NULL DEFAULT 0, blacklisted INTEGER NOT NULL DEFAULT 0,"
    " publish_whitelist INTEGER NOT NULL DEFAULT 0, email_verified INTEGER NOT NULL DEFAULT 1,"
    " skin_color TEXT, shirt_color TEXT, face TEXT, worn_shirt TEXT, accessories TEXT, created INTEGER)",
    "CREATE TABLE IF NOT EXISTS tokens (hash TEXT PRIMARY KEY, user_id INTEGER NOT NULL, created INTEGER)",
    "CREATE TABLE IF NOT EXISTS play_codes (hash TEXT PRIMARY KEY, user_id INTEGER NOT NULL, game_id TEXT,"
    " expires INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS device_signins (device_hash TEXT PRIMARY KEY, user_code_hash TEXT NOT NULL UNIQUE,"
    " expires INTEGER NOT NULL, user_id INTEGER)",
    "CREATE TABLE IF NOT EXISTS friends (a INTEGER NOT NULL, b INTEGER NOT NULL, PRIMARY KEY (a, b))",
    "CREATE TABLE IF NOT EXISTS clans (id TEXT PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE)",
    "CREATE TABLE IF NOT EXISTS clan_members (clan_id TEXT NOT NULL, user_id INTEGER NOT NULL,"
    " PRIMARY KEY (clan_id, user_id))",
    "CREATE TABLE IF NOT EXISTS presence (user_id INTEGER PRIMARY KEY, session_code TEXT, seen INTEGER)",
    "CREATE TABLE IF NOT EXISTS files (id TEXT PRIMARY KEY, ext TEXT NOT NULL, data BLOB NOT NULL, created INTEGER)",
    "CREATE TABLE IF NOT EXISTS games (id TEXT PRIMARY KEY, owner_id INTEGER NOT NULL, name TEXT NOT NULL,"
    " description TEXT, status TEXT NOT NULL, draft_of TEXT, clan_id TEXT, world_file TEXT, image_file TEXT,"
    " screenshots TEXT, created INTEGER, updated INTEGER)",
    "CREATE TABLE IF NOT EXISTS sessions (code TEXT PRIMARY KEY, host_id INTEGER NOT NULL, host_ip TEXT,"
    " port INTEGER, local_ip TEXT, version TEXT, game_id TEXT, game_name TEXT, project_name TEXT,"
    " team INTEGER NOT NULL DEFAULT 0, team_members TEXT, team_viewers TEXT, players INTEGER, seen INTEGER)",
    "CREATE TABLE IF NOT EXISTS session_guests (code TEXT NOT NULL, user_id INTEGER NOT NULL,"
    " PRIMARY KEY (code, user_id))",
    "CREATE TABLE IF NOT EXISTS session_joins (code TEXT NOT NULL, user_id INTEGER NOT NULL,"
    " PRIMARY KEY (code, user_id))",
    "CREATE TABLE IF NOT EXISTS tickets (hash TEXT PRIMARY KEY, code TEXT NOT NULL, user_id INTEGER NOT NULL,"
    " expires INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS assets (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, name TEXT,"
    " file_id TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS cosmetics (id TEXT PRIMARY KEY, kind TEXT NOT NULL, name TEXT, category TEXT,"
    " file_id TEXT NOT NULL, owner_id INTEGER, approved INTEGER NOT NULL DEFAULT 0, created INTEGER)",
    "CREATE TABLE IF NOT EXISTS releases (id INTEGER PRIMARY KEY AUTOINCREMENT, face TEXT NOT NULL,"
    " platform TEXT NOT NULL, version TEXT NOT NULL, file_id TEXT NOT NULL, size INTEGER, created INTEGER)",
    "CREATE TABLE IF NOT EXISTS usage_events (id INTEGER PRIMARY KEY, event TEXT, client_id TEXT, platform TEXT,"
    " version TEXT, detail TEXT, user_id INTEGER, at INTEGER)",
    "CREATE TABLE IF NOT EXISTS chat_log (id INTEGER PRIMARY KEY, user_id INTEGER, text TEXT, kind TEXT,"
    " target TEXT, game_id TEXT, game_name TEXT, at INTEGER)",
    "CREATE TABLE IF NOT EXISTS play_log (id INTEGER PRIMARY KEY, user_id INTEGER, game_id TEXT, game_name TEXT,"
    " at INTEGER)",
    "CREATE TABLE IF NOT EXISTS reports (id INTEGER PRIMARY KEY, reporter_id INTEGER, target_id INTEGER,"
    " reason TEXT, at INTEGER)",
};
}  // namespace

WebDb::WebDb() : _name(QStringLiteral("zvweb-%1").arg(g_connections.fetchAndAddRelaxed(1))) {}

WebDb::~WebDb() {
  // False when open() was never called, and then there is no registered connection to remove.
  if (_db.isValid()) {
    _db.close();
    // Qt wants no QSqlDatabase object to hold the connection when it is removed, so the member
    // lets go of it first.
    _db = QSqlDatabase();
    QSqlDatabase::removeDatabase(_name);
  }
}

bool WebDb::open(const QString& path, QString* error) {
  _db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _name);
  _db.setDatabaseName(path);
  // The admin commands write to the same file while the service runs.
  _db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
  if (!_db.open()) {
    if (error) *error = _db.lastError().text();
    return false;
  }
  // With write-ahead logging, readers go on while another process writes. It is set before the
  // tables are made, and either step failing closes the file again, so is_open() then gives false.
  if (!run(QStringLiteral("PRAGMA journal_mode=WAL")) || !_create_schema()) {
    if (error) *error = QStringLiteral("cannot prepare the data file");
    _db.close();
    return false;
  }
  return true;
}

bool WebDb::is_open() const { return _db.isValid() && _db.isOpen(); }

bool WebDb::_create_schema() {
  for (const char* sql : SCHEMA) {
    if (!run(QString::fromLatin1(sql))) return false;
  }
  return true;
}

// The returned query stands before its first row, so a caller must call next() before reading a
// value. An engaged result means only that the statement ran, not that it found rows.
std::optional<QSqlQuery> WebDb::run(const QString& sql, const QVariantList& values) {
  QSqlQuery q(_db);
  if (!q.prepare(sql)) {
    std::fprintf(stderr, "web service: cannot prepare a statement: %s\n", qPrintable(q.lastError().text()));
    return std::nullopt;
  }
  for (const QVariant& v : values) {
    // A null text would be stored as NULL; the records keep "" for none.
    if (v.typeId() == QMetaType::QString && v.toString().isNull())
      q.addBindValue(QStringLiteral(""));
    else
      q.addBindValue(v);
  }
  if (!q.exec()) {
    std::fprintf(stderr, "web service: a statement failed: %s\n", qPrintable(q.lastError().text()));
    return std::nullopt;
  }
  return q;
}

QVariant WebDb::scalar(const QString& sql, const QVariantList& values) {
  // A failed statement and an empty result both end as an invalid value, so callers cannot tell
  // them apart here.
  auto q = run(sql, values);
  if (q && q->next()) return q->value(0);
  return {};
}

bool WebDb::in_transaction(const std::function<bool()>& work) {
  // SQLite does not nest transactions: a call made from inside `work` fails at this point and
  // returns false without running its own work.
  if (!_db.transaction()) return false;
  // True means the commit itself succeeded, not merely that the work did.
  if (work()) return _db.commit();
  _db.rollback();
  return false;
}

QString like_anywhere(const QString& text) {
  QString escaped;
  escaped.reserve(text.size() + 2);
  for (const QChar c : text) {
    // "50%_a" becomes "%50\%\_a%", so the user's wildcards match literally. The backslash is
    // escaped too, or it would swallow the character after it. An empty text gives "%%", which
    // matches every non-null text.
    if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) escaped += QLatin1Char('\\');
    escaped += c;
  }
  return QLatin1Char('%') + escaped + QLatin1Char('%');
}

}  // namespace zvweb
