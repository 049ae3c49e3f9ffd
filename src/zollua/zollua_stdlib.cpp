/*
 * Builds the native functions a script finds in its globals and puts them there through install.
 * Each native takes the arguments as an array with a count and returns one value; a failure is
 * written to ctx.error, which the VM turns into a script error at the calling line. Arguments are
 * converted leniently: number arguments go through to_real_arg, texts through plain. The string
 * functions work on bytes while a text is ASCII and on code points otherwise, so positions count
 * characters. pairs and ipairs collect their keys up front into an iterator that the VM then steps
 * through.
 */
#include "zollua/zollua_stdlib.h"

#include "zollua/lua_closure.h"
#include "zollua/lua_iterator.h"
#include "zollua/zol_callable.h"
#include "zollua/zol_heap.h"
#include "zollua/zol_host_list.h"
#include "zollua/zol_number_text.h"
#include "zollua/zol_ops.h"
#include "zollua/zol_string.h"
#include "zollua/zol_table.h"

#include <QString>
#include <charconv>
#include <cmath>
#include <random>

namespace {

// Functions and iterators can stand in for a table through their view; any other kind gives null,
// which make_iterator takes as no table.
ZolTable* table_of(const ZolValue& v) {
  switch (v.kind()) {
    case ZolKind::Table: return v.table();
    case ZolKind::Function: return v.closure()->view();
    case ZolKind::Iterator: return v.iterator()->view();
    default: return nullptr;
  }
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The number a text begins with (after blanks); 0 when it begins with none.
double leading_number(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && is_space(s[i])) ++i;
  size_t start = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // Counts digits on both sides of the point, so ".5" and "5." are numbers while "-" or "." alone
  // gives 0.
  size_t digits = 0;
  while (i < s.size() && std::isdigit((unsigned char)s[i])) { ++i; ++digits; }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit((unsigned char)s[i])) { ++i; ++digits; }
  }
  if (digits == 0) return 0.0;
  size_t end = i;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    size_t ed = 0;
    while (j < s.size() && std::isdigit((unsigned char)s[j])) { ++j; ++ed; }
    // The exponent counts only when it has digits: "3em" reads as 3 and "2e3x" as 2000.
    if (ed) end = j;
  }
  std::string_view num = s.substr(start, end - start);
  // from_chars accepts a minus sign but no plus sign, so "+5" would otherwise read as 0.
  if (!num.empty() && num[0] == '+') num.remove_prefix(1);
  double d = 0;
  auto r = std::from_chars(num.data(), num.data() + num.size(), d);
  if (r.ec == std::errc::result_out_of_range) return num[0] == '-' ? -HUGE_VAL : HUGE_VAL;
  return r.ec == std::errc() ? d : 0.0;
}

std::string plain(const ZolValue& v) { return ZolOps::plain_of(v); }

// Characters (code points) of a UTF-8 text.
std::u32string to_u32(std::string_view s) {
  QString q = QString::fromUtf8(s.data(), qsizetype(s.size()));
  // Whole code points rather than QString's UTF-16 units, so an emoji outside the basic plane
  // counts as one character, not two.
  return q.toStdU32String();
}
std::string from_u32(const std::u32string& s) {
  return QString::fromStdU32String(s).toStdString();
}
// Tells whether byte offsets and character positions agree, which is what lets the string
// functions skip the conversion to code points.
bool ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

std::mt19937_64& rng() {
  // One generator, seeded at its first use and shared by all callers; install offers scripts no
  // way to seed it.
  static std::mt19937_64 gen{std::random_device{}()};
  return gen;
}
double random01() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng()); }

// Cuts towards zero (-2.7 gives -2). Converting a double outside the int64 range is undefined, so
// values from 9.2e18 on, just under 2^63, are pinned to the ends and NaN becomes 0.
int64_t to_int(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9.2e18) return INT64_MAX;
  if (d <= -9.2e18) return INT64_MIN;
  return int64_t(d);
}

