/*
 * Implements the language's operators and text conversions by switching on the kind tag of each
 * value. Text is built by appending to a caller's string, so binop joins two operands in one
 * buffer and asks the current heap's limit before turning it into a value. Equality answers
 * scalars and texts at once and hands the rest to a recursive comparison that tracks open pairs
 * and depth. Type and limit failures come back as false with a message, and out is then left
 * untouched.
 */
#include "zollua/zol_ops.h"

#include "zollua/lua_closure.h"
#include "zollua/lua_iterator.h"
#include "zollua/zol_callable.h"
#include "zollua/zol_heap.h"
#include "zollua/zol_host_list.h"
#include "zollua/zol_host_value.h"
#include "zollua/zol_number_text.h"
#include "zollua/zol_string.h"
#include "zollua/zol_table.h"

#include <cmath>
#include <set>
#include <utility>

// Scripts see a Function or Iterator as a table and only a Callable as a function; the kinds not
// listed share userdata. The results are string literals, so callers must not free them.
const char* ZolOps::type_name(const ZolValue& v) {
  switch (v.kind()) {
    case ZolKind::Nil: return "nil";
    case ZolKind::Bool: return "boolean";
    case ZolKind::Int:
    case ZolKind::Real: return "number";
    case ZolKind::Text: return "string";
    case ZolKind::Table:
    case ZolKind::Function:
    case ZolKind::Iterator: return "table";
    case ZolKind::Callable: return "function";
    default: return "userdata";
  }
}

void ZolOps::append_text(std::string& out, const ZolValue& v) {
  switch (v.kind()) {
    case ZolKind::Nil: out += "nil"; break;
    case ZolKind::Bool: out += v.as_bool() ? "true" : "false"; break;
    case ZolKind::Int: ZolNumberText::append_int(out, v.as_int()); break;
    case ZolKind::Real: ZolNumberText::append_number_display(out, v.as_real()); break;
    case ZolKind::Text: out += v.str()->utf8(); break;
    case ZolKind::Table:
    case ZolKind::Function:
    case ZolKind::Iterator: out += "[table]"; break;
    case ZolKind::Callable: out += "function"; break;
    case ZolKind::Object: out += v.object()->zol_label().toStdString(); break;
    case ZolKind::List: out += "[list]"; break;
    case ZolKind::Host: out += v.host()->value.toString().toStdString(); break;
    case ZolKind::Cell: out += "[cell]"; break;
  }
}

std::string ZolOps::text_of(const ZolValue& v) {
  std::string s;
  append_text(s, v);
  return s;
}

QString ZolOps::qtext_of(const ZolValue& v) { return QString::fromStdString(text_of(v)); }

void ZolOps::append_plain(std::string& out, const ZolValue& v) {
  // Only a Real is written differently here; an Int has no fraction to keep and goes through
  // append_text like the other kinds.
  if (v.kind() == ZolKind::Real) ZolNumberText::append_real_plain(out, v.as_real());
  else append_text(out, v);
}

std::string ZolOps::plain_of(const ZolValue& v) {
  std::string s;
  append_plain(s, v);
  return s;
}

