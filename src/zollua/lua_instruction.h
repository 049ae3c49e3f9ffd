#pragma once

#include <cstdint>

// Opcodes of the stack machine, numbered in this order.
enum LuaOpcode : uint8_t {
  OP_PUSHK, OP_GETG, OP_SETG, OP_GETL, OP_SETL, OP_GETF, OP_SETF, OP_NEWTBL, OP_TBLSET, OP_DUP,
  OP_CALL, OP_SELF, OP_RET, OP_POP, OP_JMP, OP_JF, OP_JT, OP_FORCHECK, OP_ITER_NEXT, OP_BINOP,
  OP_UNOP, OP_LEN, OP_WAIT, OP_STOP, OP_DECL, OP_CLOSURE, OP_GETU, OP_SETU,
  OP_COUNT
};

const char* lua_opcode_name(int op);

// One instruction. Operand a by opcode: PUSHK, GETG, SETG, SELF: index into the
// prototype's constants; BINOP: a LuaBinOp; UNOP: a LuaUnOp; CLOSURE: index into
// the prototype's inner prototypes; DECL: the capture flag (b: the slot); jumps:
// the absolute target; GETL/SETL/ITER_NEXT: slot; GETU/SETU: upvalue index; CALL:
// argument count; NEWTBL: the constructor's keyed fields. Operand b is -1 except
// for DECL (the machine keeps a cache in it for global reads).
struct LuaInstruction {
  LuaOpcode op = OP_PUSHK;
  int32_t a = 0;
  int32_t b = -1;
  int32_t line = 0;
};
