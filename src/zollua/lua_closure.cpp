/*
 * Turns a compiled prototype and its captured cells into a function value, and describes it to
 * scripts as a table. The machine works with proto() and upvals(), while view() builds the table
 * once from the same data and keeps it. The collector reaches the cells and that table through
 * gc_traverse, and gc_clear drops both.
 */
#include "zollua/lua_closure.h"

#include "zollua/zol_table.h"
#include "zollua/lua_ast_node.h"

LuaClosure::LuaClosure(std::shared_ptr<LuaFunctionProto> p)
    : ZolContainer(ZolKind::Function), _proto(std::move(p)) {}

// ZolTable is only forward declared in the header; here its type is complete for the release of
// _view.
LuaClosure::~LuaClosure() = default;

namespace {

ZolValue list_of_ints(const std::vector<int>& v) {
  ZolValue t = ZolValue::new_table();
  int64_t k = 1;
  for (int x : v) t.table()->set(ZolValue::integer(k++), ZolValue::integer(x));
  return t;
}

// Makes one four-entry table per instruction: opcode, readable operand, DECL's slot, line. An
// inner function appears by name only, without its code.
ZolValue proto_code(const LuaFunctionProto& p) {
  ZolValue code = ZolValue::new_table();
  int64_t k = 1;
  for (const LuaInstruction& in : p.code) {
    ZolValue ins = ZolValue::new_table();
    ZolTable* t = ins.table();
    // Stays nil for the opcodes that break out without setting it.
    ZolValue a;
    switch (in.op) {
      case OP_PUSHK: case OP_GETG: case OP_SETG: case OP_SELF:
        a = p.constants[size_t(in.a)];
        break;
      case OP_BINOP: a = ZolValue::text(lua_binop_text(LuaBinOp(in.a))); break;
      case OP_UNOP: a = ZolValue::text(lua_unop_text(LuaUnOp(in.a))); break;
      case OP_CLOSURE: a = ZolValue::text(p.protos[size_t(in.a)]->name); break;
      case OP_GETF: case OP_SETF: case OP_NEWTBL: case OP_TBLSET: case OP_DUP: case OP_RET:
      case OP_POP: case OP_LEN: case OP_WAIT: case OP_STOP:
        break;
      // Jump targets, slots and counts go out as stored, not shifted to the list's 1-based
      // numbering.
      default: a = ZolValue::integer(in.a); break;
    }
    t->set(ZolValue::integer(1), ZolValue::integer(in.op));
    t->set(ZolValue::integer(2), a);
    // Only DECL has a real operand b; for global reads the machine keeps a cache there, which
    // scripts should not see.
    t->set(ZolValue::integer(3), in.op == OP_DECL ? ZolValue::integer(in.b) : ZolValue());
    t->set(ZolValue::integer(4), ZolValue::integer(in.line));
    code.table()->set(ZolValue::integer(k++), std::move(ins));
  }
  return code;
}

}  // namespace

ZolTable* LuaClosure::view() {
  if (_view) return _view.get();
  _view = ZolRef<ZolTable>(new ZolTable);
  ZolTable* v = _view.get();
  const LuaFunctionProto& p = *_proto;
  v->set("kind", ZolValue::text("func"));
  v->set("code", proto_code(p));
  v->set("params", ZolValue::integer(p.params));
  v->set("name", ZolValue::text(p.name));
  v->set("error", ZolValue::text(p.error));
  ZolValue ups = ZolValue::new_table();
  int64_t k = 1;
  for (const LuaUpvalDesc& d : p.upvals) {
    ZolValue u = ZolValue::new_table();
    u.table()->set("kind", ZolValue::text(d.from_local ? "local" : "upval"));
    u.table()->set("idx", ZolValue::integer(d.idx));
    ups.table()->set(ZolValue::integer(k++), std::move(u));
  }
  v->set("upvals", std::move(ups));
  v->set("boxed_params", list_of_ints(p.boxed_params));
  ZolValue cells = ZolValue::new_table();
  k = 1;
  for (const ZolRef<ZolLuaBox>& c : _upvals) cells.table()->set(ZolValue::integer(k++), c.value());
  v->set("upvals_captured", std::move(cells));
  return v;
}

void LuaClosure::gc_traverse(const std::function<void(const ZolValue&)>& fn) const {
  for (const ZolRef<ZolLuaBox>& c : _upvals) fn(c.value());
  if (_view) fn(_view.value());
}

void LuaClosure::gc_clear() {
  // The references move into locals first, so whatever their release sets off at the end of the
  // scope finds the closure already empty.
  std::vector<ZolRef<ZolLuaBox>> dropped;
  dropped.swap(_upvals);
  ZolRef<ZolTable> v;
  std::swap(v, _view);
}