namespace {

constexpr int MAX_EQUAL_DEPTH = 200;

struct EqualState {
  // Pairs being compared further up: meeting one again means a cycle, which
  // counts as equal so far (the other entries still decide).
  std::set<std::pair<const void*, const void*>> open;
};

// Function and Iterator are compared through their view tables. Other kinds give null, which
// equal_rec does not test for, so it calls this only after is_table_like.
ZolTable* table_of(const ZolValue& v) {
  switch (v.kind()) {
    case ZolKind::Table: return v.table();
    case ZolKind::Function: return v.closure()->view();
    case ZolKind::Iterator: return v.iterator()->view();
    default: return nullptr;
  }
}

bool equal_rec(const ZolValue& a, const ZolValue& b, int depth, EqualState& st) {
  if (a.is_number() && b.is_number()) return a.number() == b.number();
  if (a.is_table_like() && b.is_table_like()) {
    if (a.heap_ptr() == b.heap_ptr()) return true;
    if (a.kind() == ZolKind::Function && b.kind() == ZolKind::Function) {
      LuaClosure* x = a.closure();
      LuaClosure* y = b.closure();
      // Two closures of one proto that have no views are settled without calling view(). Upvalues
      // match by address, not content: closures over two separate variables that both hold 5 fail
      // this test and go on to the entry comparison below.
      if (!x->has_view() && !y->has_view() && x->proto() == y->proto()) {
        if (x->upvals().size() != y->upvals().size()) return false;
        bool same = true;
        for (size_t i = 0; i < x->upvals().size() && same; ++i)
          same = x->upvals()[i].get() == y->upvals()[i].get();
        if (same) return true;
      }
    }
    // Nesting this deep counts as unequal, which bounds the recursion; identical objects have
    // already answered true above.
    if (depth >= MAX_EQUAL_DEPTH) return false;
    auto key = std::make_pair(static_cast<const void*>(a.heap_ptr()),
                              static_cast<const void*>(b.heap_ptr()));
    if (st.open.count(key)) return true;
    ZolTable* ta = table_of(a);
    ZolTable* tb = table_of(b);
    // Keys are unique within a table, so equal sizes plus finding each key of ta in tb suffice,
    // whatever the insertion order. Keys match by the table's rules: the values 2 and 2.0 are
    // equal, but as keys they differ.
    if (ta->size() != tb->size()) return false;
    st.open.insert(key);
    bool eq = true;
    for (int64_t i = 0; i < ta->size() && eq; ++i) {
      const int64_t j = tb->find(ta->key_at(i));
      eq = j >= 0 && equal_rec(ta->value_at(i), tb->value_at(j), depth + 1, st);
    }
    st.open.erase(key);
    return eq;
  }
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case ZolKind::Nil: return true;
    case ZolKind::Bool: return a.as_bool() == b.as_bool();
    case ZolKind::Text: return a.str()->equals(*b.str());
    case ZolKind::Callable: return a.callable()->same_as(*b.callable());
    case ZolKind::List: {
      if (a.heap_ptr() == b.heap_ptr()) return true;
      const auto& x = a.list()->items;
      const auto& y = b.list()->items;
      // Lists are compared by position and are not entered in st.open, so the depth limit is what
      // ends a comparison of lists that contain themselves.
      if (x.size() != y.size() || depth >= MAX_EQUAL_DEPTH) return false;
      for (size_t i = 0; i < x.size(); ++i)
        if (!equal_rec(x[i], y[i], depth + 1, st)) return false;
      return true;
    }
    case ZolKind::Host: return a.host()->value == b.host()->value;
    default: return a.heap_ptr() == b.heap_ptr();
  }
}

}  // namespace

bool ZolOps::equals(const ZolValue& a, const ZolValue& b) {
  if (a.is_number() && b.is_number()) return a.number() == b.number();
  if (a.kind() != b.kind() && !(a.is_table_like() && b.is_table_like())) return false;
  if (a.kind() == ZolKind::Text) return a.str()->equals(*b.str());
  // Relies on ZolKind placing the kinds that need the recursive comparison above Bool.
  if (a.kind() <= ZolKind::Bool) return a.kind() == ZolKind::Nil || a.as_bool() == b.as_bool();
  EqualState st;
  return equal_rec(a, b, 0, st);
}

double ZolOps::length(const ZolValue& v) {
  switch (v.kind()) {
    case ZolKind::Text: return double(v.str()->length());
    // Keys set to nil still count, because a table never drops a key.
    case ZolKind::Table: return double(v.table()->size());
    case ZolKind::Function: return double(v.closure()->view()->size());
    case ZolKind::Iterator: return double(v.iterator()->view()->size());
    default: return 0.0;
  }
}

