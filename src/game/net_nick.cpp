/*
 * Cleans player nicknames and keeps them distinct from the reserved names and those already taken.
 * clean makes the text that is shown, and folded makes a key used for comparison, in which
 * look-alike spellings become equal. unique joins the two: it compares by key but returns the
 * cleaned text, numbered if it clashes.
 */
#include "game/net_nick.h"

#include <QHash>

namespace {
// At most n code points, never half a surrogate pair.
QString cut(const QString& s, int n) {
  // Counts pairs as one: a letter, an emoji outside the basic plane and another letter, cut to 2,
  // keep three UTF-16 units.
  int i = 0;
  for (int taken = 0; taken < n && i < s.size(); ++taken) {
    i += (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) ? 2 : 1;
  }
  return s.left(i);
}

// Cyrillic and Greek letters drawn like Latin ones, after case folding.
const QHash<char16_t, char16_t>& look_alikes() {
  static const QHash<char16_t, char16_t> map{
      {u'а', u'a'}, {u'в', u'b'}, {u'е', u'e'}, {u'к', u'k'}, {u'м', u'm'}, {u'н', u'h'},
      {u'о', u'o'}, {u'р', u'p'}, {u'с', u'c'}, {u'т', u't'}, {u'у', u'y'}, {u'х', u'x'}, {u'ѕ', u's'},
      {u'і', u'i'}, {u'ї', u'i'}, {u'ј', u'j'}, {u'ԁ', u'd'}, {u'ԛ', u'q'}, {u'ԝ', u'w'}, {u'һ', u'h'},
      {u'ɡ', u'g'}, {u'α', u'a'}, {u'β', u'b'}, {u'ε', u'e'}, {u'η', u'n'}, {u'ι', u'i'}, {u'κ', u'k'},
      {u'ν', u'v'}, {u'ο', u'o'}, {u'ρ', u'p'}, {u'τ', u't'}, {u'υ', u'u'}, {u'χ', u'x'}, {u'ω', u'w'},
      {u'ζ', u'z'}, {u'μ', u'u'},
  };
  return map;
}

bool hidden(QChar c) {
  const QChar::Category cat = c.category();
  // Format characters include zero-width ones, which would let two nicks look the same yet differ.
  return cat == QChar::Other_Control || cat == QChar::Other_Format || c == QChar::LineSeparator ||
         c == QChar::ParagraphSeparator;
}

QString visible(const QString& raw) {
  QString s;
  s.reserve(raw.size());
  for (const QChar c : raw) {
    if (!hidden(c)) s += c;
  }
  return s;
}

bool clashes(const QString& nick, const QStringList& taken) {
  const QString mine = NetNick::folded(nick);
  for (const char* r : NetNick::RESERVED) {
    if (mine == NetNick::folded(QString::fromLatin1(r))) return true;
  }
  for (const QString& t : taken) {
    if (mine == NetNick::folded(t)) return true;
  }
  return false;
}
}  // namespace

QString NetNick::clean(const QString& raw) {
  // Trimmed again because the cut can end right after an inner space.
  const QString s = cut(visible(raw).trimmed(), MAX_CHARS).trimmed();
  return s.isEmpty() ? QString::fromLatin1(FALLBACK) : s;
}

QString NetNick::folded(const QString& nick) {
  // Normalizing and case folding come first because the table holds only lower-case letters: a
  // Cyrillic capital A turns small here and Latin on the next line.
  QString s = visible(nick).normalized(QString::NormalizationForm_KC).toCaseFolded();
  for (QChar& c : s) c = QChar(look_alikes().value(c.unicode(), c.unicode()));
  return s.simplified();
}

QString NetNick::unique(const QString& raw, const QStringList& taken) {
  const QString nick = clean(raw);
  if (!clashes(nick, taken)) return nick;
  for (int n = 2;; ++n) {
    const QString suffix = QStringLiteral(" %1").arg(n);
    // The nick is shortened to make room for the suffix, so the result stays within MAX_CHARS.
    // With "Bob" taken the first try is "Bob 2", then "Bob 3".
    const QString candidate = cut(nick, MAX_CHARS - int(suffix.size())).trimmed() + suffix;
    if (!clashes(candidate, taken)) return candidate;
  }
}
