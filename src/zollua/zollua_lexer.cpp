/*
 * Scans a script once, left to right, and turns its UTF-8 bytes into tokens that own their text.
 * At each position the main loop first drops blanks and comments, then tries a number, a string, a
 * name, a two-character operator and last a single character; whatever matches none of these ends
 * the scan with an error. A running line counter stamps the tokens and the error. The parser
 * quotes tokens in its messages through the kind-to-text table kept here.
 */
#include "zollua/zollua_lexer.h"

#include "zollua/zol_number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

struct Keyword { const char* text; LuaTokenKind kind; };
const Keyword KEYWORDS[] = {
  {"local", TK_LOCAL}, {"function", TK_FUNCTION}, {"end", TK_END}, {"if", TK_IF},
  {"then", TK_THEN}, {"elseif", TK_ELSEIF}, {"else", TK_ELSE}, {"while", TK_WHILE},
  {"do", TK_DO}, {"for", TK_FOR}, {"in", TK_IN}, {"return", TK_RETURN}, {"break", TK_BREAK},
  {"nil", TK_NIL}, {"true", TK_TRUE}, {"false", TK_FALSE}, {"and", TK_AND}, {"or", TK_OR},
  {"not", TK_NOT},
};

// Indexed by the LuaTokenKind value, so the entries must stay in the order of that enum. The four
// blanks at the front belong to kinds with no fixed spelling.
const char* const KIND_TEXT[TK_COUNT] = {
  "", "", "", "",
  "local", "function", "end", "if", "then", "elseif", "else", "while", "do", "for",
  "in", "return", "break", "nil", "true", "false", "and", "or", "not",
  "+", "-", "*", "/", "%", "^", "..",
  "==", "~=", "<", ">", "<=", ">=", "=",
  "(", ")", "{", "}", "[", "]",
  ",", ".", ":", ";", "#",
};

inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
// Names are ASCII only: a byte of 0x80 or more, as in an accented letter, neither starts nor
// continues one.
inline bool is_name_start(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
inline bool is_name_char(unsigned char c) { return is_name_start(c) || is_digit(c); }

LuaTokenKind keyword_kind(std::string_view name) {
  // Keywords run from two letters (if, do) to eight (function), so other lengths skip the search.
  if (name.size() < 2 || name.size() > 8) return TK_NAME;
  for (const Keyword& k : KEYWORDS)
    if (name == k.text) return k.kind;
  return TK_NAME;
}

// Length of the UTF-8 sequence starting at s[i] (at least 1, never past the end).
size_t utf8_len(std::string_view s, size_t i) {
  unsigned char c = (unsigned char)s[i];
  // The top bits of the first byte give the length: 0xE2 >> 4 is 14, so three bytes. A stray
  // continuation byte counts as one.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  if (i + n > s.size()) n = s.size() - i;
  return n;
}

}  // namespace

const char* LuaToken::kind_text(LuaTokenKind kind) {
  return kind < TK_COUNT ? KIND_TEXT[kind] : "";
}

QString LuaToken::value_text() const {
  switch (type) {
    // Appears when a message names the end of the script, as in: expected 'end' but found
    // '<null>'.
    case TK_EOF: return QStringLiteral("<null>");
    case TK_NAME:
    case TK_STRING: return QString::fromUtf8(text.data(), qsizetype(text.size()));
    case TK_NUMBER: {
      std::string s;
      if (is_int) ZolNumberText::append_int(s, ival);
      else ZolNumberText::append_real_plain(s, rval);
      return QString::fromStdString(s);
    }
    default: return QString::fromLatin1(kind_text(type));
  }
}

LuaLexResult ZolLuaLexer::tokenize(const QString& source) {
  // The view below points into this buffer, so it must live until the call returns; the tokens
  // hold copies.
  const QByteArray utf8 = source.toUtf8();
  return tokenize_utf8(std::string_view(utf8.constData(), size_t(utf8.size())));
}

