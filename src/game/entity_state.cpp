/*
 * Turns Light and Value records into items of an id and a property map, and merges such items back
 * into a list of records. Both directions go through sent_props(), so a record is compared in the
 * same form in which it is sent. No state is kept between calls; the caller owns the list that
 * apply() edits in place.
 */
#include "game/entity_state.h"

#include "engine/core/variant_util.h"

#include <cmath>

namespace {
const QString K_ID = QStringLiteral("Id");
const QString K_TYPE = QStringLiteral("Type");

// Fills in a default for each absent property, so a record without Range and one with Range 10
// give the same map and do not count as different.
QVariantMap light_props(const QVariantMap& e) {
  return {{QStringLiteral("LightType"), engine::vget_string(e, QStringLiteral("LightType"), QStringLiteral("Point"))},
          {QStringLiteral("Color"), engine::vget_string(e, QStringLiteral("Color"), QStringLiteral("#FFFFFF"))},
          // The light nodes' own default, so a guest shows what the host shows.
          {QStringLiteral("Brightness"), engine::vget_double(e, QStringLiteral("Brightness"), 2.0)},
          {QStringLiteral("Range"), engine::vget_double(e, QStringLiteral("Range"), 10.0)},
          {QStringLiteral("Angle"), engine::vget_double(e, QStringLiteral("Angle"), 89.0)},
          {QStringLiteral("Facing"), engine::vget_string(e, QStringLiteral("Facing"), QStringLiteral("Top"))},
          {QStringLiteral("RotX"), engine::vget_double(e, QStringLiteral("RotX"), 0.0)},
          {QStringLiteral("RotY"), engine::vget_double(e, QStringLiteral("RotY"), 0.0)}};
}

// Gives one text per value whatever its stored type: 3.0 becomes "3", 2.5 stays "2.5", and an
// invalid or null value becomes an empty string.
QString value_text(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QString();
  if (v.typeId() == QMetaType::Double) {
    const double d = v.toDouble();
    if (d == double(qint64(d)) && std::abs(d) < 1e15) return QString::number(qint64(d));
    // Fourteen digits hide binary rounding: 0.1 + 0.2 gives "0.3".
    return QString::number(d, 'g', 14);
  }
  return v.toString();
}

// The properties the host streams for a Light (else a Value), defaults included.
QVariantMap sent_props(const QVariantMap& e) {
  if (engine::vget_string(e, K_TYPE) == QLatin1String("Light")) return light_props(e);
  return {{QStringLiteral("Value"), value_text(e.value(QStringLiteral("Value")))}};
}
}  // namespace

namespace EntityState {

QVariantList items_of(const QVariantList& entities) {
  QVariantList items;
  for (const QVariant& v : entities) {
    const QVariantMap e = v.toMap();
    const QString type = engine::vget_string(e, K_TYPE);
    if (type != QLatin1String("Light") && type != QLatin1String("Value")) continue;
    items << QVariantMap{{QStringLiteral("id"), engine::vget_string(e, K_ID)}, {QStringLiteral("p"), sent_props(e)}};
  }
  return items;
}

// Malformed items are skipped one by one, so the rest still apply. An id that matches no entity
// changes nothing.
QList<int> apply(QVariantList& entities, const QVariantMap& data) {
  QList<int> changed;
  const QVariant items = data.value(QStringLiteral("items"));
  if (!engine::is_list(items)) return changed;
  for (const QVariant& v : items.toList()) {
    if (!engine::is_map(v)) continue;
    const QVariantMap item = v.toMap();
    const QString id = engine::vget_string(item, QStringLiteral("id"));
    const QVariant p = item.value(QStringLiteral("p"));
    if (id.isEmpty() || !engine::is_map(p)) continue;
    for (int i = 0; i < entities.size(); ++i) {
      QVariantMap e = entities[i].toMap();
      if (engine::vget_string(e, K_ID) != id) continue;
      const QVariantMap props = p.toMap();
      // Compared with what the record means, defaults included, as the host sends it.
      const QVariantMap shown = sent_props(e);
      bool differs = false;
      for (auto it = props.constBegin(); it != props.constEnd(); ++it) {
        // A Value stored as the number 5 shows as "5", so an incoming "5" is no change. A key that
        // sent_props() does not give is compared with the raw record instead.
        if (shown.value(it.key(), e.value(it.key())) == it.value()) continue;
        e.insert(it.key(), it.value());
        differs = true;
      }
      // The host repeats every state twice a second: only a real change counts.
      if (!differs) break;
      // e is a copy, so the edits reach the list only through this assignment.
      entities[i] = e;
      // Two items with the same id may both change one entity; its index is still listed once.
      if (!changed.contains(i)) changed << i;
      break;
    }
  }
  return changed;
}

}  // namespace EntityState
