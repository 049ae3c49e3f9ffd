/*
 * Keeps device-code sign-ins in one table, from start through approval to collection by a poll.
 * start hands out a long device code for the program and a short user code for the person, while
 * the row holds only digests of both. approve finds the row by user code and writes the account id
 * into it; poll finds it by device code and reads that id. A row with no user_id is still waiting.
 */
#include "device_signins.h"

#include "secrets.h"

namespace zvweb {

namespace {
// No vowels, so that no code spells a word.
const QString USER_CODE_LETTERS = QStringLiteral("BCDFGHJKLMNPQRSTVWXZ");
}

// Characters outside the code alphabet are dropped, so "bcdf ghjk" becomes "BCDF-GHJK". A count
// other than eight gives "". The dash matters: start digests the code with it.
QString DeviceSignIns::normalise_user_code(const QString& text) {
  QString letters;
  for (const QChar c : text.toUpper()) {
    if (USER_CODE_LETTERS.contains(c)) letters += c;
  }
  if (letters.size() != 8) return {};
  return letters.left(4) + QLatin1Char('-') + letters.mid(4);
}

DeviceSignIns::Started DeviceSignIns::start(qint64 expires) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const QString letters = random_from(USER_CODE_LETTERS, 8);
    Started s{random_hex(32), letters.left(4) + QLatin1Char('-') + letters.mid(4)};
    // A failed insert is retried with fresh codes; after eight tries the caller gets two empty
    // strings.
    if (_db.run(QStringLiteral("INSERT INTO device_signins (device_hash, user_code_hash, expires) VALUES (?, ?, ?)"),
                {digest_of(s.device_code), digest_of(s.user_code), expires}))
      return s;
  }
  return {};
}

DeviceSignIns::Poll DeviceSignIns::poll(const QString& device_code, qint64 now) {
  Poll p;
  if (device_code.isEmpty()) return p;
  const QByteArray h = digest_of(device_code);
  auto q = _db.run(QStringLiteral("SELECT device_hash, expires, user_id FROM device_signins WHERE device_hash = ?"), {h});
  if (!q || !q->next() || !same_bytes(q->value(0).toByteArray(), h)) return p;
  const qint64 expires = q->value(1).toLongLong();
  p.user_id = q->value(2).isNull() ? 0 : q->value(2).toLongLong();
  q.reset();
  // Approval is tested before expiry, so a sign-in approved in time is still collected by a late
  // poll.
  if (p.user_id > 0) {
    p.state = State::Approved;
  } else if (now > expires) {
    p.state = State::Expired;
  } else {
    p.state = State::Pending;
    return p;
  }
  _db.run(QStringLiteral("DELETE FROM device_signins WHERE device_hash = ?"), {h});
  return p;
}

DeviceSignIns::State DeviceSignIns::approve(const QString& user_code, qint64 user_id, qint64 now) {
  const QString code = normalise_user_code(user_code);
  if (code.isEmpty()) return State::Unknown;
  const QByteArray h = digest_of(code);
  auto q = _db.run(QStringLiteral("SELECT user_code_hash, expires, user_id FROM device_signins WHERE user_code_hash = ?"),
                   {h});
  if (!q || !q->next() || !same_bytes(q->value(0).toByteArray(), h)) return State::Unknown;
  if (now > q->value(1).toLongLong()) return State::Expired;
  if (!q->value(2).isNull()) return State::Approved;  // approved once; a second approval changes nothing
  q.reset();
  _db.run(QStringLiteral("UPDATE device_signins SET user_id = ? WHERE user_code_hash = ?"), {user_id, h});
  return State::Approved;
}

}  // namespace zvweb
