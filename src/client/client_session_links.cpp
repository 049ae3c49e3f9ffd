// Game links: zolvar://play?id=<game id>&code=<sign-in code>, zolvar://join?code=<session code>.

#include "client/client_session.h"

#include "engine/core/console.h"

#include <QUrl>

namespace {

bool all_in(const QString& v, bool (*ok)(char16_t)) {
  for (QChar c : v) {
    if (!ok(c.unicode())) return false;
  }
  return true;
}
bool is_hex(char16_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_upper_alnum(char16_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

struct Piece {
  QString key;    // trimmed, lower case
  QString value;  // raw
};

QList<Piece> query_pieces(const QString& query) {
  QList<Piece> out;
  for (const QString& piece : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
    const int eq = piece.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    out.append(Piece{piece.left(eq).trimmed().toLower(), piece.mid(eq + 1)});
  }
  return out;
}

QString decoded(const QString& raw) { return QUrl::fromPercentEncoding(raw.toUtf8()).trimmed(); }

}  // namespace

bool ClientSession::is_valid_game_id(const QString& v) { return v.size() == 24 && all_in(v, is_hex); }
bool ClientSession::is_valid_sign_in_code(const QString& v) {
  return v.size() >= 32 && v.size() <= 128 && all_in(v, is_hex);
}
bool ClientSession::is_valid_session_code(const QString& v) { return v.size() == 6 && all_in(v, is_upper_alnum); }

void ClientSession::_parse_play_link(const QString& uri) {
  client_mode = true;
  QString text = uri.trimmed();
  if (text.startsWith(QLatin1Char('"'))) text.remove(0, 1);
  if (text.endsWith(QLatin1Char('"'))) text.chop(1);
  if (text.startsWith(QLatin1String("zolvar://"))) {
    text.remove(0, 9);
  } else if (text.startsWith(QLatin1String("zolvar:"))) {
    text.remove(0, 7);
  }
  const int q = text.indexOf(QLatin1Char('?'));
  QString path = q < 0 ? text : text.left(q);
  QString query = q < 0 ? QString() : text.mid(q + 1);
  const int hash = query.indexOf(QLatin1Char('#'));
  if (hash >= 0) query.truncate(hash);
  path = path.trimmed();
  while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  const QString action = path.toLower();

  if (action == QLatin1String("join")) {
    for (const Piece& p : query_pieces(query)) {
      if (p.key != QLatin1String("code")) continue;
      const QString code = decoded(p.value).toUpper();
      if (is_valid_session_code(code)) {
        pending_join_code = code;
        engine::print(QStringLiteral("🎮 Join link: session ") + code);
      }
    }
    return;
  }
  if (action != QLatin1String("play")) return;
  for (const Piece& p : query_pieces(query)) {
    if (p.key == QLatin1String("id") || p.key == QLatin1String("game")) {
      const QString id = decoded(p.value);
      if (is_valid_game_id(id)) pending_game_id = id;
    } else if (p.key == QLatin1String("code")) {
      const QString code = decoded(p.value);
      if (is_valid_sign_in_code(code)) pending_code = code;
    }
  }
  engine::print(QStringLiteral("🎮 Link parsed: action=%1 game=%2").arg(action, pending_game_id));
}
