#pragma once

// What the service's keeper does to its data file, never over HTTP: accounts,
// mutes, friends, clans, games, assets, cosmetics, update packages and
// one-time sign-in codes for game links.

#include "web_data.h"
#include "web_options.h"

namespace zvweb {

struct AdminResult {
  bool ok = false;
  QString text;  // what to print: the new id or code, or why it failed
};

class AdminCommands {
public:
  AdminCommands(WebData& data, const WebOptions& options) : _data(data), _options(options) {}

  AdminResult add_user(const QString& name, const QString& password, const QString& role = QString());
  AdminResult mute(const QString& name, bool muted = true);
  AdminResult add_friend(const QString& a, const QString& b);
  AdminResult add_clan(const QString& clan, const QStringList& members);
  // A published game from a world file (and a cover), owned by `owner`.
  AdminResult publish_game(const QString& owner, const QString& name, const QByteArray& world,
                           const QString& description = QString(), const QByteArray& image = QByteArray(),
                           const QString& image_ext = QString());
  // Publishes a game that waits in review.
  AdminResult approve_game(const QString& game_id);
  AdminResult add_asset(const QString& kind, const QString& name, const QByteArray& data, const QString& ext);
  AdminResult add_cosmetic(const QString& kind, const QString& name, const QByteArray& data, const QString& ext,
                           const QString& category = QString());
  AdminResult publish_update(const QString& face, const QString& platform, const QString& version,
                             const QByteArray& package, const QString& ext);
  AdminResult play_code(const QString& user, const QString& game_id);

private:
  AdminResult _fail(const QString& why) const { return {false, why}; }

  WebData& _data;
  const WebOptions& _options;
};

}  // namespace zvweb
