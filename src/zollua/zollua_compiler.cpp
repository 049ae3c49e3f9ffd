/*
 * Turns a parsed program into code for a stack machine, one LuaFunctionProto per script function.
 * compile() puts the main function on _fns and function() adds an entry for each nested body, so
 * _fns.back() is the function being written. statement() and expr() walk the tree: an expression
 * leaves one value on the stack, and a statement takes off what it pushed. Names go through
 * resolve(), which picks a slot, an upvalue or a global. Forward jumps are emitted with target 0
 * and patched once the target is known. Errors travel as Failure to the nearest function(), or to
 * compile().
 */
#include "zollua/zollua_compiler.h"

#include <algorithm>
#include <cstring>

// The table is indexed by opcode value, so its order must follow LuaOpcode. A name left out at the
// end would give a null pointer, not "?", since only out-of-range values get the fallback.
const char* lua_opcode_name(int op) {
  static const char* const names[OP_COUNT] = {
    "OP_PUSHK", "OP_GETG", "OP_SETG", "OP_GETL", "OP_SETL", "OP_GETF", "OP_SETF", "OP_NEWTBL",
    "OP_TBLSET", "OP_DUP", "OP_CALL", "OP_SELF", "OP_RET", "OP_POP", "OP_JMP", "OP_JF", "OP_JT",
    "OP_FORCHECK", "OP_ITER_NEXT", "OP_BINOP", "OP_UNOP", "OP_LEN", "OP_WAIT", "OP_STOP",
    "OP_DECL", "OP_CLOSURE", "OP_GETU", "OP_SETU",
  };
  return op >= 0 && op < OP_COUNT ? names[op] : "?";
}

// Either program or error is filled in, since the proto is moved into the result only after the
// whole block compiled. A Failure inside a nested function never gets here, because function()
// catches it first.
LuaCompileResult ZolLuaCompiler::compile(const LuaBlock& program) {
  LuaCompileResult result;
  auto proto = std::make_shared<LuaFunctionProto>();
  proto->name = "<main>";
  _fns.clear();
  _fns.emplace_back();
  _fns.back().proto = proto.get();
  _fns.back().scopes.emplace_back();
  try {
    block(program);
    // A script that runs off its end returns nil through this pair; function() ends its bodies the
    // same way.
    emit(OP_PUSHK, k_nil(), 0);
    emit(OP_RET, 0, 0);
    proto->slot_count = _fns.back().next_slot;
    result.program = std::move(proto);
  } catch (const Failure& f) {
    result.error = QString::fromStdString(f.message);
  }
  _fns.clear();
  _texts.clear();
  return result;
}

// Returns the index of the new instruction, which callers keep for patch(). The index stays valid
// as the code grows, where a pointer into the vector would not.
int ZolLuaCompiler::emit(LuaOpcode op, int32_t a, int line, int32_t b) {
  std::vector<LuaInstruction>& code = _fns.back().proto->code;
  code.push_back(LuaInstruction{op, a, b, line});
  return int(code.size()) - 1;
}

void ZolLuaCompiler::patch(int pos, int32_t target) { _fns.back().proto->code[size_t(pos)].a = target; }

int ZolLuaCompiler::here() const { return int(_fns.back().proto->code.size()); }

// Constant indexes belong to one function, but the string object is shared through _texts. If two
// functions both use "x", each gets its own index, and both constants point to the same ZolString.
int ZolLuaCompiler::k_text(const std::string& s) {
  Function& f = _fns.back();
  auto it = f.text_constants.find(s);
  if (it != f.text_constants.end()) return it->second;
  auto shared = _texts.find(s);
  if (shared == _texts.end()) shared = _texts.emplace(s, ZolValue::text(s)).first;
  f.proto->constants.push_back(shared->second);
  int k = int(f.proto->constants.size()) - 1;
  f.text_constants.emplace(s, k);
  return k;
}

int ZolLuaCompiler::k_int(int64_t v) {
  Function& f = _fns.back();
  // The first half of the key separates integers (0) from reals (1), so 1 and 1.0 get different
  // constants and keep their kinds.
  auto key = std::make_pair(0, v);
  auto it = f.number_constants.find(key);
  if (it != f.number_constants.end()) return it->second;
  f.proto->constants.push_back(ZolValue::integer(v));
  int k = int(f.proto->constants.size()) - 1;
  f.number_constants.emplace(key, k);
  return k;
}

