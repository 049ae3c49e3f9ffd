/*
 * Picks the first scene by a chain of early returns in which the first match wins, so the order of
 * the tests is the rule; nothing is stored.
 */
#include "client/face_choice.h"

#include "client/client_session.h"
#include "shell/bootstrap.h"

namespace {

bool has_world_option(const QStringList& args) {
  for (const QString& a : args) {
    if (a.startsWith(QLatin1String("--world="))) return true;
  }
  return false;
}

}  // namespace

QString FaceChoice::choose(bool client_face, const ClientSession* session, const QStringList& args) {
  if (!client_face) return QString::fromLatin1(Bootstrap::STUDIO_SCENE);
  if (!session) return QString::fromLatin1(Bootstrap::CLIENT_MENU_SCENE);
  if (!session->pending_code.isEmpty() || !session->pending_game_id.isEmpty()) {
    return QString::fromLatin1(Bootstrap::CLIENT_MENU_SCENE);
  }
  if (!session->pending_join_code.isEmpty()) return QString::fromLatin1(Bootstrap::CLIENT_MENU_SCENE);
  // The option alone is not enough: without a world path in the session the choice falls through
  // to the mode. Only the prefix is tested.
  if (has_world_option(args) && !session->world_path.isEmpty()) return QString::fromLatin1(Bootstrap::GAME_SCENE);
  if (session->mode == QLatin1String("host") || session->mode == QLatin1String("join")) {
    return QString::fromLatin1(Bootstrap::GAME_SCENE);
  }
  return QString::fromLatin1(Bootstrap::CLIENT_MENU_SCENE);
}
