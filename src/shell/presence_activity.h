#pragma once

// One rich-presence activity: two lines and, for the Studio and for play, the
// moment the elapsed time counts from.

#include <QString>
#include <QVariantMap>

struct PresenceActivity {
  static constexpr int MAX_TEXT = 128;

  QString details;
  QString state;
  qint64 start = 0;  // Unix seconds; 0: no timestamps
  // Identifies the content (not the start): a push happens only when it changes.
  QString key;

  bool is_empty() const { return key.isEmpty(); }
  // The dictionary handed to the client; "assets" only with a large image.
  QVariantMap to_map(const QString& large_image, const QString& large_text) const;
  // At most MAX_TEXT characters: a longer text keeps its first MAX_TEXT - 1 and "…".
  static QString clip(const QString& text);
};
