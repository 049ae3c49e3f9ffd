/*
 * Checks the parser by feeding it source text through the real lexer and comparing the tree, or
 * the error text and line. Expression trees are flattened to bracketed strings, so one line of
 * expected text pins down both shape and precedence. Statement tests read the program nodes
 * directly instead. The last test feeds very deep input, which has to end in an ordinary parse
 * error.
 */
#include "zollua/zollua_lexer.h"
#include "zollua/zollua_parser.h"

#include <gtest/gtest.h>

namespace {

LuaParseResult parse(const std::string& src) {
  LuaLexResult lex = ZolLuaLexer().tokenize(QString::fromStdString(src));
  // A lexer failure is recorded but parsing goes on, so the sources used here must all lex.
  EXPECT_TRUE(lex.ok()) << src;
  return ZolLuaParser().parse(lex.tokens);
}

// A compact printed form of an expression tree, to check shape and precedence.
std::string show(const LuaAstNode& n) {
  // Each operator gets its own brackets, so grouping is visible without knowing the precedence
  // table. Call arguments are dropped: a.b[c](d):m() prints as a.b[c]():m(). Real numbers go
  // through std::to_string and show six decimals, so 2.5 would print as 2.500000. Kinds without a
  // case print just their kind name.
  switch (n.k) {
    case LuaNodeKind::Num: return n.is_int ? std::to_string(n.ival) : std::to_string(n.rval);
    case LuaNodeKind::Str: return "'" + n.name + "'";
    case LuaNodeKind::Var: return n.name;
    case LuaNodeKind::Bin: return "(" + show(*n.a) + " " + lua_binop_text(n.binop) + " " + show(*n.b) + ")";
    case LuaNodeKind::Un: return std::string("(") + lua_unop_text(n.unop) + " " + show(*n.a) + ")";
    case LuaNodeKind::Get: return show(*n.a) + (n.key_is_text ? "." + n.name : "[" + show(*n.b) + "]");
    case LuaNodeKind::Call: return show(*n.a) + "()";
    case LuaNodeKind::CallMethod: return show(*n.a) + ":" + n.name + "()";
    default: return lua_node_kind_name(n.k);
  }
}

std::string value_of(const std::string& src) {
  LuaParseResult r = parse(src);
  // The error text is returned in place of a tree, so a parse failure shows up in the comparison
  // as a readable mismatch.
  if (!r.ok()) return "error: " + r.error.toStdString();
  // The right side of the first statement is what gets printed, so the source has to begin with an
  // assignment.
  return show(*r.program.at(0)->a);
}

// Several of these differ from standard Lua. Powers group to the left, so 2 ^ 3 ^ 2 is 64 and not
// 512. Unary minus binds tighter than the power, so -2 ^ 2 is 4 and not -4, and not covers a whole
// comparison. The word end is accepted as a name after a dot or colon.
TEST(ZolLuaParser, PrecedenceAndAssociativity) {
  struct Case {
    const char* src;
    const char* tree;
  } cases[] = {
    {"x = not 1 == 2", "(not (1 == 2))"},
    {"x = 2 ^ 3 ^ 2", "((2 ^ 3) ^ 2)"},
    {"x = 1 + 2 .. 3", "((1 + 2) .. 3)"},
    {"x = 'a' .. 1 + 2", "(('a' .. 1) + 2)"},
    {"x = -2 ^ 2", "((- 2) ^ 2)"},
    {"x = a < b < c", "((a < b) < c)"},
    {"x = a or b and c", "(a or (b and c))"},
    {"x = not not a", "(not (not a))"},
    {"x = - - a", "(- (- a))"},
    {"x = -#t", "(- (# t))"},
    {"x = 2 + 3 * 4", "(2 + (3 * 4))"},
    {"y = mockobj.end", "mockobj.end"},
    {"x = players.local.alive", "players.local.alive"},
    {"x = o:end()", "o:end()"},
    {"x = a.b[c](d):m()", "a.b[c]():m()"},
  };
  for (const Case& c : cases) EXPECT_EQ(value_of(c.src), c.tree) << c.src;
}

TEST(ZolLuaParser, StatementForms) {
  LuaParseResult r = parse(
      "local x = 1; local function f(a, b) return a end function g() end\n"
      "if a then elseif b then else end while c do break end\n"
      "for i = 1, 10, 2 do end for k, v in pairs(t) do end\n"
      "x = 1 o.f = 2 o[1] = 3 f() o:m() f().x = 1 return");
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  std::vector<std::string> kinds;
  for (const auto& s : r.program) kinds.push_back(lua_node_kind_name(s->k));
  EXPECT_EQ(kinds, (std::vector<std::string>{"local", "localfunc", "function", "if", "while",
                                              "for", "forin", "assign", "assign_field",
                                              "assign_index", "call_stmt", "call_stmt",
                                              "assign_field", "return"}));
  // A function's parameters and a for-in loop's variables share one list on the node.
  EXPECT_EQ(r.program[1]->params, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(r.program[6]->params, (std::vector<std::string>{"k", "v"}));
  // A bare return has no value node, so code reading it has to test for null.
  EXPECT_EQ(r.program.back()->a, nullptr);
}

TEST(ZolLuaParser, TableFields) {
  LuaParseResult r = parse("t = {[5] = 'five', a = 1, 'first'} u = {1, 2,}");
  ASSERT_TRUE(r.ok());
  const auto& f = r.program[0]->a->fields;
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].key_kind, LuaTableField::Key::Bracket);
  EXPECT_EQ(f[1].key_kind, LuaTableField::Key::Named);
  EXPECT_EQ(f[1].name, "a");
  EXPECT_EQ(f[2].key_kind, LuaTableField::Key::Positional);
  // The comma after the last item adds no third field.
  EXPECT_EQ(r.program[1]->a->fields.size(), 2u);
}

