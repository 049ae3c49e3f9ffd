/*
 * Builds the JSON objects that replies carry from the typed records. The key names are the
 * contract with the program that reads them, so they may differ from the field names. Only
 * game_json needs a store, to turn file ids into addresses.
 */
#include "web_json.h"

#include "file_store.h"

#include <QJsonArray>

namespace zvweb {

// The account's numeric id is left out; the reader knows the account by its username. Accessories
// become a nested object from category to item id.
QJsonObject profile_json(const Account& a) {
  QJsonObject accessories;
  for (auto it = a.accessories.begin(); it != a.accessories.end(); ++it) accessories.insert(it.key(), it.value());
  return QJsonObject{
      {QStringLiteral("username"), a.username},
      {QStringLiteral("role"), a.role},
      {QStringLiteral("skinColor"), a.skin_color},
      {QStringLiteral("shirtColor"), a.shirt_color},
      {QStringLiteral("face"), a.face},
      {QStringLiteral("wornShirt"), a.worn_shirt},
      {QStringLiteral("accessories"), accessories},
      {QStringLiteral("chatMuted"), a.muted},
      {QStringLiteral("blacklisted"), a.blacklisted},
      {QStringLiteral("publishWhitelist"), a.publish_whitelist},
      {QStringLiteral("emailVerified"), a.email_verified},
  };
}

QJsonObject login_json(const QString& token, const Account& a) {
  // The user part is the same object that profile_json gives, so a key added there also appears in
  // sign-in replies.
  return QJsonObject{{QStringLiteral("token"), token}, {QStringLiteral("user"), profile_json(a)}};
}

QJsonObject game_json(const Game& g, FileStore& files) {
  QStringList screenshot_urls;
  // A record holds only file ids, while the address also needs the extension, so the file store is
  // asked for each id. The order of the screenshots is kept.
  for (const QString& id : g.screenshots) screenshot_urls.append(FileStore::upload_url(id, files.ext_of(id)));
  QJsonObject o{
      {QStringLiteral("_id"), g.id},
      {QStringLiteral("name"), g.name},
      {QStringLiteral("author"), g.author},
      {QStringLiteral("description"), g.description},
      {QStringLiteral("status"), g.status},
      {QStringLiteral("fileUrl"), FileStore::upload_url(g.world_file, files.ext_of(g.world_file))},
      {QStringLiteral("imageUrl"), FileStore::upload_url(g.image_file, files.ext_of(g.image_file))},
      {QStringLiteral("screenshots"), QJsonArray::fromStringList(screenshot_urls)},
      {QStringLiteral("createdAt"), g.created},
      {QStringLiteral("updatedAt"), g.updated},
  };
  // A missing key means the game is no draft, or belongs to no clan; readers never get an empty
  // id.
  if (!g.draft_of.isEmpty()) o.insert(QStringLiteral("draftOf"), g.draft_of);
  if (!g.clan_id.isEmpty()) o.insert(QStringLiteral("clanId"), g.clan_id);
  return o;
}

// The host's addresses, port and version are not copied, so a listing alone does not tell how to
// reach the host.
QJsonObject listing_json(const Session& s, const QString& role) {
  QJsonObject o{
      {QStringLiteral("code"), s.code},
      {QStringLiteral("host"), s.host_name},
      {QStringLiteral("gameId"), s.game_id},
      {QStringLiteral("gameName"), s.game_name},
      {QStringLiteral("projectName"), s.project_name},
      {QStringLiteral("players"), s.players},
      {QStringLiteral("maxPlayers"), 16},
  };
  if (!role.isEmpty()) o.insert(QStringLiteral("role"), role);
  return o;
}

}  // namespace zvweb
