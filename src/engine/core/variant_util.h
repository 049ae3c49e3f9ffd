#pragma once

#include "engine/math/color.h"
#include "engine/math/math.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace engine {

// Typed reads of record fields with defaults. Numbers stored as texts read as
// numbers; NaN reads as the fallback.
double vget_double(const QVariantMap& m, const QString& key, double fallback = 0.0);
qint64 vget_int(const QVariantMap& m, const QString& key, qint64 fallback = 0);
bool vget_bool(const QVariantMap& m, const QString& key, bool fallback = false);
QString vget_string(const QVariantMap& m, const QString& key, const QString& fallback = QString());
QVariantMap vget_map(const QVariantMap& m, const QString& key);
QVariantList vget_list(const QVariantMap& m, const QString& key);

// One value with the same rules.
double to_double(const QVariant& v, double fallback = 0.0, bool* ok = nullptr);
qint64 to_int(const QVariant& v, qint64 fallback = 0, bool* ok = nullptr);
bool to_bool(const QVariant& v, bool fallback = false);
bool is_number(const QVariant& v);
bool is_integer(const QVariant& v);
bool is_string(const QVariant& v);
bool is_map(const QVariant& v);
bool is_list(const QVariant& v);

// Vectors as [x, y, z] lists (also read from {"x":..,"y":..,"z":..}).
QVariant vec3_to_variant(const vec3& v);
vec3 variant_to_vec3(const QVariant& v, const vec3& fallback = vec3(0.0f));
// Colours as "#RRGGBB" texts (also read from [r, g, b(, a)] lists in 0..1).
QVariant color_to_variant(const Color& c);
Color variant_to_color(const QVariant& v, const Color& fallback = Color());

// A copy that shares nothing with the original (maps and lists are rebuilt).
QVariant deep_copy(const QVariant& v);
QVariantMap deep_copy(const QVariantMap& m);

}  // namespace engine

Q_DECLARE_METATYPE(glm::vec3)
Q_DECLARE_METATYPE(engine::Color)
