/*
 * Builds the nested map a client shows for an activity and shortens texts to the length limit.
 */
#include "shell/presence_activity.h"

QVariantMap PresenceActivity::to_map(const QString& large_image, const QString& large_text) const {
  QVariantMap m{{QStringLiteral("details"), details}, {QStringLiteral("state"), state}};
  if (start > 0) m.insert(QStringLiteral("timestamps"), QVariantMap{{QStringLiteral("start"), start}});
  if (!large_image.isEmpty()) {
    m.insert(QStringLiteral("assets"),
             QVariantMap{{QStringLiteral("large_image"), large_image}, {QStringLiteral("large_text"), large_text}});
  }
  return m;
}

QString PresenceActivity::clip(const QString& text) {
  if (text.size() <= MAX_TEXT) return text;
  // One place is kept for the ellipsis: 200 characters become the first 127 plus it, or 126 when
  // the 127th is a high surrogate.
  int keep = MAX_TEXT - 1;
  // Never half a surrogate pair.
  if (text.at(keep - 1).isHighSurrogate()) --keep;
  return text.left(keep) + QChar(0x2026);
}