bool ZolOps::binop(LuaBinOp op, const ZolValue& l, const ZolValue& r, ZolValue& out, QString& error) {
  const bool nums = l.is_number() && r.is_number();
  switch (op) {
    case LuaBinOp::Add:
      // The result is a Real even for two Ints, so 2 + 3 gives the Real 5.
      if (nums) { out = ZolValue::real(l.number() + r.number()); return true; }
      // Add also joins when a text is involved, with reals in plain form: the text n plus the Real
      // 5 gives n5.0.
      if ((l.is_text() || l.is_number()) && (r.is_text() || r.is_number())) {
        std::string s;
        append_plain(s, l);
        append_plain(s, r);
        ZolHeap* h = ZolHeap::current();
        // ZolString's constructor counts its bytes without checking the limit, so the check has to
        // come first. With no current heap no limit applies.
        if (h && !h->allows_text(int64_t(s.size()))) { error = h->limit_message(); return false; }
        out = ZolValue::text(std::move(s));
        return true;
      }
      error = QStringLiteral("attempt to perform arithmetic on a non-number value");
      return false;
    case LuaBinOp::Sub:
    case LuaBinOp::Mul:
    case LuaBinOp::Div:
    case LuaBinOp::Mod:
    case LuaBinOp::Pow: {
      if (!nums) {
        error = QStringLiteral("attempt to perform arithmetic on a non-number value");
        return false;
      }
      const double a = l.number(), b = r.number();
      double v = 0;
      switch (op) {
        case LuaBinOp::Sub: v = a - b; break;
        case LuaBinOp::Mul: v = a * b; break;
        // A zero divisor is no error: 0 / 0 gives 0 and -1 / 0 gives +inf.
        case LuaBinOp::Div: v = div(a, b); break;
        case LuaBinOp::Mod: v = mod(a, b); break;
        default: v = std::pow(a, b); break;
      }
      out = ZolValue::real(v);
      return true;
    }
    // Takes operands of any kind, so joining nil appends the word nil; only the text limit can
    // make it fail.
    case LuaBinOp::Concat: {
      std::string s;
      if (l.is_text() && r.is_text()) {
        s.reserve(l.str()->byte_size() + r.str()->byte_size());
      }
      append_text(s, l);
      append_text(s, r);
      ZolHeap* h = ZolHeap::current();
      if (h && !h->allows_text(int64_t(s.size()))) { error = h->limit_message(); return false; }
      out = ZolValue::text(std::move(s));
      return true;
    }
    case LuaBinOp::Eq: out = ZolValue::boolean(equals(l, r)); return true;
    case LuaBinOp::Ne: out = ZolValue::boolean(!equals(l, r)); return true;
    case LuaBinOp::Lt:
    case LuaBinOp::Gt:
    case LuaBinOp::Le:
    case LuaBinOp::Ge: {
      // Only numbers are ordered: two texts fail here too, with a message naming string twice.
      if (!nums) {
        error = QStringLiteral("attempt to compare %1 with %2")
                    .arg(QLatin1String(type_name(l)), QLatin1String(type_name(r)));
        return false;
      }
      bool v;
      // Two Ints are compared as integers because doubles would merge large neighbours:
      // 9007199254740993 would round to 9007199254740992 and no longer be greater than it.
      if (l.kind() == ZolKind::Int && r.kind() == ZolKind::Int) {
        const int64_t a = l.as_int(), b = r.as_int();
        v = op == LuaBinOp::Lt ? a < b : op == LuaBinOp::Gt ? a > b : op == LuaBinOp::Le ? a <= b : a >= b;
      } else {
        const double a = l.number(), b = r.number();
        v = op == LuaBinOp::Lt ? a < b : op == LuaBinOp::Gt ? a > b : op == LuaBinOp::Le ? a <= b : a >= b;
      }
      out = ZolValue::boolean(v);
      return true;
    }
    default:
      error = QStringLiteral("unknown operator %1").arg(QLatin1String(lua_binop_text(op)));
      return false;
  }
}

ZolValue ZolOps::unop(LuaUnOp op, const ZolValue& v) {
  switch (op) {
    // No error can be reported from here, so negating a non-number gives 0.
    case LuaUnOp::Neg: return ZolValue::real(v.is_number() ? -v.number() : 0.0);
    case LuaUnOp::Not: return ZolValue::boolean(!v.truthy());
    case LuaUnOp::Len: return ZolValue::real(length(v));
  }
  return {};
}
