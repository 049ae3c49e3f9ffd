#pragma once

// The service's records as the program reads them.

#include "web_records.h"

#include <QJsonObject>

namespace zvweb {

class FileStore;

// `UserProfile`.
QJsonObject profile_json(const Account& account);
// `LoginReply`.
QJsonObject login_json(const QString& token, const Account& account);
// `SiteGameRecord`.
QJsonObject game_json(const Game& game, FileStore& files);
// `SessionListing`; `role` only when not empty.
QJsonObject listing_json(const Session& session, const QString& role = QString());

}  // namespace zvweb
