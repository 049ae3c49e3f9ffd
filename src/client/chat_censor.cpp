/*
 * Finds hard terms by comparing folded forms: fold reduces terms and chat lines alike to bare
 * letters, and each folded term becomes a pattern whose letters may repeat. The terms and patterns
 * live in one process-wide state that is built on first use. Matching and listing therefore go
 * through _ensure_patterns first, and replacing the terms clears the built flag so that the next
 * call builds anew.
 */
#include "client/chat_censor.h"

#include "engine/core/console.h"
#include "engine/core/resources.h"

#include <QHash>
#include <QSet>

namespace {

struct CensorState {
  bool built = false;
  // While true, terms holds a replaced list and the resource is not read.
  bool test_terms = false;
  QStringList terms;
  QVector<QRegularExpression> patterns;
};

CensorState& state() {
  static CensorState s;
  return s;
}

const QSet<char32_t>& zero_width() {
  static const QSet<char32_t> set = {0x200B, 0x200C, 0x200D, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C,
                                     0x202D, 0x202E, 0x2060, 0x2061, 0x2062, 0x2063, 0x2064, 0xFEFF};
  return set;
}

const QHash<char32_t, QString>& homoglyphs() {
  static const QHash<char32_t, QString> map = [] {
    QHash<char32_t, QString> m;
    auto add = [&m](const char* letters, std::initializer_list<const char*> values) {
      // Letters and values pair up by position, so a new letter needs its value at the same place;
      // v advances without looking for the end of the list.
      const QList<uint> cps = QString::fromUtf8(letters).toUcs4();
      auto v = values.begin();
      for (uint cp : cps) m.insert(char32_t(cp), QString::fromLatin1(*v++));
    };
    // Russian, by sound.
    add("абвгдеёжзийклмнопрстуфхцчшщъыьэюя",
        {"a", "b", "v", "g", "d", "e", "e", "zh", "z", "i", "y", "k", "l", "m", "n", "o", "p",
         "r", "s", "t", "u", "f", "h", "c", "ch", "sh", "sch", "", "y", "", "e", "yu", "ya"});
    // Other Cyrillic letters, by the Latin letter they resemble.
    add("іїєґјѕһԁԛԝ", {"i", "i", "e", "g", "j", "s", "h", "d", "q", "w"});
    // Greek (the final sigma stays out).
    add("αβγδεζηθικλμνξοπρστυφχψω", {"a", "b", "y", "d", "e", "z", "n", "o", "i", "k", "l", "m",
                                    "v", "x", "o", "n", "p", "o", "t", "u", "f", "x", "w", "w"});
    // Letters with diacritics, without their marks.
    add("àáâãäåèéêëìíîïòóôõöùúûüçñýÿšžćčěřůńłąęśżź",
        {"a", "a", "a", "a", "a", "a", "e", "e", "e", "e", "i", "i", "i", "i", "o", "o", "o", "o", "o", "u",
         "u", "u", "u", "c", "n", "y", "y", "s", "z", "c", "c", "e", "r", "u", "n", "l", "a", "e", "s",
         "z", "z"});
    return m;
  }();
  return map;
}

char32_t leet(char32_t c) {
  switch (c) {
    case U'0': return U'o';
    case U'1': return U'i';
    case U'2': return U'z';
    case U'3': return U'e';
    case U'4': return U'a';
    case U'5': return U's';
    case U'6': return U'g';
    case U'7': return U't';
    case U'8': return U'b';
    case U'9': return U'g';
    case U'@': return U'a';
    case U'$': return U's';
    case U'!': return U'i';
    case U'|': return U'l';
    case U'+': return U't';
    default: return c;
  }
}

bool kept_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= 0x0430 && c <= 0x044F); }

}  // namespace

QString ChatCensor::fold(const QString& text) {
  // Lower case comes first because the glyph table and kept_letter know only small letters.
  const QString lower = text.toLower();
  QString mapped;
  mapped.reserve(lower.size());
  const auto& glyphs = homoglyphs();
  for (uint u : lower.toUcs4()) {
    const char32_t c = char32_t(u);
    if (zero_width().contains(c)) continue;
    auto it = glyphs.constFind(c);
    // One letter may become several or none: "щ" gives "sch", "ъ" vanishes. The second pass
    // therefore walks the mapped text, not the original.
    if (it != glyphs.constEnd()) mapped += it.value();
    else mapped += QString::fromUcs4(&c, 1);
  }
  QString out;
  out.reserve(mapped.size());
  for (uint u : mapped.toUcs4()) {
    // Digits and signs must turn into letters before the filter, which would drop them: "T3-$t"
    // becomes "test", only the hyphen falls out.
    const char32_t c = leet(char32_t(u));
    if (kept_letter(c)) out += QString::fromUcs4(&c, 1);
  }
  return out;
}

QStringList ChatCensor::_load_terms() {
  const auto data = engine::Resources::read(TERMS_RESOURCE);
  if (!data) {
    engine::print_warning(QStringLiteral("⚠️ Chat: the term list %1 is missing; no line is hidden").arg(TERMS_RESOURCE));
    return {};
  }
  QStringList terms;
  for (const QString& raw : QString::fromUtf8(*data).split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    terms << line.toLower();
  }
  return terms;
}

void ChatCensor::_ensure_patterns() {
  CensorState& s = state();
  if (s.built) return;
  if (!s.test_terms) s.terms = _load_terms();
  s.patterns.clear();
  for (const QString& term : s.terms) {
    const QString folded = fold(term);
    // A term that folds to nothing would give an empty pattern, and that matches every line.
    if (folded.isEmpty()) continue;
    QString pattern;
    // Each letter may be stretched but not left out: "abb" becomes a+b+b+, which finds "aabbb" but
    // not "ab".
    for (QChar ch : folded) pattern += QRegularExpression::escape(QString(ch)) + QLatin1Char('+');
    QRegularExpression re(pattern);
    re.optimize();
    s.patterns << re;
  }
  // Set even when the list came back empty, so a missing resource is looked up and reported once,
  // not for each chat line.
  s.built = true;
}

bool ChatCensor::matches_hard_term(const QString& text) {
  _ensure_patterns();
  const QString folded = fold(text);
  if (folded.isEmpty()) return false;
  // The search is not anchored and the blanks are gone, so a term is also found inside a longer
  // word or across two words.
  for (const QRegularExpression& re : state().patterns) {
    if (re.match(folded).hasMatch()) return true;
  }
  return false;
}

QString ChatCensor::sanitize(const QString& text, const QString& replacement) {
  return matches_hard_term(text) ? replacement : text;
}

QStringList ChatCensor::hard_terms() {
  _ensure_patterns();
  return state().terms;
}

void ChatCensor::set_terms_for_test(const QStringList& terms) {
  CensorState& s = state();
  // An empty list clears the flag, and the next build loads the shipped terms again.
  s.test_terms = !terms.isEmpty();
  s.terms = terms;
  s.built = false;
}
