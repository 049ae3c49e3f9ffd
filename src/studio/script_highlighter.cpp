/*
 * Colours ZolLua code one line at a time, in a single pass from left to right. Each turn of the
 * loop takes one token, picks its kind from its first characters, paints it and moves past it. The
 * only thing carried from one line to the next is the block state, which tells which quote is
 * still open at the line's end.
 */
#include "studio/script_highlighter.h"

#include <QSet>
#include <QString>

namespace {

// Block states: inside a string opened on an earlier line.
constexpr int IN_DOUBLE = 1, IN_SINGLE = 2;

const QSet<QString>& keywords() {
  static const QSet<QString> k{"local", "function", "end",   "if",  "then",  "elseif", "else",
                               "while", "do",       "for",   "in",  "return", "break",  "nil",
                               "true",  "false",    "and",   "or",  "not"};
  return k;
}

bool name_start(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool name_char(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

}  // namespace

ScriptHighlighter::ScriptHighlighter(QTextDocument* parent) : QSyntaxHighlighter(parent) {}

QColor ScriptHighlighter::colour_of(Kind kind) {
  switch (kind) {
    case Kind::Comment: return QColor::fromRgbF(0.42f, 0.5f, 0.42f);
    case Kind::String: return QColor::fromRgbF(0.9f, 0.72f, 0.45f);
    case Kind::Keyword: return QColor::fromRgbF(0.62f, 0.78f, 1.0f);
    case Kind::Wait: return QColor::fromRgbF(1.0f, 0.62f, 0.5f);
    case Kind::Global:
    case Kind::Member: return QColor::fromRgbF(0.75f, 0.85f, 1.0f);
    case Kind::Call: return QColor::fromRgbF(0.85f, 0.62f, 1.0f);
    case Kind::Number: return QColor::fromRgbF(0.62f, 1.0f, 0.72f);
    case Kind::Operator: return QColor::fromRgbF(0.7f, 0.75f, 0.85f);
    case Kind::Plain: break;
  }
  return QColor::fromRgbF(0.85f, 0.87f, 0.9f);
}

void ScriptHighlighter::_paint(int start, int length, Kind kind) {
  // Plain words get no format at all, so they keep the text colour of the editor itself.
  if (length <= 0 || kind == Kind::Plain) return;
  QTextCharFormat f;
  f.setForeground(colour_of(kind));
  setFormat(start, length, f);
}

void ScriptHighlighter::highlightBlock(const QString& text) {
  const int n = int(text.size());
  int i = 0;
  // Cleared first, so a line counts as closed unless a path below finds an open string. Qt
  // recolours the next line when this state changes, which is how a newly opened quote spreads
  // downwards.
  setCurrentBlockState(0);

  // A string left open on the line before goes on to its closing quote.
  const int carried = previousBlockState();
  if (carried == IN_DOUBLE || carried == IN_SINGLE) {
    const QChar quote = carried == IN_DOUBLE ? QLatin1Char('"') : QLatin1Char('\'');
    const int close = int(text.indexOf(quote));
    if (close < 0) {
      _paint(0, n, Kind::String);
      setCurrentBlockState(carried);
      return;
    }
    _paint(0, close + 1, Kind::String);
    i = close + 1;
  }

  QChar before;  // the last character that is not blank, before the current token
  while (i < n) {
    const QChar c = text[i];
    if (c.isSpace()) {
      ++i;
      continue;
    }
    if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
      _paint(i, n - i, Kind::Comment);
      return;
    }
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      const int close = int(text.indexOf(c, i + 1));
      if (close < 0) {
        _paint(i, n - i, Kind::String);
        setCurrentBlockState(c == QLatin1Char('"') ? IN_DOUBLE : IN_SINGLE);
        return;
      }
      _paint(i, close - i + 1, Kind::String);
      before = c;
      i = close + 1;
      continue;
    }
    // A dot starts a number only if a digit follows and no dot came just before. In "x = .5" the
    // token is ".5", while in "a..5" both dots are operators and "5" is the number.
    if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && text[i + 1].isDigit() && before != QLatin1Char('.'))) {
      int j = i + 1;
      // Letters are taken too, so "0xFF" is one token. A sign belongs to the number only right
      // after an e: "1e-5" is painted whole, but "1-5" stops at the minus.
      while (j < n && (text[j].isLetterOrNumber() || text[j] == QLatin1Char('.') ||
                       ((text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')) &&
                        (text[j - 1] == QLatin1Char('e') || text[j - 1] == QLatin1Char('E')))))
        ++j;
      _paint(i, j - i, Kind::Number);
      before = text[j - 1];
      i = j;
      continue;
    }
    if (name_start(c)) {
      int j = i + 1;
      while (j < n && name_char(text[j])) ++j;
      const QString word = text.mid(i, j - i);
      int k = j;
      while (k < n && text[k].isSpace()) ++k;
      // Tested before the keywords and "wait", so a name after a dot or colon is a member whatever
      // it spells. Blanks in between do not matter, because they never change the remembered
      // character.
      const bool after_dot = before == QLatin1Char('.') || before == QLatin1Char(':');
      const bool called = k < n && text[k] == QLatin1Char('(');
      Kind kind = Kind::Plain;
      if (after_dot) {
        kind = Kind::Member;
      } else if (keywords().contains(word)) {
        kind = Kind::Keyword;
      } else if (word == QLatin1String("wait")) {
        kind = Kind::Wait;
      } else if (word == QLatin1String("output") || word == QLatin1String("apperance")) {
        kind = Kind::Global;
      } else if (called) {
        kind = Kind::Call;
      }
      _paint(i, j - i, kind);
      // Later tests only ask whether this character is a dot or colon, so one letter serves for
      // every word.
      before = QLatin1Char('a');
      i = j;
      continue;
    }
    _paint(i, 1, Kind::Operator);
    before = c;
    ++i;
  }
}
