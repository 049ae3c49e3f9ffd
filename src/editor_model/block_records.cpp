/*
 * Turns blocks between the capitalised entry that files carry and the lower-case record the editor
 * keeps. One table, field_defs, gives each field's two spellings, its kind and its fallback.
 * metadata_from_entry walks that table to read an entry, while block_entry writes the fields by
 * hand, takes the pose from the scene node and uses the table's keys only to tell what belongs in
 * `_meta`. sanitize_blocks_data works on raw entries and knows just the capitalised spelling. The
 * lists derived from the table are built once, on first use.
 */
#include "editor_model/block_records.h"

#include "engine/core/variant_util.h"
#include "engine/scene/node3d.h"
#include "world/seat_block.h"
#include "world/spawn_block.h"

#include <cmath>

using engine::deep_copy;

namespace {

// How a found value is converted: Text, Real and Bool force a type, AsStored keeps whatever type
// came in (a size may stay a text), and OpsList turns anything but a list into an empty one.
enum class Kind { Text, Real, Bool, AsStored, OpsList };

// `fallback` stands in for a field the entry lacks; for Bool it is also passed to the conversion
// of a value that is there.
struct FieldDef {
  const char* record_key;
  const char* metadata_key;
  Kind kind;
  QVariant fallback;
};

const QList<FieldDef>& field_defs() {
  static const QList<FieldDef> s = {
      {"Id", "id", Kind::Text, QString()},
      {"Name", "name", Kind::Text, QStringLiteral("Brick")},
      {"Type", "type", Kind::Text, QStringLiteral("Cube")},
      {"Material", "material", Kind::AsStored, QStringLiteral("Plastic")},
      {"Color", "color", Kind::AsStored, QStringLiteral("#FFFFFF")},
      {"Transparency", "transparency", Kind::AsStored, 0.0},
      {"ParentId", "parent_id", Kind::AsStored, QString()},
      {"X", "x", Kind::Real, 0.0},
      {"Y", "y", Kind::Real, 0.0},
      {"Z", "z", Kind::Real, 0.0},
      {"SizeX", "size_x", Kind::AsStored, 1.0},
      {"SizeY", "size_y", Kind::AsStored, 1.0},
      {"SizeZ", "size_z", Kind::AsStored, 1.0},
      {"RotX", "rot_x", Kind::AsStored, 0.0},
      {"RotY", "rot_y", Kind::AsStored, 0.0},
      {"RotZ", "rot_z", Kind::AsStored, 0.0},
      {"Anchored", "anchored", Kind::Bool, true},
      {"CanCollide", "can_collide", Kind::Bool, true},
      {"Locked", "locked", Kind::Bool, false},
      {"SculptNegate", "sculpt_negate", Kind::Bool, false},
      {"SculptRole", "sculpt_role", Kind::Text, QString()},
      {"SculptureOps", "sculpture_ops", Kind::OpsList, QVariantList()},
      // Read through the older negated key when absent (see metadata_from_entry).
      {"SculptureUseSingleColor", "sculpture_use_single_color", Kind::Bool, false},
  };
  return s;
}

QString text_of(const QVariant& v) {
  if (v.isNull()) return QString();
  return v.toString();
}

QVariant real_of(const QVariant& v) { return engine::to_double(v, 0.0); }

// A value that has a key in either spelling, capitalised first.
const QVariant* find_either(const QVariantMap& m, const QString& a, const QString& b) {
  // A key that is present counts as found even when its value is null, so the fallback is not used
  // then. The pointer aims into `m` and lasts only while that map is alive and unchanged.
  auto it = m.constFind(a);
  if (it != m.constEnd()) return &it.value();
  it = m.constFind(b);
  if (it != m.constEnd()) return &it.value();
  return nullptr;
}

}  // namespace

// Same order and length as field_defs(): metadata_from_entry uses one index for both lists.
const QList<BlockRecords::Field>& BlockRecords::fields() {
  static const QList<Field> f = [] {
    QList<Field> out;
    for (const FieldDef& s : field_defs()) out.append({QString::fromLatin1(s.record_key), QString::fromLatin1(s.metadata_key)});
    return out;
  }();
  return f;
}

