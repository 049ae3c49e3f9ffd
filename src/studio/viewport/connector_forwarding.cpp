// The hub's forwarding of component edits and sound auditions from the
// properties panel to the world model.

#include "studio/viewport/connector.h"
#include "studio/viewport/model_forwarding.h"

#define FORWARD_PROPERTY(op)                                                                       \
  bool Connector::op(const QString& entity_id, const QString& property, const QVariant& value) {  \
    return call_if_offered(game_main.data(), OFFERED_CALL(op(entity_id, property, value)));        \
  }
#define FORWARD_SOUND(op) \
  bool Connector::op(const QString& entity_id) { return call_if_offered(game_main.data(), OFFERED_CALL(op(entity_id))); }

FORWARD_PROPERTY(update_component_property)
FORWARD_SOUND(sound_play)
FORWARD_SOUND(sound_preview)
FORWARD_SOUND(sound_stop)
