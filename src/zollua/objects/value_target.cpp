/*
 * Presents the record of a Value entity to scripts as two properties, a type and a value that is
 * read through that type. Both rows of the field table use Rule::Special, so the reading and
 * writing hooks here tell them apart by the record key. A read looks up the stored type each time
 * and interprets the stored value by it, which means that the same stored data can read
 * differently after a type change.
 */
#include "zollua/objects/value_target.h"

#include "engine/core/variant_util.h"
#include "zollua/objects/zol_variant.h"

#include <cmath>

const std::vector<ComponentTarget::Field>& ValueTarget::fields() const {
  static const std::vector<Field> f = {
      {{"type", "valuetype"}, "ValueType", Rule::Special, 0, -NO_LIMIT, NO_LIMIT, {}, {}, "get_type", "set_type"},
      {{"value"}, "Value", Rule::Special, 0, -NO_LIMIT, NO_LIMIT, {}, {}, "get_value", "set_value"},
  };
  return f;
}

// A missing or unknown type reads as "Bool", so the callers have three names to handle and no
// failure.
QString ValueTarget::read_type(const QVariant& stored) {
  const QString t = capitalised_word(ZolVariant::plain_text(stored)).value_or(QString());
  if (t == QLatin1String("Int") || t == QLatin1String("Integer") || t == QLatin1String("Number")) {
    return QStringLiteral("Int");
  }
  if (t == QLatin1String("String") || t == QLatin1String("Text")) return QStringLiteral("String");
  return QStringLiteral("Bool");
}

ZolValue ValueTarget::read_special(const Field& f, const QVariantMap& record) {
  const QString type = read_type(record.value(QStringLiteral("ValueType")));
  if (f.key == QLatin1String("ValueType")) return ZolValue::text(type);
  const QVariant v = record.value(QStringLiteral("Value"));
  if (type == QLatin1String("Int")) {
    // The fraction is cut toward zero: 2.9 gives 2 and -2.9 gives -2. record_number has already
    // turned away NaN and infinity.
    if (std::optional<double> n = ZolVariant::record_number(v)) return ZolValue::integer(int64_t(std::trunc(*n)));
    if (engine::is_string(v)) {
      bool ok = false;
      // The whole trimmed text must be an integer: " 42 " gives 42, while "4.5" does not parse and
      // ends as 0.
      const qint64 i = v.toString().trimmed().toLongLong(&ok);
      if (ok) return ZolValue::integer(i);
    }
    return ZolValue::integer(0);
  }
  if (type == QLatin1String("String")) return ZolValue::text(ZolVariant::plain_text(v));
  if (v.typeId() == QMetaType::Bool) return ZolValue::boolean(v.toBool());
  if (engine::is_number(v)) return ZolValue::boolean(v.toDouble() != 0.0);
  if (engine::is_string(v)) {
    const QString s = v.toString().trimmed().toLower();
    return ZolValue::boolean(s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("yes") ||
                             s == QLatin1String("on"));
  }
  return ZolValue::boolean(false);
}

std::optional<QVariant> ValueTarget::convert_special(const Field& f, const ZolValue& value) {
  // The entity's type plays no part here; fitting the value to it is left to the host and to
  // read_special.
  if (f.key == QLatin1String("Value")) return ZolVariant::to_variant(value);
  std::optional<QString> t = capitalised_word(ZolVariant::plain_text(value).trimmed());
  // Unlike read_type, an unreadable or unknown type name gives nullopt here instead of turning
  // into "Bool".
  if (!t) return std::nullopt;
  if (*t == QLatin1String("Integer") || *t == QLatin1String("Number")) return QStringLiteral("Int");
  if (*t == QLatin1String("Text")) return QStringLiteral("String");
  if (*t == QLatin1String("Bool") || *t == QLatin1String("Int") || *t == QLatin1String("String")) return *t;
  return std::nullopt;
}
