/*
 * Takes a script's text through lexer, parser and compiler, each fed by the one before, and stops
 * at the first error without running the script.
 */
#include "studio/script_check.h"

#include "zollua/zollua_compiler.h"
#include "zollua/zollua_lexer.h"
#include "zollua/zollua_parser.h"

ScriptCheck check_script(const QString& source) {
  ScriptCheck out;
  const LuaLexResult lex = ZolLuaLexer().tokenize(source);
  if (!lex.ok()) return {false, lex.line, lex.error};
  const LuaParseResult tree = ZolLuaParser().parse(lex.tokens);
  if (!tree.ok()) return {false, tree.line, tree.error};
  const LuaCompileResult program = ZolLuaCompiler().compile(tree.program);
  if (!program.ok()) return {false, 0, program.error};
  return out;
}
