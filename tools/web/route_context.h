#pragma once

// What every group of routes is handed: the stores, the options and the
// service's own address.

#include "password_check.h"
#include "web_data.h"
#include "web_message.h"
#include "web_options.h"
#include "web_router.h"

#include <functional>
#include <optional>

namespace zvweb {

struct RouteContext {
  WebData& data;
  const WebOptions& options;
  std::function<QString()> base_url;  // "http://127.0.0.1:<port>"
  PasswordCheck& passwords;

  qint64 now() const { return options.now(); }
  // The account the request's bearer token names.
  std::optional<Account> account(const WebRequest& request) const {
    return data.accounts.by_token(request.bearer(), now(), options.token_ttl);
  }
};

// The answers every group gives alike.
WebReply sign_in_first();
WebReply not_json();

}  // namespace zvweb
