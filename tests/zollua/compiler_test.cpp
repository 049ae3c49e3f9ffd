/*
 * Compiles short scripts and checks the resulting prototypes: opcodes, constants, line numbers,
 * local slots and captured variables. Source passes through the real lexer and parser first, so a
 * change in either can fail these tests too. Many checks address instructions by fixed index,
 * which ties them to the exact sequence emitted for each statement. Nested functions are separate
 * prototypes, reached through protos and carrying their own code, constants and error.
 */
#include "zollua/zollua_compiler.h"
#include "zollua/zollua_lexer.h"
#include "zollua/zollua_parser.h"
#include "zollua/zol_string.h"

#include <gtest/gtest.h>

namespace {

// Lexing and parsing are expected to succeed, and a failure there is reported with the source
// text. A compile error is left in the result, since some tests want one.
LuaCompileResult compile(const std::string& src) {
  LuaLexResult lex = ZolLuaLexer().tokenize(QString::fromStdString(src));
  EXPECT_TRUE(lex.ok()) << src;
  LuaParseResult tree = ZolLuaParser().parse(lex.tokens);
  EXPECT_TRUE(tree.ok()) << src << ": " << tree.error.toStdString();
  return ZolLuaCompiler().compile(tree.program);
}

// Lists one prototype's own instructions; those of nested functions are not included.
std::vector<std::string> ops(const LuaFunctionProto& p) {
  std::vector<std::string> out;
  for (const LuaInstruction& in : p.code) out.push_back(lua_opcode_name(in.op));
  return out;
}

TEST(ZolLuaCompiler, EmptyProgramIsPushNilReturn) {
  LuaCompileResult r = compile("");
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(ops(*r.program), (std::vector<std::string>{"OP_PUSHK", "OP_RET"}));
  EXPECT_TRUE(r.program->constants[size_t(r.program->code[0].a)].is_nil());
  EXPECT_EQ(r.program->code[0].line, 0);
  EXPECT_EQ(r.program->code[1].line, 0);
}

TEST(ZolLuaCompiler, WaitStatementEvaluatesOnlyItsFirstArgument) {
  LuaCompileResult r = compile("wait(1, f())");
  ASSERT_TRUE(r.ok());
  // No instruction for f() appears, so the second argument is dropped and never called. The last
  // two opcodes are the implicit nil return.
  EXPECT_EQ(ops(*r.program), (std::vector<std::string>{"OP_PUSHK", "OP_WAIT", "OP_PUSHK", "OP_RET"}));
  // A local of the same name does not shadow the wait statement. The declaration takes
  // instructions 0 to 2; then comes a real constant standing in for the absent argument.
  r = compile("local wait = 5\nwait()");
  ASSERT_TRUE(r.ok());
  const auto& code = r.program->code;
  EXPECT_EQ(code[3].op, OP_PUSHK);
  EXPECT_EQ(r.program->constants[size_t(code[3].a)].kind(), ZolKind::Real);
  EXPECT_EQ(code[4].op, OP_WAIT);
  EXPECT_EQ(code[4].line, 2);
}

TEST(ZolLuaCompiler, BreakOutsideLoop) {
  EXPECT_EQ(compile("if c then break end").error, "break outside of loop");
  EXPECT_EQ(compile("if a then elseif b then else if c then break end end").error,
            "break outside of loop");
  EXPECT_TRUE(compile("while true do if c then break end end").ok());
  // Inside a function only that prototype fails.
  LuaCompileResult r = compile("while true do f = function() break end end");
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.program->protos.size(), 1u);
  EXPECT_EQ(r.program->protos[0]->error, "break outside of loop");
  // A failed function keeps its error and no code, while the program around it still compiles. The
  // enclosing loop does not count for a break inside the function.
  EXPECT_TRUE(r.program->protos[0]->code.empty());
}