// The natives read their required arguments without looking at n, so the array must hold at least
// the minimum count that install states for each; only optional arguments are checked against n.
#define ZV_FN(name) ZolValue name(ZolCallContext& ctx, const ZolValue* a, int n)

// Base library.
ZV_FN(lib_tostring) { return ZolValue::text(ZolOps::text_of(a[0])); }
ZV_FN(lib_tonumber) { return ZolLuaStdlib::tonumber(a[0]); }
ZV_FN(lib_type) { return ZolValue::text(ZolOps::type_name(a[0])); }
ZV_FN(lib_pairs) { return ZolLuaStdlib::pairs(a[0]); }
ZV_FN(lib_ipairs) { return ZolLuaStdlib::ipairs(a[0]); }

// math
double r(const ZolValue& v) { return ZolLuaStdlib::to_real_arg(v); }
ZV_FN(m_sin) { return ZolValue::real(std::sin(r(a[0]))); }
ZV_FN(m_cos) { return ZolValue::real(std::cos(r(a[0]))); }
ZV_FN(m_tan) { return ZolValue::real(std::tan(r(a[0]))); }
ZV_FN(m_atan2) { return ZolValue::real(std::atan2(r(a[0]), r(a[1]))); }
ZV_FN(m_sqrt) {
  const double x = r(a[0]);
  // A negative argument gives 0 instead of NaN.
  return ZolValue::real(x < 0 ? 0.0 : std::sqrt(x));
}
ZV_FN(m_abs) { return ZolValue::real(std::fabs(r(a[0]))); }
ZV_FN(m_floor) { return ZolValue::real(std::floor(r(a[0]))); }
ZV_FN(m_ceil) { return ZolValue::real(std::ceil(r(a[0]))); }
// fmin and fmax pass over a NaN when the other argument is a number.
ZV_FN(m_min) { return ZolValue::real(std::fmin(r(a[0]), r(a[1]))); }
ZV_FN(m_max) { return ZolValue::real(std::fmax(r(a[0]), r(a[1]))); }
ZV_FN(m_rad) { return ZolValue::real(r(a[0]) * M_PI / 180.0); }
ZV_FN(m_deg) { return ZolValue::real(r(a[0]) * 180.0 / M_PI); }
ZV_FN(m_random) {
  const double u = random01();
  if (n == 0) return ZolValue::real(u);
  if (n == 1) return ZolValue::real(u * r(a[0]));
  const double lo = r(a[0]), hi = r(a[1]);
  // The result is a real, not a whole number: random(1, 6) with u = 0.54 gives 1 + 0.54 * 5 = 3.7.
  double v = lo + u * (hi - lo);
  // Rounding can lift the sum to hi itself; stepping back to the nearest double below keeps the
  // upper end excluded.
  if (v >= hi && hi > lo) v = std::nextafter(hi, lo);
  return ZolValue::real(v);
}

// string
ZV_FN(s_find) {
  const std::string s = plain(a[0]);
  const std::string needle = plain(a[1]);
  // An empty text or needle is never found, not even at position 1.
  if (s.empty() || needle.empty()) return {};
  int64_t init = 1;
  if (n >= 3 && a[2].is_number()) init = to_int(a[2].number());
  if (init < 1) init = 1;
  if (ascii(s) && ascii(needle)) {
    if (size_t(init) > s.size()) return {};
    // The needle is matched literally. Positions are 1-based on both sides: find("hello", "l", 4)
    // searches from offset 3, hits there and returns 4.
    size_t pos = s.find(needle, size_t(init - 1));
    return pos == std::string::npos ? ZolValue() : ZolValue::integer(int64_t(pos) + 1);
  }
  const std::u32string us = to_u32(s), un = to_u32(needle);
  if (size_t(init) > us.size()) return {};
  size_t pos = us.find(un, size_t(init - 1));
  return pos == std::u32string::npos ? ZolValue() : ZolValue::integer(int64_t(pos) + 1);
}

