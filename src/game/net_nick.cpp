#include "game/net_nick.h"

namespace {
// At most n code points, never half a surrogate pair.
QString cut(const QString& s, int n) {
  int i = 0;
  for (int taken = 0; taken < n && i < s.size(); ++taken) {
    i += (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) ? 2 : 1;
  }
  return s.left(i);
}

bool clashes(const QString& nick, const QStringList& taken) {
  if (nick.compare(QLatin1String(NetNick::RESERVED), Qt::CaseInsensitive) == 0) return true;
  for (const QString& t : taken) {
    if (nick.compare(t.trimmed(), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}
}  // namespace

QString NetNick::clean(const QString& raw) {
  QString s;
  s.reserve(raw.size());
  for (const QChar c : raw) {
    const QChar::Category cat = c.category();
    if (cat == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
      continue;
    }
    s += c;
  }
  s = cut(s.trimmed(), MAX_CHARS).trimmed();
  return s.isEmpty() ? QString::fromLatin1(FALLBACK) : s;
}

QString NetNick::unique(const QString& raw, const QStringList& taken) {
  const QString nick = clean(raw);
  if (!clashes(nick, taken)) return nick;
  for (int n = 2;; ++n) {
    const QString suffix = QStringLiteral(" %1").arg(n);
    const QString candidate = cut(nick, MAX_CHARS - int(suffix.size())).trimmed() + suffix;
    if (!clashes(candidate, taken)) return candidate;
  }
}