int ZolLuaCompiler::k_real(double v) {
  Function& f = _fns.back();
  int64_t bits;
  // Keyed by bit pattern, not by numeric value: 0.0 and -0.0 stay separate constants, and a NaN,
  // which never equals itself, can still be found again.
  std::memcpy(&bits, &v, sizeof bits);
  auto key = std::make_pair(1, bits);
  auto it = f.number_constants.find(key);
  if (it != f.number_constants.end()) return it->second;
  f.proto->constants.push_back(ZolValue::real(v));
  int k = int(f.proto->constants.size()) - 1;
  f.number_constants.emplace(key, k);
  return k;
}

int ZolLuaCompiler::k_nil() {
  Function& f = _fns.back();
  // A negative index means this function has no such constant yet; k_bool() uses the same mark for
  // true and false.
  if (f.nil_k < 0) {
    f.proto->constants.push_back(ZolValue());
    f.nil_k = int(f.proto->constants.size()) - 1;
  }
  return f.nil_k;
}

int ZolLuaCompiler::k_bool(bool b) {
  Function& f = _fns.back();
  int& slot = b ? f.true_k : f.false_k;
  if (slot < 0) {
    f.proto->constants.push_back(ZolValue::boolean(b));
    slot = int(f.proto->constants.size()) - 1;
  }
  return slot;
}

// Slots only count up and are not reused when a scope closes, so a slot number identifies one
// declaration within its function and next_slot ends up as the slot count. The position of OP_DECL
// is remembered so that mark_captured() can still change it later.
int ZolLuaCompiler::declare(const std::string& name, int line) {
  Function& f = _fns.back();
  const int slot = f.next_slot++;
  f.scopes.back()[name] = slot;
  f.decl_pos[slot] = emit(OP_DECL, 0, line, slot);
  return slot;
}

void ZolLuaCompiler::open_scope() { _fns.back().scopes.emplace_back(); }
void ZolLuaCompiler::close_scope() { _fns.back().scopes.pop_back(); }

// Records that an inner function needs this variable. A declared local has its earlier OP_DECL
// switched from a = 0 to a = 1. A parameter has no OP_DECL, so its slot goes into boxed_params
// instead, once however often it is captured.
void ZolLuaCompiler::mark_captured(Function& owner, int slot) {
  auto it = owner.decl_pos.find(slot);
  if (it != owner.decl_pos.end()) {
    owner.proto->code[size_t(it->second)].a = 1;
    return;
  }
  std::vector<int>& boxed = owner.proto->boxed_params;
  if (std::find(boxed.begin(), boxed.end(), slot) == boxed.end()) boxed.push_back(slot);
}

// The upvalue of function level fn_level for a name owned further out; made
// from the outside in.
int ZolLuaCompiler::upvalue_in(size_t level, const std::string& name) {
  Function& f = _fns[level];
  // One entry per name and function, so repeated uses share an upvalue index.
  auto it = f.upval_index.find(name);
  if (it != f.upval_index.end()) return it->second;
  Function& parent = _fns[level - 1];
  LuaUpvalDesc d;
  bool found_local = false;
  // Innermost scope first, so that a shadowing local wins over an outer one of the same name.
  for (auto s = parent.scopes.rbegin(); s != parent.scopes.rend(); ++s) {
    auto hit = s->find(name);
    if (hit != s->end()) {
      d.from_local = true;
      d.idx = hit->second;
      mark_captured(parent, hit->second);
      found_local = true;
      break;
    }
  }
  if (!found_local) {
    d.from_local = false;
    // The parent does not own the name either, so it must get an upvalue of its own to pass on. If
    // main owns x, f contains g and only g uses x, then f gets an upvalue from main's slot, and g
    // gets one with from_local false and f's upvalue index. The recursion ends at the owner, which
    // resolve() has already made sure exists.
    d.idx = upvalue_in(level - 1, name);
  }
  f.proto->upvals.push_back(d);
  const int idx = int(f.proto->upvals.size()) - 1;
  f.upval_index.emplace(name, idx);
  return idx;
}

ZolLuaCompiler::NameKind ZolLuaCompiler::resolve(const std::string& name, int& index) {
  Function& f = _fns.back();
  for (auto s = f.scopes.rbegin(); s != f.scopes.rend(); ++s) {
    auto hit = s->find(name);
    if (hit != s->end()) {
      index = hit->second;
      return NameKind::Local;
    }
  }
  // Starts at the function just outside the current one: with three entries it visits levels 1 and
  // 0, and with main alone it visits none. The scope order is irrelevant here, because a hit only
  // proves that an owner exists and upvalue_in() does the exact lookup.
  for (size_t level = _fns.size() - 1; level-- > 0;) {
    for (const auto& scope : _fns[level].scopes) {
      if (scope.count(name)) {
        index = upvalue_in(_fns.size() - 1, name);
        return NameKind::Upval;
      }
    }
  }
  return NameKind::Global;
}