ZV_FN(s_sub) {
  const std::string s = plain(a[0]);
  const bool is_ascii = ascii(s);
  std::u32string us;
  if (!is_ascii) us = to_u32(s);
  const int64_t len = is_ascii ? int64_t(s.size()) : int64_t(us.size());
  int64_t i = a[1].is_number() ? to_int(a[1].number()) : 1;
  int64_t j = n >= 3 && a[2].is_number() ? to_int(a[2].number()) : len;
  // Negative positions count from the end: sub("hello", -3) has len 5, so i becomes 5 - 3 + 1 = 3
  // and the result is "llo".
  if (i < 0) i = len + i + 1;
  if (j < 0) j = len + j + 1;
  // The upper bound is at least 1 because clamp needs its bounds in order; for an empty text i is
  // then 1 and j 0, which yields the empty text below.
  i = std::clamp<int64_t>(i, 1, std::max<int64_t>(len, 1));
  j = std::clamp<int64_t>(j, 0, len);
  if (j < i) return ZolValue::text("");
  if (is_ascii) return ZolValue::text(s.substr(size_t(i - 1), size_t(j - i + 1)));
  return ZolValue::text(from_u32(us.substr(size_t(i - 1), size_t(j - i + 1))));
}

ZV_FN(s_upper) {
  std::string s = plain(a[0]);
  if (ascii(s)) {
    for (char& c : s) c = char(std::toupper((unsigned char)c));
    return ZolValue::text(std::move(s));
  }
  // Byte-wise case mapping would leave multi-byte characters unchanged, so other texts go through
  // Qt.
  return ZolValue::text(QString::fromStdString(s).toUpper());
}

ZV_FN(s_lower) {
  std::string s = plain(a[0]);
  if (ascii(s)) {
    for (char& c : s) c = char(std::tolower((unsigned char)c));
    return ZolValue::text(std::move(s));
  }
  return ZolValue::text(QString::fromStdString(s).toLower());
}

ZV_FN(s_len) {
  if (a[0].is_text()) return ZolValue::integer(a[0].str()->length());
  return ZolValue::integer(int64_t(to_u32(plain(a[0])).size()));
}

ZV_FN(s_rep) {
  const std::string s = plain(a[0]);
  int64_t count = a[1].is_number() ? to_int(a[1].number()) : to_int(ZolLuaStdlib::to_real_arg(a[1]));
  if (count <= 0 || s.empty()) return ZolValue::text("");
  ZolHeap* h = ZolHeap::current();
  const int64_t limit = ZolHeap::MAX_TEXT_BYTES;
  // The division comes first so that the product cannot overflow. With a limit of 10 and 3 bytes,
  // counts above 4 fail at once, and 4 fails as 12 > 10.
  if (count > limit / int64_t(s.size()) + 1 || int64_t(s.size()) * count > limit) {
    ctx.error = QStringLiteral("out of memory (text too long)");
    return {};
  }
  // Asks the current heap before the bytes are allocated, so a huge result is refused without
  // being built.
  if (h && !h->allows_text(int64_t(s.size()) * count)) {
    ctx.error = h->limit_message();
    return {};
  }
  std::string out;
  out.reserve(s.size() * size_t(count));
  for (int64_t i = 0; i < count; ++i) out += s;
  return ZolValue::text(std::move(out));
}

ZV_FN(s_reverse) {
  std::string s = plain(a[0]);
  if (ascii(s)) return ZolValue::text(std::string(s.rbegin(), s.rend()));
  // Reversing the bytes of a multi-byte character would break it, so whole code points change
  // places.
  std::u32string us = to_u32(s);
  std::reverse(us.begin(), us.end());
  return ZolValue::text(from_u32(us));
}

