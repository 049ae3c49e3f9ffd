#include "password_check.h"

#include "secrets.h"

namespace zvweb {

qint64 PasswordCheck::wait(const QString& username, const QString& address) const {
  const qint64 now = _options.now();
  return qMax(_limiter.wait(GuessLimiter::account_key(username), now),
              _limiter.wait(GuessLimiter::address_key(address), now));
}

QString PasswordCheck::wait_message(qint64 seconds) {
  return QStringLiteral("Too many wrong passwords. Try again in %1 s.").arg(qMax<qint64>(1, seconds));
}

WebReply PasswordCheck::check(const QString& username, const QString& password, const QString& address, Done done) {
  if (const qint64 w = wait(username, address); w > 0) return done(Outcome{std::nullopt, w});
  const auto stored = _accounts.password_of(username);
  return WebReply::deferred([this, stored, password, username, address, done = std::move(done)] {
    const bool right = stored && password_matches(password, stored->digest);
    return std::function<WebReply()>([this, right, stored, username, address, done] {
      // Guesses hashed side by side may have used up the allowance meanwhile.
      if (const qint64 w = wait(username, address); w > 0) return done(Outcome{std::nullopt, w});
      _record(username, address, right);
      if (right) return done(Outcome{_accounts.by_id(stored->user_id), 0});
      return done(Outcome{std::nullopt, wait(username, address)});
    });
  });
}

void PasswordCheck::_record(const QString& username, const QString& address, bool right) {
  const qint64 now = _options.now();
  if (right) {
    _limiter.clear(GuessLimiter::account_key(username));
    return;
  }
  _limiter.failed(GuessLimiter::account_key(username), _options.guesses_per_account, now);
  _limiter.failed(GuessLimiter::address_key(address), _options.guesses_per_address, now);
}

}  // namespace zvweb