const QStringList& BlockRecords::metadata_keys() {
  static const QStringList k = [] {
    QStringList out;
    for (const FieldDef& s : field_defs()) out.append(QString::fromLatin1(s.metadata_key));
    return out;
  }();
  return k;
}

QVariantMap BlockRecords::metadata_from_entry(const QVariantMap& entry) {
  QVariantMap out;
  // `_meta` is unpacked first and the table's fields are written over it, so a `size_x` inside
  // `_meta` loses even to a fallback.
  auto meta = entry.constFind(QStringLiteral("_meta"));
  if (meta != entry.constEnd() && engine::is_map(*meta)) out = deep_copy(meta->toMap());

  const QList<Field>& keys = fields();
  const QList<FieldDef>& defs = field_defs();
  for (int i = 0; i < defs.size(); ++i) {
    const FieldDef& s = defs[i];
    const QVariant* found = find_either(entry, keys[i].record_key, keys[i].metadata_key);
    QVariant v;
    if (!found) {
      v = s.fallback;
      // The older key means the opposite: SculptureSeparatedColors true gives false here. With
      // neither key present the fallback, false, stays.
      if (s.kind == Kind::Bool && keys[i].metadata_key == QLatin1String("sculpture_use_single_color")) {
        if (const QVariant* old = find_either(entry, QStringLiteral("SculptureSeparatedColors"),
                                              QStringLiteral("sculpture_separated_colors")))
          v = !engine::to_bool(*old, false);
      }
    } else {
      switch (s.kind) {
        case Kind::Text: v = text_of(*found); break;
        case Kind::Real: v = real_of(*found); break;
        case Kind::Bool: v = engine::to_bool(*found, s.fallback.toBool()); break;
        case Kind::AsStored: v = *found; break;
        case Kind::OpsList: v = engine::is_list(*found) ? deep_copy(*found) : QVariant(QVariantList()); break;
      }
    }
    out.insert(keys[i].metadata_key, v);
  }

  // Spawn and seat blocks have their own height, but an entry may carry the plain 1.0 or no height
  // at all, which the table fills with 1.0. A number within 0.001 of 1 is replaced by the type's
  // thickness: 1.0005 is replaced, 1.002 is kept.
  const QString type = out.value(QStringLiteral("type")).toString();
  double thin = 0.0;
  if (type == QLatin1String("SpawnBlock")) thin = SpawnBlock::THICKNESS;
  if (type == QLatin1String("SeatBlock")) thin = SeatBlock::SEAT_THICKNESS;
  if (thin > 0.0) {
    const QVariant sy = out.value(QStringLiteral("size_y"));
    if (engine::is_number(sy) && std::abs(sy.toDouble() - 1.0) < 0.001) out.insert(QStringLiteral("size_y"), thin);
  }
  return out;
}

