/*
 * Brings the type and the value of a Value entity into the form that hosts store. convert_value
 * compares the type name exactly and treats everything but "Int" and "String" as Bool, so a raw
 * type such as "integer" has to go through normalize_value_type first. Neither function reports
 * failure: what cannot be read as an Int or a Bool becomes 0 or false.
 */
#include "zollua/objects/world_host.h"

#include "engine/core/variant_util.h"
#include "zollua/zol_number_text.h"

#include <cmath>

namespace {

// All lower case, all upper case or capitalised; "iNT" is none of them.
bool plain_spelling(const QString& t) {
  if (t.isEmpty()) return true;
  const QString rest = t.mid(1);
  return t == t.toLower() || t == t.toUpper() || (t.at(0).isUpper() && rest == rest.toLower());
}

}  // namespace

QString WorldHost::normalize_value_type(const QVariant& type) {
  const QString raw = type.toString().trimmed();
  // The spelling is checked before the text is lowered, because afterwards "iNT" could not be told
  // from "int".
  if (!plain_spelling(raw)) return QStringLiteral("Bool");
  const QString t = raw.toLower();
  if (t == QLatin1String("int") || t == QLatin1String("integer") || t == QLatin1String("number")) {
    return QStringLiteral("Int");
  }
  if (t == QLatin1String("string") || t == QLatin1String("text")) return QStringLiteral("String");
  return QStringLiteral("Bool");
}

QVariant WorldHost::convert_value(const QVariant& value, const QString& type) {
  if (type == QLatin1String("Int")) {
    if (value.typeId() == QMetaType::Bool) return qint64(value.toBool() ? 1 : 0);
    if (engine::is_number(value)) {
      const double d = value.toDouble();
      // NaN and infinity have no integer form, so they become 0 before the cast; -2.9 becomes -2.
      return std::isfinite(d) ? qint64(std::trunc(d)) : qint64(0);
    }
    if (engine::is_string(value)) {
      bool ok = false;
      const qint64 i = value.toString().trimmed().toLongLong(&ok);
      return ok ? i : qint64(0);
    }
    return qint64(0);
  }
  if (type == QLatin1String("String")) {
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // QVariant's own text for the double 5.0 is "5"; real_plain keeps a digit after the point.
    if (value.typeId() == QMetaType::Double) return QString::fromStdString(ZolNumberText::real_plain(value.toDouble()));
    return value.toString();
  }
  if (value.typeId() == QMetaType::Bool) return value.toBool();
  if (engine::is_number(value)) return value.toDouble() != 0.0;
  if (engine::is_string(value)) {
    const QString s = value.toString().trimmed().toLower();
    return s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("yes") || s == QLatin1String("on");
  }
  return false;
}
