#pragma once

// Bounds password guessing. Each key (an account, an address) has a free
// allowance of wrong passwords a minute; past it every further wrong password
// makes the key wait twice as long as the one before. A right password clears
// its account's key; an address's key lapses after a quiet quarter hour.

#include <QHash>
#include <QString>

namespace zvweb {

class GuessLimiter {
public:
  static constexpr qint64 WINDOW = 60;
  static constexpr qint64 FIRST_WAIT = 5;
  static constexpr qint64 LONGEST_WAIT = 15 * 60;
  static constexpr qint64 FORGET_AFTER = 15 * 60;

  // Seconds this key must still wait (0: it may try now).
  qint64 wait(const QString& key, qint64 now) const;
  void failed(const QString& key, int allowance, qint64 now);
  void clear(const QString& key) { _keys.remove(key); }

  static QString account_key(const QString& username) { return QStringLiteral("user:") + username.toLower(); }
  static QString address_key(const QString& address) { return QStringLiteral("addr:") + address; }

private:
  struct Entry {
    qint64 window_start = 0;
    int failures = 0;  // in the window, or since the allowance ran out
    int strikes = 0;  // failures past the allowance
    qint64 last = 0;
    qint64 blocked_until = 0;
  };
  void _forget_old(qint64 now);

  QHash<QString, Entry> _keys;
  qint64 _last_sweep = 0;
};

}  // namespace zvweb