TEST(ZolLuaParser, NodeLines) {
  LuaParseResult r = parse("x =\n a\n +\n b\n y = o\n :m(\n )");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.program[0]->line, 1);
  EXPECT_EQ(r.program[0]->a->line, 3);  // the operator's line
  EXPECT_EQ(r.program[1]->a->line, 6);  // the method name's line
}

TEST(ZolLuaParser, Errors) {
  struct Case {
    const char* src;
    const char* error;
    int line;
  } cases[] = {
    {"x = (", "unexpected token '<null>'", 1},
    {"t = {a = 1", "expected '}' but found '<null>'", 1},
    {"arr = t[1", "expected ']' but found '<null>'", 1},
    {"if x then\ny = 1\n", "expected 'end' but found '<null>'", 3},
    {"for i = 1\ndo end", "expected ',' but found 'do'", 2},
    {"function f()\nx + 1\nend", "unexpected expression", 3},
    {"x + 1\nend", "unexpected expression", 2},
    {"local a, b", "unexpected token ','", 1},
    {"a, b = 1, 2", "unexpected expression", 1},
    {"function t.m() end", "expected '(' but found '.'", 1},
    {"function f(...) end", "expected parameter name but found '..'", 1},
    {";", "unexpected token ';'", 1},
    {"x = 1;;", "unexpected token ';'", 1},
    {"t = {1; 2}", "expected '}' but found ';'", 1},
    {"t = {end = 1}", "unexpected token 'end'", 1},
    {"f() = 1", "invalid assignment target", 1},
    {"f() = 1;\nx = 2", "invalid assignment target", 2},
    {"return\nx = 1", "unexpected token '='", 2},
    {"do x = 1 end", "unexpected token 'do'", 1},
    {"repeat x = 1 until x", "unexpected expression", 1},
    {"x = 5.0 5.0", "unexpected expression", 1},
    {"x = 1 2.5", "unexpected expression", 1},
    {"y = 'a' + end", "unexpected token 'end'", 1},
    {"x = o.", "expected field name but found '<null>'", 1},
    {"o:5()", "expected method name but found '5'", 1},
    {"end", "unexpected token 'end'", 1},
    {"x = 1 + 2.5 +", "unexpected token '<null>'", 1},
    {"x = f(1,)", "unexpected token ')'", 1},
  };
  for (const Case& c : cases) {
    LuaParseResult r = parse(c.src);
    EXPECT_FALSE(r.ok()) << c.src;
    EXPECT_EQ(r.error.toStdString(), c.error) << c.src;
    EXPECT_EQ(r.line, c.line) << c.src;
  }
}

// Brackets, unary operators, tables and index expressions each nest in their own way, so each gets
// its own input. None of them needs to be complete, since the depth limit is reached before the
// end of the text.
TEST(ZolLuaParser, DeepNestingIsRefusedNotACrash) {
  for (const std::string& src : {std::string(100000, '(') + "1", [] {
         std::string s = "x = ";
         for (int i = 0; i < 100000; ++i) s += "- ";
         return s + "1";
       }(),
                                 std::string(20000, '{'), [] {
         std::string s = "x = ";
         for (int i = 0; i < 50000; ++i) s += "t[";
         return s;
       }()}) {
    LuaParseResult r = parse(src);
    EXPECT_FALSE(r.ok());
    // Just the first ten characters are printed, as the sources run to many thousands.
    EXPECT_EQ(r.error, "nesting too deep") << src.substr(0, 10);
  }
  std::string chain = "x = a";
  // No brackets here, but + groups to the left, so each further term puts the tree one level
  // deeper.
  for (int i = 0; i < 5000; ++i) chain += " + a";
  EXPECT_EQ(parse(chain).error, "nesting too deep");
  std::string blocks;
  for (int i = 0; i < 5000; ++i) blocks += "if x then ";
  EXPECT_EQ(parse(blocks).error, "nesting too deep");
  // Moderate depth still works.
  EXPECT_TRUE(parse("x = " + std::string(50, '(') + "1" + std::string(50, ')')).ok());
}

}  // namespace