void ZolLuaCompiler::store_name(const std::string& name, int line) {
  int index = 0;
  switch (resolve(name, index)) {
    case NameKind::Local: emit(OP_SETL, index, line); break;
    case NameKind::Upval: emit(OP_SETU, index, line); break;
    case NameKind::Global: emit(OP_SETG, k_text(name), line); break;
  }
}

void ZolLuaCompiler::block(const LuaBlock& b) {
  for (const LuaNodePtr& s : b) statement(*s);
}

// Compiles one function body in its own entry on _fns. A Failure is kept in the proto's error, so
// a bad function does not stop the rest of the program from compiling.
std::shared_ptr<LuaFunctionProto> ZolLuaCompiler::function(const LuaAstNode& fn,
                                                           const std::string& name) {
  auto proto = std::make_shared<LuaFunctionProto>();
  proto->name = name;
  proto->params = int(fn.params.size());
  _fns.emplace_back();
  Function& f = _fns.back();
  f.proto = proto.get();
  f.scopes.emplace_back();
  // Parameters take the first slots in order, so for two parameters they are 0 and 1 and the first
  // local gets 2.
  for (size_t i = 0; i < fn.params.size(); ++i) f.scopes.back()[fn.params[i]] = int(i);
  f.next_slot = int(fn.params.size());
  try {
    block(fn.body);
    emit(OP_PUSHK, k_nil(), 0);
    emit(OP_RET, 0, 0);
    // Nested functions have pushed and popped entries on _fns since f was taken, so the entry is
    // looked up again.
    proto->slot_count = _fns.back().next_slot;
  } catch (const Failure& e) {
    proto->error = e.message;
    // Drops the half-written code with the captures and nested protos that belonged to it. The
    // slot count falls back to the parameters alone.
    proto->code.clear();
    proto->upvals.clear();
    proto->boxed_params.clear();
    proto->protos.clear();
    proto->slot_count = proto->params;
  }
  _fns.pop_back();
  return proto;
}

