#pragma once

#include "zollua/lua_expr_code.h"
#include "zollua/lua_instruction.h"
#include "zollua/zol_value.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct LuaUpvalDesc {
  bool from_local = true;  // "local": slot idx of the enclosing function; else its upvalue idx
  int idx = 0;
};

// The machine's own form of an instruction: either one instruction or a run of
// several fused into one dispatch (count says how many it stands for).
struct LuaXInstr {
  uint8_t op = 0;
  uint8_t count = 1;
  uint8_t sub = 0;
  int32_t a = 0, b = 0, c = 0, d = 0, e = 0;
  int32_t line = 0;
  // The entry a table access found its key at last time (a guess the table checks).
  // It also pads to 32 bytes: instruction indexes then scale by a shift.
  int32_t hint = -1;
};
static_assert(sizeof(LuaXInstr) == 32);

// One argument of a fused call (X_CALLN), read where the caller holds it.
struct LuaCallArg {
  enum Kind : uint8_t {
    Local,       // slot a
    Constant,    // constant a
    LocalOpK,    // slot a op constant b (an arithmetic operator)
    FieldLL,     // slot a indexed by slot b
    FieldLK,     // slot a indexed by constant b
  };
  Kind kind = Local;
  uint8_t op = 0;  // a LuaBinOp
  int32_t a = 0, b = 0;
  int32_t hint = -1;  // where a field read found its key last time
};

// A compiled function body (the program counts as one).
struct LuaFunctionProto {
  // Filled on first use by the fuse pass (ZolLuaFuser): the code with and without fused runs,
  // and the deepest the value stack gets inside one call. First, so a call reads one cache line.
  std::vector<LuaXInstr> xfused, xplain;
  // The plain code's offset from the fused code in bytes: the two arrays are
  // separate allocations, so their distance need not be a whole instruction.
  ptrdiff_t to_plain = 0;
  int max_stack = -1;
  int frame_slots = 0;  // slots a call makes room for (at least the parameters)
  int params = 0;
  // Prepared, compiled, at least one parameter and none captured: a one-argument call
  // may write its argument straight into the new frame.
  bool direct_call = false;
  // Prepared, compiled and no parameter captured: the arguments may be copied into the new frame.
  bool plain_frame = false;
  std::vector<ZolValue> constants;
  std::vector<LuaExprOp> xexpr;  // the steps of the X_EXPR runs of xfused
  std::vector<LuaCallArg> xargs;  // the arguments of the X_CALLN runs of xfused

  std::vector<LuaInstruction> code;
  std::string name;
  std::string error;  // why the body did not compile; then code and lists are empty
  std::vector<LuaUpvalDesc> upvals;
  std::vector<int> boxed_params;
  std::vector<std::shared_ptr<LuaFunctionProto>> protos;
  int slot_count = 0;  // slots the function numbers, parameters included
};
