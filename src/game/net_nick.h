#pragma once

// The nick a host gives a greeted guest: cleaned, bounded, and distinct from
// every other player's and from the chat's own speaker.

#include <QString>
#include <QStringList>

namespace NetNick {
inline constexpr int MAX_CHARS = 20;
inline constexpr const char* FALLBACK = "Player";
inline constexpr const char* RESERVED = "Server";

// Control characters removed, trimmed, cut to MAX_CHARS; FALLBACK when nothing is left.
QString clean(const QString& raw);
// The cleaned nick, with " 2", " 3"… (the whole within MAX_CHARS) while it
// matches one of taken or RESERVED in any letter case.
QString unique(const QString& raw, const QStringList& taken);
}  // namespace NetNick
