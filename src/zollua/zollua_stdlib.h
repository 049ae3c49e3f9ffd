#pragma once

#include "zollua/zol_value.h"

#include <QString>

class ZolTable;

// The standard library: tostring, tonumber, type, pairs, ipairs and the math
// and string tables (made afresh for each script).
class ZolLuaStdlib {
public:
  static void install(ZolTable* globals);

  // Shared conversions.
  static double to_real_arg(const ZolValue& v);  // math: numbers, leading number of a text, booleans
  static ZolValue tonumber(const ZolValue& v);
  static ZolValue pairs(const ZolValue& v);
  static ZolValue ipairs(const ZolValue& v);
};
