#pragma once

#include <QString>
#include <cstdint>
#include <string>

// Text forms of numbers shared by the language's stages.
class ZolNumberText {
public:
  // The ordinary decimal text of a real; whole values keep a fraction ("2.0").
  static void append_real_plain(std::string& out, double x);
  static std::string real_plain(double x);
  // The form values print as: whole reals below 1e15 without a point, "nan", "inf".
  static void append_number_display(std::string& out, double x);
  static void append_int(std::string& out, int64_t v);
};
