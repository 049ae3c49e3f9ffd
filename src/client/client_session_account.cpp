// The signed-in account and the player's look.

#include "client/client_session.h"

#include "engine/core/variant_util.h"
#include "shell/net_protocol.h"

// Holds the account side of the session: the name shown, the player's look, and what changes on
// sign-in and sign-out. A login reply stores its token first and then passes its user on to the
// profile step, which merges, saves and signals. Sign-out clears the same fields and goes through
// the same save.
QString ClientSession::display_nick() const { return username.isEmpty() ? QStringLiteral("Player") : username; }

QString ClientSession::net_nick() const {
  // Cutting comes after trimming, so leading blanks do not use up the length limit; a name of
  // blanks only ends as "Player".
  const QString nick = display_nick().trimmed().left(NetProtocol::CHAT_NICK_MAX);
  return nick.isEmpty() ? QStringLiteral("Player") : nick;
}

AppearanceRecord ClientSession::look() const {
  AppearanceRecord r;
  r.skin = skin_color;
  r.shirt = shirt_color;
  r.face = face;
  r.worn_shirt = worn_shirt;
  r.accessories = engine::deep_copy(accessories);
  return r;
}

void ClientSession::apply_login(const LoginReply& reply) {
  if (reply.token) token = *reply.token;
  if (reply.user) {
    apply_profile(*reply.user);  // saves
  } else {
    save_config();
  }
  post_presence();
}

void ClientSession::apply_profile(const UserProfile& user) {
  // An absent field keeps its current value, so a partial profile is fine.
  if (user.username) username = *user.username;
  if (user.role) role = *user.role;
  if (user.skin_color) skin_color = *user.skin_color;
  if (user.shirt_color) shirt_color = *user.shirt_color;
  if (user.face) face = *user.face;
  if (user.worn_shirt) worn_shirt = *user.worn_shirt;
  if (user.accessories) accessories = engine::deep_copy(*user.accessories);
  if (user.chat_muted) muted = *user.chat_muted;
  save_config();
  if (custom_catalog.isEmpty()) load_custom_cosmetics();
  Q_EMIT appearance_changed();
}

void ClientSession::revoke_sign_in() { _post_account(QStringLiteral("/api/auth/logout"), QVariantMap()); }

void ClientSession::sign_out() {
  revoke_sign_in();
  token.clear();
  username.clear();
  role.clear();
  face.clear();
  worn_shirt.clear();
  accessories.clear();
  muted = false;
  // With the token now empty, save_config also handles the stored credential.
  save_config();
  Q_EMIT appearance_changed();
}