ZV_FN(s_format) {
  const std::string fmt = plain(a[0]);
  std::string out;
  int next = 1;
  // Past the last argument this yields nil, which the number forms print as zero and the others as
  // "nil".
  auto take = [&]() -> ZolValue { return next < n ? a[next++] : (next++, ZolValue()); };
  for (size_t i = 0; i < fmt.size(); ++i) {
    const char c = fmt[i];
    // A lone % at the very end is copied as it stands.
    if (c != '%' || i + 1 >= fmt.size()) {
      out += c;
      continue;
    }
    // The single character after % chooses the form; no width or precision is parsed. "%%" takes
    // no argument.
    const char d = fmt[++i];
    if (d == '%') {
      out += '%';
      continue;
    }
    ZolValue v = take();
    char buf[64];
    switch (d) {
      case 'd':
      case 'i':
        if (v.is_nil()) out += '0';
        else ZolNumberText::append_int(out, to_int(ZolLuaStdlib::to_real_arg(v)));
        break;
      case 'f':
        std::snprintf(buf, sizeof buf, "%.6f", v.is_nil() ? 0.0 : ZolLuaStdlib::to_real_arg(v));
        out += buf;
        break;
      case 'x': {
        const int64_t x = v.is_nil() ? 0 : to_int(ZolLuaStdlib::to_real_arg(v));
        // Prints sign and magnitude, -255 as "-ff". Adding 1 before negating keeps INT64_MIN from
        // overflowing; the 1 is put back in unsigned arithmetic.
        if (x < 0) std::snprintf(buf, sizeof buf, "-%llx", (unsigned long long)(-(x + 1)) + 1ULL);
        else std::snprintf(buf, sizeof buf, "%llx", (unsigned long long)x);
        out += buf;
        break;
      }
      default:
        if (v.is_nil()) out += "nil";
        else ZolOps::append_plain(out, v);
        break;
    }
    ZolHeap* h = ZolHeap::current();
    // Checked after each inserted value, so a growing result stops before the next one is added.
    if (h && !h->allows_text(int64_t(out.size()))) {
      ctx.error = h->limit_message();
      return {};
    }
  }
  return ZolValue::text(std::move(out));
}

#undef ZV_FN

void put(ZolTable* t, const char* name, ZolLibFn fn, int min_args, int max_args) {
  t->set(name, ZolCallable::make(name, fn, min_args, max_args));
}

}  // namespace

// Never fails: "12px" gives 12, true gives 1, and nil or a table gives 0. tonumber is the strict
// counterpart.
double ZolLuaStdlib::to_real_arg(const ZolValue& v) {
  switch (v.kind()) {
    case ZolKind::Int:
    case ZolKind::Real: return v.number();
    case ZolKind::Text: return leading_number(v.text_view());
    case ZolKind::Bool: return v.as_bool() ? 1.0 : 0.0;
    default: return 0.0;
  }
}

// The whole text must be a number apart from blanks around it: " 42 " gives 42, "12px" gives nil.
// The result is a real even for an integer argument.
ZolValue ZolLuaStdlib::tonumber(const ZolValue& v) {
  if (v.is_number()) return ZolValue::real(v.number());
  if (!v.is_text()) return {};
  std::string_view s = v.text_view();
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0, points = 0;
  while (i < s.size() && (std::isdigit((unsigned char)s[i]) || s[i] == '.')) {
    if (s[i] == '.') ++points;
    else ++digits;
    ++i;
  }
  // The loop above takes points anywhere, so "1.2.3" is turned away here by its two points and "."
  // by its lack of digits.
  if (digits == 0 || points > 1) return {};
  if (i < s.size() && s[i] == 'e') {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t ed = 0;
    while (i < s.size() && std::isdigit((unsigned char)s[i])) { ++i; ++ed; }
    // Unlike leading_number, which reads "5e" as 5, an exponent without digits makes the text no
    // number.
    if (ed == 0) return {};
  }
  if (i != s.size()) return {};
  return ZolValue::real(leading_number(s));
}