TEST(ZolLuaCompiler, LocalsSlotsAndCaptures) {
  LuaCompileResult r = compile(
      "local a = 1\n"
      "local b = 2\n"
      "local function f(p, q)\n"
      "  return function() return a + p end\n"
      "end\n");
  ASSERT_TRUE(r.program);
  const LuaFunctionProto& main = *r.program;
  // DECL of a (slot 0) is captured, b (slot 1) not, f (slot 2) not.
  std::vector<std::pair<int, int>> decls;
  // For a declaration, b is the slot and a tells whether an inner function captures the variable.
  for (const LuaInstruction& in : main.code)
    if (in.op == OP_DECL) decls.emplace_back(in.b, in.a);
  EXPECT_EQ(decls, (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {2, 0}}));
  const LuaFunctionProto& f = *main.protos[0];
  EXPECT_EQ(f.params, 2);
  EXPECT_EQ(f.name, "f");
  // Only p, parameter 0, is used by the inner function and needs a box; q does not.
  EXPECT_EQ(f.boxed_params, std::vector<int>{0});
  ASSERT_EQ(f.upvals.size(), 1u);  // a, passed through for the inner function
  EXPECT_TRUE(f.upvals[0].from_local);
  EXPECT_EQ(f.upvals[0].idx, 0);
  const LuaFunctionProto& inner = *f.protos[0];
  EXPECT_EQ(inner.name, "<anonymous>");
  // The order follows first use in a + p, so a comes before p.
  ASSERT_EQ(inner.upvals.size(), 2u);
  EXPECT_FALSE(inner.upvals[0].from_local);  // a: f's upvalue 0
  EXPECT_EQ(inner.upvals[0].idx, 0);
  EXPECT_TRUE(inner.upvals[1].from_local);   // p: f's slot 0
  EXPECT_EQ(inner.upvals[1].idx, 0);
}

TEST(ZolLuaCompiler, NameResolution) {
  LuaCompileResult r = compile("local x = x\ny = x\nfunction g() return x end");
  ASSERT_TRUE(r.ok());
  const auto& code = r.program->code;
  // local x = x reads the new local (slot 0), not a global.
  EXPECT_EQ(code[0].op, OP_DECL);
  EXPECT_EQ(code[1].op, OP_GETL);
  EXPECT_EQ(code[3].op, OP_GETL);
  // y was never declared local, so it is stored as a global, while inside g the outer x is reached
  // as an upvalue.
  EXPECT_EQ(code[4].op, OP_SETG);
  EXPECT_EQ(r.program->protos[0]->code[0].op, OP_GETU);
}

TEST(ZolLuaCompiler, TableConstructorKeys) {
  LuaCompileResult r = compile("t = {a = 1, 'first', [5] = 'five', 'second'}");
  ASSERT_TRUE(r.ok());
  std::vector<std::string> keys;
  const auto& code = r.program->code;
  // Instruction 0 creates the table, then each entry takes three: key, value, store. The walk ends
  // at the first group that does not begin with a constant.
  for (size_t i = 1; i + 2 < code.size(); i += 3) {
    if (code[i].op != OP_PUSHK) break;
    const ZolValue& k = r.program->constants[size_t(code[i].a)];
    keys.push_back(k.is_text() ? std::string(k.text_view())
                               : (k.kind() == ZolKind::Int ? "i" : "r") + std::to_string(k.as_int()));
  }
  // Positional entries count on their own: the explicit 5 between them leaves 'second' at index 2.
  // The i prefix shows that these keys are integers and not reals.
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "i1", "i5", "i2"}));
}

// Field reads in one function of keys made in another compare by pointer only
// when both name one string object.
TEST(ZolLuaCompiler, FunctionsShareTheirTextConstants) {
  LuaCompileResult r = compile("local t = {px = 1}\nlocal function f(e) return e.px end\n"
                               "local function g() return function() return 'px' end end\nprint(f(t))");
  ASSERT_TRUE(r.ok());
  const ZolHeapObject* main_px = nullptr;
  for (const ZolValue& k : r.program->constants)
    if (k.is_text() && k.text_view() == "px") main_px = k.heap_ptr();
  ASSERT_NE(main_px, nullptr);
  int seen = 0;
  // The text sits at different depths, one of them inside a function within g, so the whole tree
  // of prototypes is walked. The pointers are borrowed from r.
  std::vector<const LuaFunctionProto*> todo;
  for (const auto& c : r.program->protos) todo.push_back(c.get());
  while (!todo.empty()) {
    const LuaFunctionProto* p = todo.back();
    todo.pop_back();
    for (const auto& c : p->protos) todo.push_back(c.get());
    for (const ZolValue& k : p->constants)
      if (k.is_text() && k.text_view() == "px") {
        EXPECT_EQ(k.heap_ptr(), main_px) << p->name;
        ++seen;
      }
  }
  // The count guards against a walk that finds no such text and so compares nothing.
  EXPECT_EQ(seen, 2);  // f's field name and the innermost function's text
}

TEST(ZolLuaCompiler, InstructionLines) {
  LuaCompileResult r = compile("x = 1\n\ny = f(\n2)\n");
  ASSERT_TRUE(r.ok());
  const auto& code = r.program->code;
  EXPECT_EQ(code[0].line, 1);
  EXPECT_EQ(code[2].line, 3);  // callee
  EXPECT_EQ(code[3].line, 4);  // argument
  EXPECT_EQ(code[4].line, 3);  // OP_CALL: the called node's line
}

}  // namespace
