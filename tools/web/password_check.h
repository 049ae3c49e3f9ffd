#pragma once

// The password check behind every sign-in form: wrong passwords are bounded
// per account and per address, and the hashing runs off the event loop.

#include "account_store.h"
#include "guess_limiter.h"
#include "web_message.h"
#include "web_options.h"

#include <functional>
#include <optional>

namespace zvweb {

class PasswordCheck {
public:
  PasswordCheck(AccountStore& accounts, const WebOptions& options) : _accounts(accounts), _options(options) {}

  // Seconds before this name may be tried from this address (0: now).
  qint64 wait(const QString& username, const QString& address) const;
  // "Too many wrong passwords. Try again in N s."
  static QString wait_message(qint64 seconds);

  struct Outcome {
    std::optional<Account> account;  // nothing: a wrong password, or a wait
    qint64 wait = 0;  // seconds before the next try; above 0, no check was made or it was one too many
  };
  // A reply that checks the password on a worker, then hands the outcome to
  // `done` on the event loop; one that must wait is answered without a check.
  using Done = std::function<WebReply(const Outcome& outcome)>;
  WebReply check(const QString& username, const QString& password, const QString& address, Done done);

private:
  void _record(const QString& username, const QString& address, bool right);

  AccountStore& _accounts;
  const WebOptions& _options;
  GuessLimiter _limiter;
};

}  // namespace zvweb
