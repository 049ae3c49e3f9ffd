#pragma once

#include "engine/core/node.h"

// The process-wide rich-presence node, made before any scene. Presence itself
// is not reported yet; the node exists so that scenes find it.
class DiscordPresence : public engine::Node {
  Q_OBJECT
public:
  static constexpr const char* NODE_NAME = "DiscordPresence";
  DiscordPresence() : engine::Node(QString::fromLatin1(NODE_NAME)) {}
};
