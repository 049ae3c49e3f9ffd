#pragma once

// The nick a host gives a greeted guest: cleaned, bounded, and distinct from
// every other player's and from the chat's own speakers, also to the eye.

#include <QString>
#include <QStringList>

namespace NetNick {
inline constexpr int MAX_CHARS = 20;
inline constexpr const char* FALLBACK = "Player";
// The names the chat speaks under itself.
inline constexpr const char* RESERVED[] = {"Server", "Chat"};

// Control and format characters (zero-width, direction overrides) removed,
// trimmed, cut to MAX_CHARS; FALLBACK when nothing is left.
QString clean(const QString& raw);
// The form two nicks that look alike share: compatibility-normalised, case
// folded, blanks squeezed, common look-alike letters of other scripts taken
// as their Latin twins.
QString folded(const QString& nick);
// The cleaned nick, with " 2", " 3"… (the whole within MAX_CHARS) while its
// folded form matches that of one of taken or RESERVED.
QString unique(const QString& raw, const QStringList& taken);
}  // namespace NetNick
