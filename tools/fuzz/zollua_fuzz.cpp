// libFuzzer target over the script translation stages (lexer, parser, compiler).
// Build and run: see tools/fuzz/CMakeLists.txt.
#include "zollua/zollua_compiler.h"
#include "zollua/zollua_lexer.h"
#include "zollua/zollua_parser.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view src(reinterpret_cast<const char*>(data), size);
  LuaLexResult lex = ZolLuaLexer().tokenize_utf8(src);
  if (!lex.ok()) return 0;
  LuaParseResult tree = ZolLuaParser().parse(lex.tokens);
  if (!tree.ok()) return 0;
  LuaCompileResult code = ZolLuaCompiler().compile(tree.program);
  (void)code;
  return 0;
}
