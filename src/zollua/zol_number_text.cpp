/*
 * Appends numbers as text through std::to_chars, handling NaN and infinities before any formatting
 * or integer cast.
 */
#include "zollua/zol_number_text.h"

#include <charconv>
#include <cmath>

void ZolNumberText::append_real_plain(std::string& out, double x) {
  if (std::isnan(x)) { out += "nan"; return; }
  if (std::isinf(x)) { out += x < 0 ? "-inf" : "inf"; return; }
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, x);
  std::string_view s(buf, size_t(res.ptr - buf));
  out += s;
  // 2.0 comes out as "2" and gains ".0"; "1e+20" already reads as a real and stays unchanged.
  if (s.find_first_of(".e") == std::string_view::npos) out += ".0";
}

std::string ZolNumberText::real_plain(double x) {
  std::string s;
  append_real_plain(s, x);
  return s;
}

void ZolNumberText::append_number_display(std::string& out, double x) {
  if (std::isnan(x)) { out += "nan"; return; }
  if (std::isinf(x)) { out += x < 0 ? "-inf" : "inf"; return; }
  // The bound keeps the cast within int64_t: 3.0 prints as "3", while 1e15 goes on to the real
  // form.
  if (x == std::floor(x) && std::fabs(x) < 1e15) {
    append_int(out, int64_t(x));
    return;
  }
  append_real_plain(out, x);
}

void ZolNumberText::append_int(std::string& out, int64_t v) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, size_t(res.ptr - buf));
}
