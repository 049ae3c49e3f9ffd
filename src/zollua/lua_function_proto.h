#pragma once

#include "zollua/lua_instruction.h"
#include "zollua/zol_value.h"

#include <memory>
#include <string>
#include <vector>

struct LuaUpvalDesc {
  bool from_local = true;  // "local": slot idx of the enclosing function; else its upvalue idx
  int idx = 0;
};

// A compiled function body (the program counts as one).
struct LuaFunctionProto {
  std::vector<LuaInstruction> code;
  int params = 0;
  std::string name;
  std::string error;  // why the body did not compile; then code and lists are empty
  std::vector<LuaUpvalDesc> upvals;
  std::vector<int> boxed_params;
  std::vector<ZolValue> constants;
  std::vector<std::shared_ptr<LuaFunctionProto>> protos;
  int slot_count = 0;  // slots the function numbers, parameters included
};