void ZolLuaCompiler::statement(const LuaAstNode& s) {
  const int line = s.line;
  switch (s.k) {
    case LuaNodeKind::Local: {
      const int slot = declare(s.name, line);
      if (s.a) expr(*s.a);
      else emit(OP_PUSHK, k_nil(), line);
      emit(OP_SETL, slot, line);
      break;
    }
    case LuaNodeKind::LocalFunc: {
      // Declared before the body is compiled, so that the function can find its own name as an
      // upvalue and call itself. That capture then marks the OP_DECL emitted here.
      const int slot = declare(s.name, line);
      auto proto = function(s, s.name);
      LuaFunctionProto* p = _fns.back().proto;
      p->protos.push_back(std::move(proto));
      emit(OP_CLOSURE, int(p->protos.size()) - 1, line);
      // Both stores below consume a value, one for the slot and one for the global of the same
      // name, hence the copy.
      emit(OP_DUP, 0, line);
      emit(OP_SETL, slot, line);
      emit(OP_SETG, k_text(s.name), line);
      break;
    }
    case LuaNodeKind::Function: {
      auto proto = function(s, s.name);
      LuaFunctionProto* p = _fns.back().proto;
      p->protos.push_back(std::move(proto));
      emit(OP_CLOSURE, int(p->protos.size()) - 1, line);
      emit(OP_SETG, k_text(s.name), line);
      break;
    }
    case LuaNodeKind::Assign:
      expr(*s.a);
      store_name(s.name, line);
      break;
    case LuaNodeKind::AssignField:
      expr(*s.a);
      emit(OP_PUSHK, k_text(s.name), line);
      expr(*s.c);
      emit(OP_SETF, 0, line);
      break;
    case LuaNodeKind::AssignIndex:
      expr(*s.a);
      expr(*s.b);
      expr(*s.c);
      emit(OP_SETF, 0, line);
      break;
    case LuaNodeKind::CallStmt: {
      const LuaAstNode& call = *s.a;
      // A wait call standing as a statement becomes OP_WAIT, with 0.0 when it has no argument.
      // Inside an expression it takes the ordinary call path.
      if (call.k == LuaNodeKind::Call && call.a->k == LuaNodeKind::Var && call.a->name == "wait") {
        if (!call.args.empty()) expr(*call.args[0]);
        else emit(OP_PUSHK, k_real(0.0), line);
        emit(OP_WAIT, 0, line);
      } else {
        expr(call);
        emit(OP_POP, 0, line);
      }
      break;
    }
    case LuaNodeKind::Return:
      if (s.a) expr(*s.a);
      else emit(OP_PUSHK, k_nil(), line);
      emit(OP_RET, 0, line);
      break;
    case LuaNodeKind::Break: {
      Function& f = _fns.back();
      // Loops are kept per function, so a break in a nested function cannot reach a loop around
      // that function.
      if (f.loops.empty()) throw Failure{"break outside of loop"};
      f.loops.back().breaks.push_back(emit(OP_JMP, 0, line));
      break;
    }
    case LuaNodeKind::If: {
      // Each branch ends in a jump whose target is known only after the last one. With one elseif
      // and an else, to_end holds two jumps, and a failed condition goes to the next test or to
      // the else body.
      std::vector<int> to_end;
      expr(*s.a);
      int jf = emit(OP_JF, 0, line);
      block(s.body);
      to_end.push_back(emit(OP_JMP, 0, line));
      for (const auto& [cond, body] : s.elseifs) {
        patch(jf, here());
        expr(*cond);
        jf = emit(OP_JF, 0, line);
        block(body);
        to_end.push_back(emit(OP_JMP, 0, line));
      }
      patch(jf, here());
      block(s.els);
      for (int j : to_end) patch(j, here());
      break;
    }
    case LuaNodeKind::While: {
      // The jump back lands here, before the condition, so it is evaluated again on each round.
      const int start = here();
      expr(*s.a);
      const int jf = emit(OP_JF, 0, line);
      _fns.back().loops.emplace_back();
      block(s.body);
      emit(OP_JMP, start, line);
      patch(jf, here());
      for (int b : _fns.back().loops.back().breaks) patch(b, here());
      _fns.back().loops.pop_back();
      break;
    }
    case LuaNodeKind::For: {
      open_scope();
      // Limit and step live in slots of their own, so their expressions run once, before the first
      // round.
      const int end_slot = declare("__end", line);
      const int step_slot = declare("__step", line);
      const int var = declare(s.name, line);
      expr(*s.a);
      emit(OP_SETL, var, line);
      expr(*s.b);
      emit(OP_SETL, end_slot, line);
      if (s.c) expr(*s.c);
      else emit(OP_PUSHK, k_real(1.0), line);
      emit(OP_SETL, step_slot, line);
      const int loop = here();
      emit(OP_GETL, var, line);
      emit(OP_GETL, end_slot, line);
      emit(OP_GETL, step_slot, line);
      const int check = emit(OP_FORCHECK, 0, line);
      _fns.back().loops.emplace_back();
      block(s.body);
      // The step is added to the variable's own slot, so an assignment to it in the body affects
      // the next round.
      emit(OP_GETL, var, line);
      emit(OP_GETL, step_slot, line);
      emit(OP_BINOP, int32_t(LuaBinOp::Add), line);
      emit(OP_SETL, var, line);
      emit(OP_JMP, loop, line);
      // Both the failed check and every break land behind the jump back.
      patch(check, here());
      for (int b : _fns.back().loops.back().breaks) patch(b, here());
      _fns.back().loops.pop_back();
      close_scope();
      break;
    }
    case LuaNodeKind::ForIn: {
      open_scope();
      const int iter = declare("__iter", line);
      const int first = declare(s.params[0], line);
      const int second = s.params.size() > 1 ? declare(s.params[1], line) : -1;
      expr(*s.a);
      emit(OP_SETL, iter, line);
      const int loop = here();
      emit(OP_ITER_NEXT, iter, line);
      // The step leaves two values with the second on top, so they are stored in reverse order.
      // With a single loop name the top one is popped.
      if (second >= 0) {
        emit(OP_SETL, second, line);
        emit(OP_SETL, first, line);
      } else {
        emit(OP_POP, 0, line);
        emit(OP_SETL, first, line);
      }
      // The loop runs until the first value is nil; a nil second value does not end it.
      emit(OP_GETL, first, line);
      emit(OP_PUSHK, k_nil(), line);
      emit(OP_BINOP, int32_t(LuaBinOp::Ne), line);
      const int jf = emit(OP_JF, 0, line);
      _fns.back().loops.emplace_back();
      block(s.body);
      emit(OP_JMP, loop, line);
      patch(jf, here());
      for (int b : _fns.back().loops.back().breaks) patch(b, here());
      _fns.back().loops.pop_back();
      close_scope();
      break;
    }
    default:
      throw Failure{std::string("unknown statement: ") + lua_node_kind_name(s.k)};
  }
}

