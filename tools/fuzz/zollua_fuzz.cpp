// libFuzzer target over the script stages: lexer, parser and compiler, then a
// bounded run of what compiled (a few frames with small step budgets, and an
// event). Build and run: see tools/fuzz/CMakeLists.txt.
#include "zollua/zollua_compiler.h"
#include "zollua/zollua_lexer.h"
#include "zollua/zollua_parser.h"
#include "zollua/zollua_runtime.h"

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
  if (!code.ok()) return 0;

  ZolLuaRuntime runtime;
  RunScriptResult r = runtime.run_script(QStringLiteral("fuzz"),
                                         QString::fromUtf8(src.data(), qsizetype(src.size())));
  if (!r.ok) return 0;
  r.entry->vm->steps_per_tick = 4000;
  r.entry->vm->max_total_steps = 40000;
  for (int i = 0; i < 4; ++i) runtime.process_frame(0.5);
  runtime.emit_event(QString(), QStringLiteral("OnClick"), {ZolValue::text("x"), ZolValue::integer(1)});
  for (int i = 0; i < 3; ++i) runtime.process_frame(0.5);
  return 0;
}
