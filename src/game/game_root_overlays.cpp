// The game scene's glue to its HUD and the chat service, and the hold the
// open overlays have on the local player.

#include "client/chat_service.h"
#include "engine/render/viewport3d.h"
#include "game/game_root.h"
#include "game/hud.h"
#include "game/local_player.h"
#include "world/day_cycle.h"

void GameRoot::_setup_hud() {
  if (Hud* h = hud()) h->setup(this);
}

void GameRoot::_setup_chat() {
  if (!_chat_service) {
    ChatServices chat = ChatServices::from(_services.transport, _services.session);
    chat.local_appearance = [this] { return _local_appearance; };
    chat.player_record = [this](int peer_id) -> std::optional<ChatPeer> {
      const NetPlayerRecord* record = _net.players.find(peer_id);
      if (!record) return std::nullopt;
      return ChatPeer{record->nick, record->appearance};
    };
    _chat_service = new ClientChatService(std::move(chat));
    add_child(_chat_service);
    _chat_service->setup(this);
  }
  if (Hud* h = hud()) h->attach_chat(_chat_service);
}

Roster GameRoot::roster() const { return _chat_service ? _chat_service->players() : Roster(); }

std::optional<bool> GameRoot::camera_lock() const {
  if (!player) return std::nullopt;
  return player->lock_mode();
}

void GameRoot::set_camera_lock(bool enabled) {
  if (player) player->set_lock_mode(enabled);
}

void GameRoot::apply_presence_settings() {
  if (_services.apply_presence) _services.apply_presence();
}

WorldDayCycle* GameRoot::world_day_cycle() const { return day_cycle(); }

int GameRoot::frames_per_second() const { return _frame_rate; }

QString GameRoot::adapter_name() const { return _view ? _view->adapter_name() : QString(); }

LocalPlayer* GameRoot::local_player() const { return dynamic_cast<LocalPlayer*>(player.data()); }

bool GameRoot::_player_may_move() const { return !_menu_open && !_terms_gate; }

void GameRoot::set_menu_open(bool open) {
  _menu_open = open;
  if (!player) return;
  if (open) _hold_player();
  else if (_player_may_move()) player->set_input_enabled(true);
}

void GameRoot::_hold_player() {
  if (!player) return;
  player->set_input_enabled(false);
  player->release_mouse();
}

// After every spawn: the HUD follows the new player, which starts held when
// an overlay or the terms gate is open.
void GameRoot::_hand_player_over() {
  if (Hud* h = hud()) h->set_player(player);
  if (!_player_may_move()) _hold_player();
}
