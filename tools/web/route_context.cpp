#include "route_context.h"

namespace zvweb {

WebReply sign_in_first() { return WebReply::error(401, QStringLiteral("Sign in first.")); }
WebReply not_json() { return WebReply::error(400, QStringLiteral("The request body is not a JSON object.")); }

}  // namespace zvweb
