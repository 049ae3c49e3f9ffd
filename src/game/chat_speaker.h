#pragma once

// An avatar under the world root that shows its player's chat lines in a
// bubble (the other players' avatars); the game scene finds the speaker of a
// public line among them by nickname.

#include <QString>

class ChatSpeaker {
public:
  virtual ~ChatSpeaker() = default;
  virtual QString get_nickname() const = 0;
  virtual void show_chat(const QString& text) = 0;
};
