/*
 * Compares two block records field by field, going down into nested lists and maps through same(),
 * which calls same_list() and same_map(), which call it again. Shared data is accepted before any
 * content is read, so records that still share their payloads compare quickly. Types that same()
 * does not handle count as different, which errs towards reporting a change.
 */
#include "editor_model/same_block_state.h"

#include <cstring>

namespace {

bool same(const QVariant& a, const QVariant& b);

// Entries read back from a snapshot hold copies of the lists and maps.
bool same_list(const QVariantList& a, const QVariantList& b) {
  if (a.isSharedWith(b)) return true;
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (!same(a[i], b[i])) return false;
  }
  return true;
}

bool same_map(const QVariantMap& a, const QVariantMap& b) {
  if (a.isSharedWith(b)) return true;
  if (a.size() != b.size()) return false;
  // QMap iterates in key order, so equal maps line up entry by entry, and the size check keeps y
  // from running past its end. {a, b} against {a, c} fails at the second key.
  for (auto x = a.constBegin(), y = b.constBegin(); x != a.constEnd(); ++x, ++y) {
    if (x.key() != y.key() || !same(x.value(), y.value())) return false;
  }
  return true;
}

// Equal in type and value. Numbers compare by their bits so that 1 and 1.0,
// or 0.0 and -0.0, never pass for each other.
bool same(const QVariant& a, const QVariant& b) {
  // The same bits are the same value: an inline number, or a shared payload.
  if (std::memcmp(&a.data_ptr(), &b.data_ptr(), sizeof(QVariant::Private)) == 0) return true;
  // Differing bits prove nothing yet, since equal strings may sit in separate buffers. From here
  // the type decides how to compare; an int 1 and a double 1.0 part on this line.
  if (a.metaType() != b.metaType()) return false;
  switch (a.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
      return true;
    case QMetaType::Double: {
      const double x = a.toDouble(), y = b.toDouble();
      // A NaN equals itself here if the bits match, which == would deny.
      return std::memcmp(&x, &y, sizeof(x)) == 0;
    }
    case QMetaType::Float: {
      const float x = a.toFloat(), y = b.toFloat();
      return std::memcmp(&x, &y, sizeof(x)) == 0;
    }
    case QMetaType::QString:
      return a.toString() == b.toString();
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      // Both sides have the same type by now, so == makes no conversion between number types.
      return a == b;
    case QMetaType::QVariantMap:
      return same_map(a.toMap(), b.toMap());
    case QMetaType::QVariantList:
      return same_list(a.toList(), b.toList());
    default:
      return false;
  }
}

bool same_text(const QString& a, const QString& b) { return a.isSharedWith(b) || a == b; }

}  // namespace

bool same_block_state(const BlockRecord& a, const BlockRecord& b) {
  // Every term must hold, so a field added to BlockRecord needs a term here, or two records that
  // differ only in it pass for one state. The coordinates are plain doubles and compare by bits
  // directly; fields held as QVariant go through same().
  return a.given == b.given && same_text(a.id, b.id) && same_text(a.name, b.name) && same_text(a.type, b.type) &&
         same(a.material, b.material) &&
         same(a.color, b.color) && same(a.transparency, b.transparency) && same(a.parent_id, b.parent_id) &&
         std::memcmp(&a.x, &b.x, sizeof(double)) == 0 && std::memcmp(&a.y, &b.y, sizeof(double)) == 0 &&
         std::memcmp(&a.z, &b.z, sizeof(double)) == 0 && same(a.size_x, b.size_x) && same(a.size_y, b.size_y) &&
         same(a.size_z, b.size_z) && same(a.rot_x, b.rot_x) && same(a.rot_y, b.rot_y) && same(a.rot_z, b.rot_z) &&
         a.anchored == b.anchored && a.can_collide == b.can_collide && a.locked == b.locked &&
         a.sculpt_negate == b.sculpt_negate && same_text(a.sculpt_role, b.sculpt_role) &&
         same_list(a.sculpture_ops, b.sculpture_ops) && a.sculpture_use_single_color == b.sculpture_use_single_color &&
         same_map(a.extra, b.extra);
}

