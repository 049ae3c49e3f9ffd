/*
 * Reads loosely typed QVariant values as numbers, booleans, texts, containers, vectors and
 * colours, answering with a fallback or an empty container when the stored type does not fit. The
 * type tests look at the stored type id, so they say what a value is, not what Qt could convert it
 * to. The vget functions look a key up and then apply those tests or one of the to_ converters.
 * The two deep_copy overloads call each other to walk nested maps and lists.
 */
#include "engine/core/variant_util.h"

#include <cmath>
#include <limits>

namespace engine {

// Bool is not in this list, so to_double, to_bool and vget_string each handle it in a case of
// their own.
bool is_number(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong: return true;
    default: return false;
  }
}

bool is_integer(const QVariant& v) { return is_number(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float; }
bool is_string(const QVariant& v) { return v.typeId() == QMetaType::QString; }
bool is_map(const QVariant& v) { return v.typeId() == QMetaType::QVariantMap; }
// A QStringList counts too; callers read it through toList(), which wraps each text in a QVariant.
bool is_list(const QVariant& v) { return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList; }

double to_double(const QVariant& v, double fallback, bool* ok) {
  bool good = false;
  double d = fallback;
  if (v.typeId() == QMetaType::Double) {
    // What files and records hold nearly always: read in place, with no pass
    // through the conversion of any type to any other.
    d = *static_cast<const double*>(v.constData());
    good = true;
  } else if (is_number(v)) {
    d = v.toDouble();
    good = true;
  } else if (v.typeId() == QMetaType::Bool) {
    d = v.toBool() ? 1.0 : 0.0;
    good = true;
  } else if (v.typeId() == QMetaType::QString) {
    d = v.toString().trimmed().toDouble(&good);
  }
  // A text that does not parse has already overwritten d with 0, so the fallback itself is
  // returned rather than d. Infinity passes here; to_int rejects it for itself.
  if (!good || std::isnan(d)) {
    if (ok) *ok = false;
    return fallback;
  }
  if (ok) *ok = true;
  return d;
}

// Stored integers skip the detour through double, which would round values beyond 2^53. The rest
// go through to_double and are cut toward zero: 2.9 gives 2, -2.9 gives -2, and the text " 12 "
// gives 12.
qint64 to_int(const QVariant& v, qint64 fallback, bool* ok) {
  if (is_integer(v)) {
    if (ok) *ok = true;
    return v.toLongLong();
  }
  bool good = false;
  const double d = to_double(v, 0.0, &good);
  if (!good || !std::isfinite(d)) {
    if (ok) *ok = false;
    return fallback;
  }
  if (ok) *ok = true;
  // Converting a real beyond the 64-bit range is undefined: clamp it first.
  if (d >= 9223372036854775808.0) return std::numeric_limits<qint64>::max();
  // The two limits differ on purpose: -2^63 is a valid qint64, so only values below it are
  // clamped, while 2^63 is already one too many.
  if (d < -9223372036854775808.0) return std::numeric_limits<qint64>::min();
  return qint64(d);
}

// Texts are matched whole after trimming and lowercasing: " TRUE " is true, but "yes" or "2" gives
// the fallback, although the number 2 is true.
bool to_bool(const QVariant& v, bool fallback) {
  switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::QString: {
      const QString s = v.toString().trimmed().toLower();
      if (s == QLatin1String("true") || s == QLatin1String("1")) return true;
      if (s == QLatin1String("false") || s == QLatin1String("0")) return false;
      return fallback;
    }
    default:
      if (is_number(v)) return v.toDouble() != 0.0;
      return fallback;
  }
}

double vget_double(const QVariantMap& m, const QString& key, double fallback) {
  auto it = m.constFind(key);
  return it == m.constEnd() ? fallback : to_double(*it, fallback);
}

