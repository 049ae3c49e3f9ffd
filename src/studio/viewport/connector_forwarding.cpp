// The hub's forwarding of sound auditions from the properties panel to the
// world model.

#include "studio/viewport/connector.h"
#include "studio/viewport/model_forwarding.h"

#define FORWARD_SOUND(op) \
  bool Connector::op(const QString& entity_id) { return call_if_offered(game_main.data(), OFFERED_CALL(op(entity_id))); }

FORWARD_SOUND(sound_play)
FORWARD_SOUND(sound_preview)
FORWARD_SOUND(sound_stop)
