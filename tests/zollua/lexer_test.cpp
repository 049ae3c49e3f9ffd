/*
 * Feeds short texts to the lexer and checks token kinds, number and string values, line numbers
 * and errors. The dialect departs from standard Lua in several places, and the case tables pin
 * those departures down, so an expectation that looks odd for Lua is deliberate here. A failed run
 * yields no tokens, only a message and a line.
 */
#include "zollua/zollua_lexer.h"

#include <gtest/gtest.h>

namespace {

std::vector<LuaTokenKind> kinds(const LuaLexResult& r) {
  std::vector<LuaTokenKind> out;
  for (const LuaToken& t : r.tokens) out.push_back(t.type);
  return out;
}

LuaLexResult lex(const char* src) { return ZolLuaLexer().tokenize(QString::fromUtf8(src)); }

// Digits and dots run together into one number, so 1..2 needs spaces to become a concatenation.
// Exponents and hex are not read: 1e5 is 1 followed by a name. A long comment opener hides only
// its own line, which leaves y as a name, and keywords must be lower case.
TEST(ZolLuaLexer, TokenKindsOfSmallTexts) {
  struct Case {
    const char* src;
    std::vector<LuaTokenKind> kinds;
  } cases[] = {
    {"x=1--c", {TK_NAME, TK_ASSIGN, TK_NUMBER, TK_EOF}},
    {"1..2", {TK_NUMBER, TK_EOF}},
    {"1 .. 2", {TK_NUMBER, TK_DOTDOT, TK_NUMBER, TK_EOF}},
    {"a~=b", {TK_NAME, TK_NE, TK_NAME, TK_EOF}},
    {"...", {TK_DOTDOT, TK_DOT, TK_EOF}},
    {".5", {TK_DOT, TK_NUMBER, TK_EOF}},
    {"1e5", {TK_NUMBER, TK_NAME, TK_EOF}},
    {"0x10", {TK_NUMBER, TK_NAME, TK_EOF}},
    {"--[[ x\ny", {TK_NAME, TK_EOF}},
    {"end End NIL repeat", {TK_END, TK_NAME, TK_NAME, TK_NAME, TK_EOF}},
    {"<= >= == < > = # ; : ^ %", {TK_LE, TK_GE, TK_EQ, TK_LT, TK_GT, TK_ASSIGN, TK_HASH, TK_SEMI,
                                  TK_COLON, TK_CARET, TK_PERCENT, TK_EOF}},
    {"", {TK_EOF}},
  };
  for (const Case& c : cases) {
    LuaLexResult r = lex(c.src);
    ASSERT_TRUE(r.ok()) << c.src << ": " << r.error.toStdString();
    EXPECT_EQ(kinds(r), c.kinds) << c.src;
  }
}

// A dot makes the number real even when its value is whole. With several dots the value stops
// before the one that no longer fits: 1.2.3 reads as 1.2.
TEST(ZolLuaLexer, NumberValues) {
  struct Case {
    const char* src;
    bool is_int;
    double value;
  } cases[] = {
    {"10", true, 10}, {"10.0", false, 10}, {"10.", false, 10}, {"1..2", false, 1},
    {"1.2.3", false, 1.2}, {"3.25", false, 3.25},
    // beyond 64 bits: read as a real
    {"123456789012345678901234567890", false, 1.2345678901234568e29},
  };
  for (const Case& c : cases) {
    LuaLexResult r = lex(c.src);
    ASSERT_TRUE(r.ok());
    const LuaToken& t = r.tokens[0];
    EXPECT_EQ(t.is_int, c.is_int) << c.src;
    if (c.is_int) EXPECT_EQ(t.ival, int64_t(c.value)) << c.src;
    else EXPECT_DOUBLE_EQ(t.rval, c.value) << c.src;
  }
  // The largest 64-bit integer stays an integer; one more turns real instead of wrapping.
  EXPECT_EQ(lex("9223372036854775807").tokens[0].ival, INT64_MAX);
  EXPECT_FALSE(lex("9223372036854775808").tokens[0].is_int);
}

TEST(ZolLuaLexer, StringLiteralsAndLines) {
  // An unknown escape such as \q drops the backslash and keeps the letter.
  LuaLexResult r = lex("s = 'a\\qb\"c' t = \"x\\n\\\\\"");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.tokens[2].text, "aqb\"c");
  EXPECT_EQ(r.tokens[5].text, "x\n\\");

  r = lex("a\nb = 'one\ntwo\nthree' c");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.tokens[0].line, 1);
  EXPECT_EQ(r.tokens[3].type, TK_STRING);
  EXPECT_EQ(r.tokens[3].line, 4);  // the line of the closing quote
  EXPECT_EQ(r.tokens[4].line, 4);
  EXPECT_EQ(r.tokens.back().line, 4);

  EXPECT_EQ(lex("-- c\n\n  ").tokens.back().line, 3);
}

TEST(ZolLuaLexer, Errors) {
  struct Case {
    const char* src;
    const char* error;
    int line;
  } cases[] = {
    {"a~b", "unexpected character '~'", 1},
    {"x = 1\ny = \"open\nz\nw\nv", "unfinished string", 5},
    {"x = 1\ny = \"open\nz\nw\nv\n", "unfinished string", 6},
    {"s = 'ends in backslash\\", "unfinished string", 1},
    {"x = 1\ncaf\xC3\xA9 = 2", "unexpected character '\xC3\xA9'", 2},
    {"a\fb", "unexpected character '\f'", 1},
    {"x = $", "unexpected character '$'", 1},
  };
  for (const Case& c : cases) {
    LuaLexResult r = lex(c.src);
    EXPECT_FALSE(r.ok()) << c.src;
    EXPECT_TRUE(r.tokens.empty());
    EXPECT_EQ(r.error.toStdString(), c.error) << c.src;
    EXPECT_EQ(r.line, c.line) << c.src;
  }
}

}  // namespace