namespace {
// An iterator over the keys of v: a table's keys from `table_keys`, a host
// list's positions 1..n; nil for anything else.
template <class TableKeys> ZolValue make_iterator(const ZolValue& v, TableKeys table_keys) {
  ZolHeap* h = ZolHeap::current();
  auto* it = new LuaIterator;
  ZolValue out = ZolValue::heap(it);
  // The iterator keeps the source itself, since the VM reads each value from it only when the loop
  // reaches the key.
  it->t = v;
  if (ZolTable* t = table_of(v)) {
    table_keys(t, it->keys);
  } else if (v.kind() == ZolKind::List) {
    const size_t n = v.list()->items.size();
    for (size_t i = 0; i < n; ++i) it->keys.push_back(ZolValue::integer(int64_t(i) + 1));
  } else {
    return {};
  }
  if (h) {
    h->add_entries(int64_t(it->keys.size()));
    h->allows_entry();
  }
  return out;
}
}  // namespace

ZolValue ZolLuaStdlib::pairs(const ZolValue& v) {
  // The keys are a snapshot: entries added during the loop are not visited, while a changed value
  // is seen.
  return make_iterator(v, [](ZolTable* t, std::vector<ZolValue>& keys) {
    keys.reserve(size_t(t->size()));
    for (int64_t i = 0; i < t->size(); ++i) keys.push_back(t->key_at(i));
  });
}

ZolValue ZolLuaStdlib::ipairs(const ZolValue& v) {
  return make_iterator(v, [](ZolTable* t, std::vector<ZolValue>& keys) {
    // Stops at the first missing position: with keys 1, 2 and 4 the loop visits 1 and 2.
    for (int64_t k = 1;; ++k) {
      ZolValue key = ZolValue::integer(k);
      if (t->find(key) < 0) break;
      keys.push_back(std::move(key));
    }
  });
}

// The counts given to put are the fewest and the most arguments; they must match what each native
// reads.
void ZolLuaStdlib::install(ZolTable* g) {
  put(g, "tostring", lib_tostring, 1, 1);
  put(g, "tonumber", lib_tonumber, 1, 1);
  put(g, "type", lib_type, 1, 1);
  put(g, "pairs", lib_pairs, 1, 1);
  put(g, "ipairs", lib_ipairs, 1, 1);

  ZolValue math = ZolValue::new_table();
  // A bare pointer into math's table, used to fill it before the value is moved into the globals.
  ZolTable* m = math.table();
  m->set("pi", ZolValue::real(M_PI));
  put(m, "sin", m_sin, 1, 1);
  put(m, "cos", m_cos, 1, 1);
  put(m, "tan", m_tan, 1, 1);
  put(m, "atan2", m_atan2, 2, 2);
  put(m, "sqrt", m_sqrt, 1, 1);
  put(m, "abs", m_abs, 1, 1);
  put(m, "floor", m_floor, 1, 1);
  put(m, "ceil", m_ceil, 1, 1);
  put(m, "min", m_min, 2, 2);
  put(m, "max", m_max, 2, 2);
  put(m, "rad", m_rad, 1, 1);
  put(m, "deg", m_deg, 1, 1);
  put(m, "random", m_random, 0, 2);
  g->set("math", std::move(math));

  ZolValue str = ZolValue::new_table();
  ZolTable* s = str.table();
  put(s, "find", s_find, 2, 4);
  put(s, "sub", s_sub, 2, 3);
  put(s, "upper", s_upper, 1, 1);
  put(s, "lower", s_lower, 1, 1);
  put(s, "len", s_len, 1, 1);
  put(s, "rep", s_rep, 2, 2);
  put(s, "reverse", s_reverse, 1, 1);
  // The format text and up to four values.
  put(s, "format", s_format, 1, 5);
  g->set("string", std::move(str));
}
