/*
 * Converts between script values and QVariants with two recursive walkers, and holds the shared
 * readings of numbers, flags and texts. The public conversions start the walkers at depth 0, and
 * each nested container adds one. A round trip is not exact: a table leaves as a map with text
 * keys, so the integer key 1 comes back as the text "1", and a list returns as a map.
 */
#include "zollua/objects/zol_variant.h"

#include "engine/core/variant_util.h"
#include "zollua/objects/zollua_api.h"
#include "zollua/zol_number_text.h"
#include "zollua/zol_string.h"
#include "zollua/zol_table.h"

#include <QVariantList>
#include <QVariantMap>
#include <cmath>

namespace {

// Containers at depths 0 to 7 are filled and one at depth 8 comes out empty, so a table that holds
// itself still ends the recursion.
constexpr int MAX_DEPTH = 8;

QVariant to_variant_at(const ZolValue& v, int depth) {
  switch (v.kind()) {
    case ZolKind::Nil: return {};
    case ZolKind::Bool: return v.as_bool();
    case ZolKind::Int: return qint64(v.as_int());
    case ZolKind::Real: return v.as_real();
    case ZolKind::Text: return v.to_qstring();
    case ZolKind::Table: {
      QVariantMap m;
      if (depth >= MAX_DEPTH) return m;
      const ZolTable* t = v.table();
      for (int64_t i = 0; i < t->size(); ++i) {
        const ZolValue& value = t->value_at(i);
        if (value.is_nil()) continue;
        // Distinct script keys can share one text: the integer 1 and the text "1" both become "1",
        // and the entry visited later replaces the earlier one.
        m.insert(ZolLuaAPI::value_to_string(t->key_at(i)), to_variant_at(value, depth + 1));
      }
      return m;
    }
    default: return ZolLuaAPI::value_to_string(v);
  }
}

ZolValue from_variant_at(const QVariant& v, int depth) {
  switch (v.typeId()) {
    case QMetaType::UnknownType: return {};
    case QMetaType::Nullptr: return {};
    case QMetaType::Bool: return ZolValue::boolean(v.toBool());
    case QMetaType::QString: return ZolValue::text(v.toString());
    case QMetaType::Double:
    case QMetaType::Float: return ZolValue::real(v.toDouble());
    case QMetaType::QVariantMap: {
      ZolValue t = ZolValue::new_table();
      if (depth >= MAX_DEPTH) return t;
      const QVariantMap m = v.toMap();
      for (auto it = m.constBegin(); it != m.constEnd(); ++it) {
        t.table()->set(ZolValue::text(it.key()), from_variant_at(it.value(), depth + 1));
      }
      return t;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
      ZolValue t = ZolValue::new_table();
      if (depth >= MAX_DEPTH) return t;
      const QVariantList l = v.toList();
      // Script lists count from 1, so item 0 of the list goes under key 1.
      for (int i = 0; i < l.size(); ++i) t.table()->set(ZolValue::integer(i + 1), from_variant_at(l[i], depth + 1));
      return t;
    }
    default:
      // Double and Float have their own cases above, so the numbers that get here are taken as
      // integers.
      if (engine::is_number(v)) return ZolValue::integer(v.toLongLong());
      if (v.canConvert<engine::vec3>()) {
        const engine::vec3 p = v.value<engine::vec3>();
        return ZolVariant::vec3_table(p.x, p.y, p.z);
      }
      return ZolValue::text(v.toString());
  }
}

}  // namespace

QVariant ZolVariant::to_variant(const ZolValue& v) { return to_variant_at(v, 0); }

ZolValue ZolVariant::from_variant(const QVariant& v) { return from_variant_at(v, 0); }

std::optional<double> ZolVariant::number(const ZolValue& v) {
  if (v.is_number()) return v.number();
  return std::nullopt;
}

// Spaces around the text are ignored, but the rest must parse completely: " 2.5 " gives 2.5 and
// "2.5x" gives nullopt.
std::optional<double> ZolVariant::number_or_numeric_text(const ZolValue& v) {
  if (v.is_number()) return v.number();
  if (v.is_text()) {
    bool ok = false;
    const double d = v.to_qstring().trimmed().toDouble(&ok);
    if (ok) return d;
  }
  return std::nullopt;
}

bool ZolVariant::flag(const ZolValue& v) {
  if (v.kind() == ZolKind::Bool) return v.as_bool();
  // Numbers are tested ahead of truthy() so that 0 and 0.0 count as false.
  if (v.is_number()) return v.number() != 0.0;
  return v.truthy();
}

QString ZolVariant::plain_text(const ZolValue& v) {
  if (v.kind() == ZolKind::Real) return QString::fromStdString(ZolNumberText::real_plain(v.as_real()));
  return ZolLuaAPI::value_to_string(v);
}

QString ZolVariant::plain_text(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: return {};
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float: return QString::fromStdString(ZolNumberText::real_plain(v.toDouble()));
    default: return v.toString();
  }
}

std::optional<double> ZolVariant::record_number(const QVariant& v) {
  if (!engine::is_number(v)) return std::nullopt;
  const double d = v.toDouble();
  // Rejecting NaN and infinity here lets callers such as ValueTarget::read_special truncate the
  // result without a check of their own.
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

ZolValue ZolVariant::vec3_table(double x, double y, double z) {
  ZolValue t = ZolValue::new_table();
  t.table()->set("x", ZolValue::real(x));
  t.table()->set("y", ZolValue::real(y));
  t.table()->set("z", ZolValue::real(z));
  return t;
}

// Returns false and leaves out untouched when the value is not a table; otherwise it fills all
// three parts. With fallback 0, a table with x = 1 and Y = 2 gives 1, 2, 0.
bool ZolVariant::read_vec3(const ZolValue& table, double fallback, double out[3]) {
  if (table.kind() != ZolKind::Table) return false;
  static const char* lower[3] = {"x", "y", "z"};
  static const char* upper[3] = {"X", "Y", "Z"};
  const ZolTable* t = table.table();
  for (int i = 0; i < 3; ++i) {
    ZolValue part = t->get(lower[i]);
    // The upper-case key is tried only when the lower-case one is nil. An x that holds a text
    // therefore hides a numeric X, and the part becomes the fallback.
    if (part.is_nil()) part = t->get(upper[i]);
    // A part that is not a number counts as missing.
    out[i] = part.is_number() ? part.number() : fallback;
  }
  return true;
}