QVariantMap BlockRecords::block_entry(const QVariantMap& record, const engine::Node3D& node) {
  // A null counts as missing here, while an empty text is kept: an empty name is written as empty,
  // not as Brick.
  auto text = [&](const char* key, const QString& fallback) {
    auto it = record.constFind(QString::fromLatin1(key));
    return it == record.constEnd() || it->isNull() ? fallback : it->toString();
  };
  // Scripts and tools flip these on the node directly, so the node wins.
  auto flag_node_first = [&](const char* key, bool fallback) {
    const QString k = QString::fromLatin1(key);
    if (node.has_meta(k)) return engine::to_bool(node.get_meta(k), fallback);
    if (record.contains(k)) return engine::to_bool(record.value(k), fallback);
    return fallback;
  };

  QVariantMap out;
  out.insert(QStringLiteral("Id"), text("id", QString()));
  out.insert(QStringLiteral("Name"), text("name", QStringLiteral("Brick")));
  out.insert(QStringLiteral("Type"), text("type", QStringLiteral("Cube")));
  out.insert(QStringLiteral("Material"), text("material", QStringLiteral("Plastic")));
  out.insert(QStringLiteral("Color"), text("color", QStringLiteral("#FFFFFF")));
  out.insert(QStringLiteral("Transparency"), engine::vget_double(record, QStringLiteral("transparency"), 0.0));
  out.insert(QStringLiteral("ParentId"), text("parent_id", QString()));

  // The pose comes from the node alone, its scale being the size. The record's own x, size_x or
  // rot_x is not read, so it may lag behind the node.
  const engine::vec3 pos = node.position();
  const engine::vec3 scale = node.scale();
  const engine::vec3 rot = node.rotation();
  out.insert(QStringLiteral("X"), double(pos.x));
  out.insert(QStringLiteral("Y"), double(pos.y));
  out.insert(QStringLiteral("Z"), double(pos.z));
  out.insert(QStringLiteral("SizeX"), double(scale.x));
  out.insert(QStringLiteral("SizeY"), double(scale.y));
  out.insert(QStringLiteral("SizeZ"), double(scale.z));
  out.insert(QStringLiteral("RotX"), double(rot.x));
  out.insert(QStringLiteral("RotY"), double(rot.y));
  out.insert(QStringLiteral("RotZ"), double(rot.z));

  out.insert(QStringLiteral("Anchored"), flag_node_first("anchored", true));
  out.insert(QStringLiteral("CanCollide"), flag_node_first("can_collide", true));
  out.insert(QStringLiteral("Locked"), flag_node_first("locked", false));

  // The reverse order of the flags above: the record decides, and the node's metadata is asked
  // only when the record has no such key.
  const QString negate = QStringLiteral("sculpt_negate");
  const QString role = QStringLiteral("sculpt_role");
  bool negated = false;
  if (record.contains(negate)) negated = engine::to_bool(record.value(negate), false);
  else if (node.has_meta(negate)) negated = engine::to_bool(node.get_meta(negate), false);
  out.insert(QStringLiteral("SculptNegate"), negated);
  QString sculpt_role;
  if (record.contains(role)) sculpt_role = text_of(record.value(role));
  else if (node.has_meta(role)) sculpt_role = text_of(node.get_meta(role));
  out.insert(QStringLiteral("SculptRole"), sculpt_role);

  const QVariant ops = record.value(QStringLiteral("sculpture_ops"));
  out.insert(QStringLiteral("SculptureOps"), engine::is_list(ops) ? deep_copy(ops) : QVariant(QVariantList()));
  out.insert(QStringLiteral("SculptureUseSingleColor"),
             engine::vget_bool(record, QStringLiteral("sculpture_use_single_color"), false));

  // Keys outside the table travel in `_meta`. A record's `glow` of 2 goes out as `_meta` {glow:
  // 2}, and metadata_from_entry puts it back at the top level.
  QVariantMap meta;
  const QStringList& skip = metadata_keys();
  for (auto it = record.constBegin(); it != record.constEnd(); ++it) {
    if (!skip.contains(it.key())) meta.insert(it.key(), deep_copy(it.value()));
  }
  out.insert(QStringLiteral("_meta"), meta);
  return out;
}

QVariantList& BlockRecords::sanitize_blocks_data(QVariantList& blocks) {
  static const QStringList numeric = {
      QStringLiteral("X"),     QStringLiteral("Y"),     QStringLiteral("Z"),     QStringLiteral("RotX"),
      QStringLiteral("RotY"),  QStringLiteral("RotZ"),  QStringLiteral("SizeX"), QStringLiteral("SizeY"),
      QStringLiteral("SizeZ"), QStringLiteral("Transparency")};
  for (QVariant& item : blocks) {
    if (!engine::is_map(item)) continue;
    // `m` is a copy, put back into the list only after a change, so other entries are not
    // rewritten. Values that are neither number nor text are left alone, and a missing key is not
    // added.
    QVariantMap m = item.toMap();
    bool changed = false;
    for (const QString& key : numeric) {
      auto it = m.find(key);
      if (it == m.end()) continue;
      if (engine::is_number(*it)) {
        if (!std::isfinite(it->toDouble())) {
          *it = 0.0;
          changed = true;
        }
      } else if (engine::is_string(*it)) {
        // Spaces around the number are allowed: " 2.5 " becomes 2.5. A text that does not parse,
        // such as "wide", becomes 0.0, and so does "inf", which parses but is not finite.
        bool ok = false;
        const double d = it->toString().trimmed().toDouble(&ok);
        *it = (ok && std::isfinite(d)) ? d : 0.0;
        changed = true;
      }
    }
    if (changed) item = m;
  }
  return blocks;
}