LuaLexResult ZolLuaLexer::tokenize_utf8(std::string_view src) {
  LuaLexResult result;
  std::vector<LuaToken>& out = result.tokens;
  out.reserve(src.size() / 4 + 4);
  int line = 1;
  size_t i = 0;
  const size_t n = src.size();
  // Drops the tokens already read, so that a failed result cannot be taken for a short script, and
  // reports the line reached so far.
  auto fail = [&](QString message) {
    result.tokens.clear();
    result.error = std::move(message);
    result.line = line;
    return result;
  };
  auto simple = [&](LuaTokenKind kind) {
    LuaToken t;
    t.type = kind;
    t.line = line;
    out.push_back(std::move(t));
  };
  while (i < n) {
    const unsigned char c = (unsigned char)src[i];
    if (c == ' ' || c == '\t' || c == '\r') { ++i; continue; }
    if (c == '\n') { ++line; ++i; continue; }
    // Stops at the newline without consuming it, so that the main loop still counts the line.
    if (c == '-' && i + 1 < n && src[i + 1] == '-') {
      while (i < n && src[i] != '\n') ++i;
      continue;
    }
    if (is_digit(c)) {
      const size_t start = i;
      bool has_point = false;
      while (i < n && (is_digit((unsigned char)src[i]) || src[i] == '.')) {
        if (src[i] == '.') has_point = true;
        ++i;
      }
      LuaToken t;
      t.type = TK_NUMBER;
      t.line = line;
      if (!has_point) {
        int64_t v = 0;
        auto res = std::from_chars(src.data() + start, src.data() + i, v);
        // 9223372036854775807 still fits; one more fails here and is read as a real.
        if (res.ec == std::errc()) {
          t.is_int = true;
          t.ival = v;
        } else {
          // Beyond 64 bits: the value as a real (infinity when even that overflows).
          double d = 0;
          auto r2 = std::from_chars(src.data() + start, src.data() + i, d);
          t.rval = r2.ec == std::errc() ? d : HUGE_VAL;
        }
      } else {
        // The longest prefix that forms a decimal number: digits, a point, digits.
        size_t end = start;
        while (end < i && is_digit((unsigned char)src[end])) ++end;
        size_t int_end = end;
        if (end < i && src[end] == '.') {
          ++end;
          while (end < i && is_digit((unsigned char)src[end])) ++end;
        }
        double d = 0;
        std::string_view digits = src.substr(start, end - start);
        // With no digits after the point, only the digits before it are converted: 3. is read from
        // 3, but still stored in rval.
        if (end == int_end + 1) digits = src.substr(start, int_end - start);
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), d);
        t.rval = r.ec == std::errc() ? d : HUGE_VAL;
      }
      out.push_back(std::move(t));
      continue;
    }
    if (c == '"' || c == '\'') {
      const char quote = char(c);
      ++i;
      std::string text;
      bool closed = false;
      while (i < n) {
        char ch = src[i];
        if (ch == quote) { ++i; closed = true; break; }
        if (ch == '\n') ++line;
        if (ch == '\\') {
          ++i;
          // A backslash as the last byte leaves closed false and ends in the error below.
          if (i >= n) break;
          char e = src[i];
          if (e == '\n') ++line;
          switch (e) {
            case 'n': text += '\n'; break;
            case 't': text += '\t'; break;
            case 'r': text += '\r'; break;
            // Any other escaped character stands for itself, which is how a backslash puts a quote
            // or another backslash into the text.
            default: text += e; break;
          }
          ++i;
          continue;
        }
        text += ch;
        ++i;
      }
      if (!closed) return fail(QStringLiteral("unfinished string"));
      LuaToken t;
      t.type = TK_STRING;
      // The counter has passed the string's own newlines by now, so this is the line of the
      // closing quote.
      t.line = line;
      t.text = std::move(text);
      out.push_back(std::move(t));
      continue;
    }
    if (is_name_start(c)) {
      const size_t start = i;
      while (i < n && is_name_char((unsigned char)src[i])) ++i;
      std::string_view name = src.substr(start, i - start);
      LuaToken t;
      t.type = keyword_kind(name);
      t.line = line;
      // Keywords carry no text; kind_text gives it from the kind.
      if (t.type == TK_NAME) t.text.assign(name);
      out.push_back(std::move(t));
      continue;
    }
    const char next = i + 1 < n ? src[i + 1] : '\0';
    // TK_EOF means no match here. Pairs are tried first, or <= would come out as < and =.
    LuaTokenKind two = TK_EOF;
    if (c == '.' && next == '.') two = TK_DOTDOT;
    else if (c == '=' && next == '=') two = TK_EQ;
    else if (c == '~' && next == '=') two = TK_NE;
    else if (c == '<' && next == '=') two = TK_LE;
    else if (c == '>' && next == '=') two = TK_GE;
    if (two != TK_EOF) {
      i += 2;
      simple(two);
      continue;
    }
    LuaTokenKind one = TK_EOF;
    switch (c) {
      case '+': one = TK_PLUS; break;
      case '-': one = TK_MINUS; break;
      case '*': one = TK_STAR; break;
      case '/': one = TK_SLASH; break;
      case '%': one = TK_PERCENT; break;
      case '^': one = TK_CARET; break;
      case '=': one = TK_ASSIGN; break;
      case '<': one = TK_LT; break;
      case '>': one = TK_GT; break;
      case '(': one = TK_LPAREN; break;
      case ')': one = TK_RPAREN; break;
      case '{': one = TK_LBRACE; break;
      case '}': one = TK_RBRACE; break;
      case '[': one = TK_LBRACKET; break;
      case ']': one = TK_RBRACKET; break;
      case ',': one = TK_COMMA; break;
      case '.': one = TK_DOT; break;
      case ':': one = TK_COLON; break;
      case ';': one = TK_SEMI; break;
      case '#': one = TK_HASH; break;
      default: break;
    }
    if (one != TK_EOF) {
      ++i;
      simple(one);
      continue;
    }
    const size_t len = utf8_len(src, i);
    return fail(QStringLiteral("unexpected character '%1'")
                    .arg(QString::fromUtf8(src.data() + i, qsizetype(len))));
  }
  // ZolLuaParser ignores a list that does not end in TK_EOF, so even an empty source gets one.
  simple(TK_EOF);
  return result;
}