// The ok flag is not passed on, so a missing key and an unreadable value look the same to the
// caller.
qint64 vget_int(const QVariantMap& m, const QString& key, qint64 fallback) {
  auto it = m.constFind(key);
  return it == m.constEnd() ? fallback : to_int(*it, fallback);
}

bool vget_bool(const QVariantMap& m, const QString& key, bool fallback) {
  auto it = m.constFind(key);
  return it == m.constEnd() ? fallback : to_bool(*it, fallback);
}

QString vget_string(const QVariantMap& m, const QString& key, const QString& fallback) {
  auto it = m.constFind(key);
  if (it == m.constEnd() || it->isNull()) return fallback;
  if (it->typeId() == QMetaType::QString) return it->toString();
  // Numbers and booleans are written out as text; maps, lists and other types give the fallback.
  if (is_number(*it) || it->typeId() == QMetaType::Bool) return it->toString();
  return fallback;
}

QVariantMap vget_map(const QVariantMap& m, const QString& key) {
  auto it = m.constFind(key);
  return (it != m.constEnd() && is_map(*it)) ? it->toMap() : QVariantMap();
}

QVariantList vget_list(const QVariantMap& m, const QString& key) {
  auto it = m.constFind(key);
  return (it != m.constEnd() && is_list(*it)) ? it->toList() : QVariantList();
}

QVariant vec3_to_variant(const vec3& v) { return QVariantList{double(v.x), double(v.y), double(v.z)}; }

// A list with fewer than three elements gives the whole fallback, but one unreadable component
// falls back alone: [1, "x", 3] with a zero fallback gives (1, 0, 3). Missing map keys behave the
// same way, and elements past the third are ignored.
vec3 variant_to_vec3(const QVariant& v, const vec3& fallback) {
  if (is_list(v)) {
    const QVariantList l = v.toList();
    if (l.size() < 3) return fallback;
    return vec3(float(to_double(l[0], fallback.x)), float(to_double(l[1], fallback.y)), float(to_double(l[2], fallback.z)));
  }
  if (is_map(v)) {
    const QVariantMap m = v.toMap();
    return vec3(float(vget_double(m, QStringLiteral("x"), fallback.x)), float(vget_double(m, QStringLiteral("y"), fallback.y)),
                float(vget_double(m, QStringLiteral("z"), fallback.z)));
  }
  if (v.canConvert<vec3>()) return v.value<vec3>();
  return fallback;
}

QVariant color_to_variant(const Color& c) { return c.to_html(); }

// The fallback covers only the value as a whole. An unreadable channel reads as 1, as does a
// missing alpha: [0.5, "x", 0] gives (0.5, 1, 0, 1).
Color variant_to_color(const QVariant& v, const Color& fallback) {
  if (is_string(v)) return Color::from_hex_or(v.toString(), fallback);
  if (is_list(v)) {
    const QVariantList l = v.toList();
    if (l.size() < 3) return fallback;
    return Color(float(to_double(l[0], 1)), float(to_double(l[1], 1)), float(to_double(l[2], 1)),
                 l.size() > 3 ? float(to_double(l[3], 1)) : 1.0f);
  }
  return fallback;
}

QVariantMap deep_copy(const QVariantMap& m) {
  QVariantMap out;
  // The source iterates in key order, so every new key belongs at the end and the hint spares a
  // search.
  for (auto it = m.constBegin(); it != m.constEnd(); ++it) out.insert(out.cend(), it.key(), deep_copy(it.value()));
  return out;
}

QVariant deep_copy(const QVariant& v) {
  if (is_map(v)) return deep_copy(v.toMap());
  // Tests for QVariantList rather than is_list, so that a QStringList keeps its type and is
  // returned as it is.
  if (v.typeId() == QMetaType::QVariantList) {
    QVariantList out;
    const QVariantList l = v.toList();
    out.reserve(l.size());
    for (const QVariant& e : l) out.append(deep_copy(e));
    return out;
  }
  return v;
}

}  // namespace engine
