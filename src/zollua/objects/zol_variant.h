#pragma once

#include "zollua/zol_value.h"

#include <QString>
#include <QVariant>
#include <optional>

// Script values and the records hosts keep: conversions both ways and the
// readings that the script objects share.
class ZolVariant {
public:
  // nil: invalid; tables: maps with text keys (nested up to a small depth);
  // objects and functions: their printed text.
  static QVariant to_variant(const ZolValue& v);
  // Numbers: integers stay integers; maps and lists: new tables; 3-vectors:
  // tables x, y, z.
  static ZolValue from_variant(const QVariant& v);

  // A number value (integer or real); nullopt for anything else, texts included.
  static std::optional<double> number(const ZolValue& v);
  // A number value, or a text that reads fully as a number.
  static std::optional<double> number_or_numeric_text(const ZolValue& v);
  // A flag: booleans as they are, numbers true unless 0, nil false, anything else true.
  static bool flag(const ZolValue& v);
  // The text form of a written value: texts as they are, integers in digits,
  // reals with at least one digit after the point, flags "true"/"false".
  static QString plain_text(const ZolValue& v);
  // The same for a record value.
  static QString plain_text(const QVariant& v);
  // A finite number stored in a record (texts do not count).
  static std::optional<double> record_number(const QVariant& v);

  // A new table {x, y, z} of reals.
  static ZolValue vec3_table(double x, double y, double z);
  // x, y, z of a table (also X, Y, Z), each missing part taken as fallback.
  static bool read_vec3(const ZolValue& table, double fallback, double out[3]);
};
