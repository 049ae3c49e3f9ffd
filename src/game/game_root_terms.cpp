// The terms gate: shown at start-up until the terms are accepted; the local
// player cannot move while it stands, whatever the overlays do meanwhile.

#include "engine/render/viewport3d.h"
#include "game/game_root.h"
#include "game/terms_gate.h"

void GameRoot::_show_terms_gate() {
  if (_terms_gate) return;
  const QString site = _services.session ? _services.session->site_url : QString::fromLatin1(ClientSession::DEFAULT_SITE);
  _terms_gate = new TermsGate(_view.data(), site);
  connect(_terms_gate, &TermsGate::accepted, this, &GameRoot::_on_terms_accepted);
  add_child(_terms_gate);
  if (tree()) tree()->call_deferred([this] { _lock_for_terms(); }, this);
}

void GameRoot::_lock_for_terms() {
  if (_terms_gate) _hold_player();
}

void GameRoot::_on_terms_accepted() {
  _terms_gate = nullptr;
  if (!_player_may_move()) return;
  if (player) player->set_input_enabled(true);
}
