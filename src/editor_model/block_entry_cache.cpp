#include "editor_model/block_entry_cache.h"

#include "engine/scene/node3d.h"
#include "world/block_node_factory.h"

#include <cstring>

namespace {

using Field = BlockRecord::Field;

// The flags record_of takes from the node rather than the record.
constexpr std::array<Field, 5> NODE_FLAGS = {Field::Anchored, Field::CanCollide, Field::Locked, Field::SculptNegate,
                                             Field::SculptRole};

bool same_bits(const engine::vec3& a, const engine::vec3& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

// Equal in type and value. Numbers compare by their bits so that 1 and 1.0,
// or 0.0 and -0.0, never pass for each other; containers only when shared
// (a copy of the same list), which is what an untouched record holds.
bool same(const QVariant& a, const QVariant& b) {
  // The same bits are the same value: an inline number, or a shared payload.
  if (std::memcmp(&a.data_ptr(), &b.data_ptr(), sizeof(QVariant::Private)) == 0) return true;
  if (a.metaType() != b.metaType()) return false;
  switch (a.typeId()) {
    case QMetaType::UnknownType:
      return true;
    case QMetaType::Double: {
      const double x = a.toDouble(), y = b.toDouble();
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
      return a == b;
    case QMetaType::QVariantMap:
      return a.toMap().isSharedWith(b.toMap());
    case QMetaType::QVariantList:
      return a.toList().isSharedWith(b.toList());
    default:
      return false;
  }
}

bool same_text(const QString& a, const QString& b) { return a.isSharedWith(b) || a == b; }

bool same_record(const BlockRecord& a, const BlockRecord& b) {
  return a.given == b.given && same_text(a.id, b.id) && same_text(a.name, b.name) && same_text(a.type, b.type) &&
         same(a.material, b.material) &&
         same(a.color, b.color) && same(a.transparency, b.transparency) && same(a.parent_id, b.parent_id) &&
         std::memcmp(&a.x, &b.x, sizeof(double)) == 0 && std::memcmp(&a.y, &b.y, sizeof(double)) == 0 &&
         std::memcmp(&a.z, &b.z, sizeof(double)) == 0 && same(a.size_x, b.size_x) && same(a.size_y, b.size_y) &&
         same(a.size_z, b.size_z) && same(a.rot_x, b.rot_x) && same(a.rot_y, b.rot_y) && same(a.rot_z, b.rot_z) &&
         a.anchored == b.anchored && a.can_collide == b.can_collide && a.locked == b.locked &&
         a.sculpt_negate == b.sculpt_negate && same_text(a.sculpt_role, b.sculpt_role) &&
         a.sculpture_ops.isSharedWith(b.sculpture_ops) && a.sculpture_use_single_color == b.sculpture_use_single_color &&
         a.extra.isSharedWith(b.extra);
}

}  // namespace

std::array<QVariant, 5> BlockEntryCache::flags_of(const engine::Node3D& node) {
  // A node holds no invalid value, so an invalid one here means an absent flag.
  std::array<QVariant, 5> out;
  for (size_t i = 0; i < NODE_FLAGS.size(); ++i) out[i] = node.get_meta(BlockRecord::metadata_key(NODE_FLAGS[i]));
  return out;
}

bool BlockEntryCache::still_fits(Made& made, const engine::Node3D& node, const BlockRecord& stored) {
  if (!same_bits(made.position, node.position()) || !same_bits(made.scale, node.scale()) ||
      !same_bits(made.rotation, node.rotation()) || !same_record(made.stored, stored))
    return false;
  // Metadata unwritten since: the flags are as they were. After a write only
  // the flags the entry reads decide.
  if (node.meta_revision() == made.meta_revision) return true;
  for (size_t i = 0; i < NODE_FLAGS.size(); ++i) {
    if (!same(made.flags[i], node.get_meta(BlockRecord::metadata_key(NODE_FLAGS[i])))) return false;
  }
  made.meta_revision = node.meta_revision();
  return true;
}

bool BlockEntryCache::holds(const engine::Node3D& node, const QVariantMap& entry, const BlockRecord& stored) {
  auto it = _made.find(&node);
  return it != _made.end() && it->second.entry.isSharedWith(entry) && still_fits(it->second, node, stored);
}

QVariantMap BlockEntryCache::entry(const engine::Node3D& node, const BlockRecord& stored) {
  auto it = _made.find(&node);
  if (it != _made.end() && still_fits(it->second, node, stored)) return it->second.entry;
  QVariantList one{BlockNodeFactory::record_of(node, stored).to_entry()};
  if (_form == Form::Document) BlockRecord::clean_numbers(one);
  Made made{stored, node.position(), node.scale(), node.rotation(), flags_of(node), node.meta_revision(), one.first().toMap()};
  QVariantMap entry = made.entry;
  _made.insert_or_assign(&node, std::move(made));
  return entry;
}
