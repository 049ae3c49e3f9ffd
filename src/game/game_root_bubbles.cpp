// Public chat lines over their speakers' avatars.

#include "client/chat_feed.h"
#include "engine/scene/node3d.h"
#include "game/chat_speaker.h"
#include "game/game_root.h"

namespace {
// Both sides of each comparison below pass through this, so " Bob " and "bob" name the same
// speaker.
QString nick_key(const QString& nick) { return nick.trimmed().toLower(); }
}  // namespace

void GameRoot::_connect_chat_bubbles() {
  if (!_chat_service) return;
  connect(_chat_service, &ChatFeed::line_added, this, &GameRoot::show_chat_bubble, Qt::UniqueConnection);
}

void GameRoot::show_chat_bubble(const QString& from, const QString& text, const QString& kind) {
  if (kind != QLatin1String("public")) return;
  const QString speaker = nick_key(from);
  if (speaker.isEmpty()) return;
  // Tested before the world is searched, so a line under our own nick never goes to another
  // avatar; without a player it is dropped.
  if (_services.transport && speaker == nick_key(_services.transport->nick())) {
    if (player) player->show_chat(text);
    return;
  }
  engine::Node3D* world = world_root();
  if (!world) return;
  for (engine::Node* child : world->children()) {
    // An avatar awaiting deletion is passed over, leaving the line to a live one with the same
    // nick.
    if (child->is_queued_for_deletion()) continue;
    auto* other = dynamic_cast<ChatSpeaker*>(child);
    if (other && nick_key(other->get_nickname()) == speaker) {
      other->show_chat(text);
      return;
    }
  }
}