void ZolLuaCompiler::expr(const LuaAstNode& e) {
  const int line = e.line;
  switch (e.k) {
    case LuaNodeKind::Num:
      emit(OP_PUSHK, e.is_int ? k_int(e.ival) : k_real(e.rval), line);
      break;
    case LuaNodeKind::Str: emit(OP_PUSHK, k_text(e.name), line); break;
    case LuaNodeKind::Bool: emit(OP_PUSHK, k_bool(e.bval), line); break;
    case LuaNodeKind::Nil: emit(OP_PUSHK, k_nil(), line); break;
    case LuaNodeKind::Var: {
      int index = 0;
      switch (resolve(e.name, index)) {
        case NameKind::Local: emit(OP_GETL, index, line); break;
        case NameKind::Upval: emit(OP_GETU, index, line); break;
        case NameKind::Global: emit(OP_GETG, k_text(e.name), line); break;
      }
      break;
    }
    case LuaNodeKind::Get:
      expr(*e.a);
      if (e.key_is_text) emit(OP_PUSHK, k_text(e.name), line);
      else expr(*e.b);
      emit(OP_GETF, 0, line);
      break;
    case LuaNodeKind::Call:
      expr(*e.a);
      for (const LuaNodePtr& a : e.args) expr(*a);
      emit(OP_CALL, int32_t(e.args.size()), line);
      break;
    case LuaNodeKind::CallMethod:
      expr(*e.a);
      // The receiver is passed as an extra argument, so a method call with two arguments ends in
      // OP_CALL 3.
      emit(OP_SELF, k_text(e.name), line);
      for (const LuaNodePtr& a : e.args) expr(*a);
      emit(OP_CALL, int32_t(e.args.size()) + 1, line);
      break;
    case LuaNodeKind::Table: {
      // a: the keyed fields, so the table makes room for them once.
      int32_t keyed = 0;
      for (const LuaTableField& f : e.fields) keyed += f.key_kind != LuaTableField::Key::Positional;
      emit(OP_NEWTBL, keyed, line);
      // Positional fields count from 1 on their own, whatever stands between them: {10, x = 1, 20}
      // uses the keys 1, "x" and 2, with room asked for one keyed entry.
      int64_t position = 1;
      for (const LuaTableField& f : e.fields) {
        switch (f.key_kind) {
          case LuaTableField::Key::Positional: emit(OP_PUSHK, k_int(position++), line); break;
          case LuaTableField::Key::Named: emit(OP_PUSHK, k_text(f.name), line); break;
          case LuaTableField::Key::Bracket: expr(*f.key); break;
        }
        expr(*f.value);
        emit(OP_TBLSET, 0, line);
      }
      break;
    }
    case LuaNodeKind::Bin:
      if (e.binop == LuaBinOp::And || e.binop == LuaBinOp::Or) {
        expr(*e.a);
        // The jump consumes the copy and leaves the original as the result when the right side is
        // skipped. Otherwise the original is popped and the right side takes its place, so both
        // paths leave exactly one value.
        emit(OP_DUP, 0, line);
        const int j = emit(e.binop == LuaBinOp::And ? OP_JF : OP_JT, 0, line);
        emit(OP_POP, 0, line);
        expr(*e.b);
        patch(j, here());
      } else {
        expr(*e.a);
        expr(*e.b);
        emit(OP_BINOP, int32_t(e.binop), line);
      }
      break;
    case LuaNodeKind::Un:
      expr(*e.a);
      emit(OP_UNOP, int32_t(e.unop), line);
      break;
    case LuaNodeKind::AnFunc: {
      auto proto = function(e, "<anonymous>");
      // Fetched after function() has returned, when _fns.back() is the enclosing function again.
      LuaFunctionProto* p = _fns.back().proto;
      p->protos.push_back(std::move(proto));
      emit(OP_CLOSURE, int(p->protos.size()) - 1, line);
      break;
    }
    default:
      throw Failure{std::string("unknown expression: ") + lua_node_kind_name(e.k)};
  }
}
