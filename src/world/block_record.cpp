/*
 * Converts a block between a typed struct and the two dictionary spellings used around it, through
 * one table of key pairs indexed by the Field enum. The lookup tables are built from that table
 * once. Reading walks a dictionary, sorts its keys into fields, extras and older flags, and passes
 * each field found to the typed setter, which converts it and sets its bit in the held mask.
 * Writing goes the other way, either with every field filled in or with only the held ones. The
 * scene accessors and the clean-up at the end limit or repair numbers that the stored form keeps
 * as they came.
 */
#include "world/block_record.h"

#include "engine/core/variant_util.h"
#include "world/seat_block.h"
#include "world/spawn_block.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace {

using Field = BlockRecord::Field;

// How the reader turns a stored value into the field.
enum class Kind { Text, Real, Bool, AsStored, OpsList };

// UTF-16 literals, so that the key table's strings are raw data: copying a
// key into a dictionary then costs no reference count (as with QStringLiteral).
struct FieldDef {
  const char16_t* record_key;
  const char16_t* metadata_key;
  // from_metadata compares this with Text to skip values that hold no text. The conversion itself
  // is picked by the switch in set, so the two have to agree for a field.
  Kind kind;
};

// Rows are found by Field value, so their order must be that of the enum. A row too many does not
// compile, but a missing one leaves null key pointers that raw_text would then read.
constexpr FieldDef FIELDS[BlockRecord::FieldCount] = {
    {u"Id", u"id", Kind::Text},
    {u"Name", u"name", Kind::Text},
    {u"Type", u"type", Kind::Text},
    {u"Material", u"material", Kind::AsStored},
    {u"Color", u"color", Kind::AsStored},
    {u"Transparency", u"transparency", Kind::AsStored},
    {u"ParentId", u"parent_id", Kind::AsStored},
    {u"X", u"x", Kind::Real},
    {u"Y", u"y", Kind::Real},
    {u"Z", u"z", Kind::Real},
    {u"SizeX", u"size_x", Kind::AsStored},
    {u"SizeY", u"size_y", Kind::AsStored},
    {u"SizeZ", u"size_z", Kind::AsStored},
    {u"RotX", u"rot_x", Kind::AsStored},
    {u"RotY", u"rot_y", Kind::AsStored},
    {u"RotZ", u"rot_z", Kind::AsStored},
    {u"Anchored", u"anchored", Kind::Bool},
    {u"CanCollide", u"can_collide", Kind::Bool},
    {u"Locked", u"locked", Kind::Bool},
    {u"SculptNegate", u"sculpt_negate", Kind::Bool},
    {u"SculptRole", u"sculpt_role", Kind::Text},
    {u"SculptureOps", u"sculpture_ops", Kind::OpsList},
    {u"SculptureUseSingleColor", u"sculpture_use_single_color", Kind::Bool},
};

// One bit per field: with 23 fields this is (1 << 23) - 1 = 0x7FFFFF. The mask is a quint32, so
// the enum can grow to 31 fields before the shift here reaches the width of the type.
constexpr quint32 ALL_FIELDS = (1u << BlockRecord::FieldCount) - 1;

struct Keys {
  QString record[BlockRecord::FieldCount];
  QString metadata[BlockRecord::FieldCount];
  QStringList metadata_list;
  // Either spelling to its field.
  QHash<QString, Field> by_key;
  // Only the lower-case spelling (the internal form).
  QHash<QString, Field> by_metadata_key;
};

// Wraps the literal without copying it, so the characters must outlive every string made from
// them. The key table's literals last as long as the program.
QString raw_text(const char16_t* s) {
  return QString::fromRawData(reinterpret_cast<const QChar*>(s), qsizetype(std::char_traits<char16_t>::length(s)));
}

// Built on first use, under the language's thread-safe initialisation of local statics, and
// unchanged afterwards. References handed out by record_key, metadata_key and metadata_keys
// therefore stay valid.
const Keys& keys() {
  static const Keys k = [] {
    Keys out;
    for (int i = 0; i < BlockRecord::FieldCount; ++i) {
      out.record[i] = raw_text(FIELDS[i].record_key);
      out.metadata[i] = raw_text(FIELDS[i].metadata_key);
      out.metadata_list.append(out.metadata[i]);
      out.by_key.insert(out.record[i], Field(i));
      out.by_key.insert(out.metadata[i], Field(i));
      out.by_metadata_key.insert(out.metadata[i], Field(i));
    }
    return out;
  }();
  return k;
}

const QString META = QStringLiteral("_meta");

// What a key of an entry is besides a field.
enum KeyRole { OtherKey = -1, MetaKey = -2, SeparatedColorsKey = -3, OldSeparatedColorsKey = -4 };

// Gives the Field number (0 or more) for either spelling, or one of the negative KeyRole values,
// so a caller tells fields apart by the sign alone.
int key_role(const Keys& k, const QString& key) {
  const auto f = k.by_key.constFind(key);
  if (f != k.by_key.constEnd()) return *f;
  if (key == META) return MetaKey;
  if (key == QLatin1String("SculptureSeparatedColors")) return SeparatedColorsKey;
  if (key == QLatin1String("sculpture_separated_colors")) return OldSeparatedColorsKey;
  return OtherKey;
}

// Entries read from one file share their key strings and list them in the same
// order: the role of the key last seen at each place, found again by its data
// without hashing. Each guess holds its key, so that data is never reused by
// another string while the guess stands.
struct KeyGuesses {
  // Keys beyond this many places in an entry are looked up by hash each time; the result is the
  // same.
  static constexpr int SIZE = 32;
  struct Guess {
    QString key;
    int field = OtherKey;
  };
  Guess at[SIZE];
};

// One table per thread, so readers on different threads need no lock. It lasts between calls to
// read, which is how one entry's keys speed up the next.
KeyGuesses& key_guesses() {
  thread_local KeyGuesses g;
  return g;
}

// Null reads as the default, anything else as its text.
QString text_or(const QVariant& v, const QString& fallback) { return v.isNull() ? fallback : v.toString(); }

// The default record: what a field holds before it is given.
const BlockRecord& defaults() {
  // Taken from the struct's own member initialisers, so a default changed there also changes the
  // fallback used in set.
  static const BlockRecord d;
  return d;
}

}  // namespace

const QString& BlockRecord::record_key(Field f) { return keys().record[f]; }
const QString& BlockRecord::metadata_key(Field f) { return keys().metadata[f]; }
const QStringList& BlockRecord::metadata_keys() { return keys().metadata_list; }

// The pointer goes into the entry's own storage: it holds only while that map lives and is not
// modified.
const QVariant* BlockRecord::find(const QVariantMap& entry, Field f) {
  auto it = entry.constFind(record_key(f));
  if (it != entry.constEnd()) return &it.value();
  it = entry.constFind(metadata_key(f));
  if (it != entry.constEnd()) return &it.value();
  return nullptr;
}

void BlockRecord::set(Field f, const QVariant& v) {
  // Marked before the value is looked at, so a null or unusable value still makes the field count
  // as held.
  mark(f);
  // Only these two flags default to true. A value that gives no boolean must fall back to that, or
  // a block would come loose or lose its collision.
  const bool fallback_flag = [&] {
    switch (f) {
      case Anchored: return defaults().anchored;
      case CanCollide: return defaults().can_collide;
      default: return false;
    }
  }();
  switch (f) {
    case Id: id = v.isNull() ? QString() : v.toString(); break;
    case Name: name = v.isNull() ? QString() : v.toString(); break;
    case Type: type = v.isNull() ? QString() : v.toString(); break;
    case Material: material = v; break;
    case Color: color = v; break;
    case Transparency: transparency = v; break;
    case ParentId: parent_id = v; break;
    case X: x = engine::to_double(v, 0.0); break;
    case Y: y = engine::to_double(v, 0.0); break;
    case Z: z = engine::to_double(v, 0.0); break;
    case SizeX: size_x = v; break;
    case SizeY: size_y = v; break;
    case SizeZ: size_z = v; break;
    case RotX: rot_x = v; break;
    case RotY: rot_y = v; break;
    case RotZ: rot_z = v; break;
    case Anchored: anchored = engine::to_bool(v, fallback_flag); break;
    case CanCollide: can_collide = engine::to_bool(v, fallback_flag); break;
    case Locked: locked = engine::to_bool(v, false); break;
    case SculptNegate: sculpt_negate = engine::to_bool(v, false); break;
    case SculptRole: sculpt_role = v.isNull() ? QString() : v.toString(); break;
    // The deep copy keeps nested lists and maps of the operations apart from the caller's value.
    // Anything but a list becomes an empty list.
    case SculptureOps: sculpture_ops = engine::is_list(v) ? engine::deep_copy(v).toList() : QVariantList(); break;
    case SculptureUseSingleColor: sculpture_use_single_color = engine::to_bool(v, false); break;
    case FieldCount: break;
  }
}

namespace {

// The reverse of the typed setter: the AsStored fields come back exactly as given, the others in
// their converted type. A new field needs a case in both switches and a line in to_entry.
QVariant field_value(const BlockRecord& r, Field f) {
  switch (f) {
    case Field::Id: return r.id;
    case Field::Name: return r.name;
    case Field::Type: return r.type;
    case Field::Material: return r.material;
    case Field::Color: return r.color;
    case Field::Transparency: return r.transparency;
    case Field::ParentId: return r.parent_id;
    case Field::X: return r.x;
    case Field::Y: return r.y;
    case Field::Z: return r.z;
    case Field::SizeX: return r.size_x;
    case Field::SizeY: return r.size_y;
    case Field::SizeZ: return r.size_z;
    case Field::RotX: return r.rot_x;
    case Field::RotY: return r.rot_y;
    case Field::RotZ: return r.rot_z;
    case Field::Anchored: return r.anchored;
    case Field::CanCollide: return r.can_collide;
    case Field::Locked: return r.locked;
    case Field::SculptNegate: return r.sculpt_negate;
    case Field::SculptRole: return r.sculpt_role;
    case Field::SculptureOps: return r.sculpture_ops;
    case Field::SculptureUseSingleColor: return r.sculpture_use_single_color;
    case Field::FieldCount: break;
  }
  return {};
}

}  // namespace

BlockRecord BlockRecord::read(const QVariantMap& entry, bool thin_shapes, const QVariant* (*stored)[FieldCount]) {
  BlockRecord r;
  // One walk over the entry rather than a search per field; the capitalised
  // spelling wins when both are present.
  const Keys& k = keys();
  // Pointers into the entry, filled by the walk and converted afterwards, so each field is set
  // once even when both spellings are present.
  const QVariant* found[FieldCount] = {};
  const QVariant* meta = nullptr;
  const QVariant* separated[2] = {};
  KeyGuesses& guesses = key_guesses();
  int index = 0;
  for (auto it = entry.constBegin(); it != entry.constEnd(); ++it, ++index) {
    const QString& key = it.key();
    KeyGuesses::Guess* guess = index < KeyGuesses::SIZE ? &guesses.at[index] : nullptr;
    int f;
    // Same data pointer and same length mean the same text, so no characters are compared. A miss
    // costs only the hash lookup and replaces the guess at this place.
    if (guess && guess->key.constData() == key.constData() && guess->key.size() == key.size()) {
      f = guess->field;
    } else {
      f = key_role(k, key);
      if (guess) *guess = {key, f};
    }
    if (f >= 0) {
      // The first spelling seen is taken, and the capitalised one replaces whatever is there. With
      // both "SizeX" and "size_x" present, the value of "SizeX" stays whichever comes first.
      if (!found[f] || key == k.record[f]) found[f] = &it.value();
    } else if (f == MetaKey) {
      meta = &it.value();
    } else if (f == SeparatedColorsKey) {
      separated[0] = &it.value();
    } else if (f == OldSeparatedColorsKey) {
      separated[1] = &it.value();
    }
  }
  if (meta && engine::is_map(*meta)) {
    // Copied deeply so that later changes to the extras do not reach into the entry. A "_meta"
    // that is no map leaves the extras empty.
    r.extra = engine::deep_copy(meta->toMap());
    // A field of the record always wins over the same key inside _meta.
    for (const QString& mk : metadata_keys()) r.extra.remove(mk);
  }
  for (int i = 0; i < FieldCount; ++i) {
    if (found[i]) r.set(Field(i), *found[i]);
  }
  // All slots are overwritten, with null for an absent field. The pointers refer to the entry, not
  // to the record, so the caller must keep the entry unchanged while using them.
  if (stored) std::copy(std::begin(found), std::end(found), std::begin(*stored));
  // Older files name the negation of the single-colour flag.
  if (!found[SculptureUseSingleColor]) {
    // The capitalised old key is preferred here too. A stored true means separate colours, so the
    // single-colour flag becomes false; with neither old key the default stays.
    if (const QVariant* old = separated[0] ? separated[0] : separated[1])
      r.sculpture_use_single_color = !engine::to_bool(*old, false);
  }
  // Set last and for the whole record, which also covers the fields left at their defaults and the
  // flag assigned directly above.
  r.given = ALL_FIELDS;

  // Has to follow the field loop, because it depends on both the type and the height.
  if (thin_shapes) r.thin_shape();
  return r;
}

void BlockRecord::thin_shape() {
  double thin = 0.0;
  if (type == QLatin1String("SpawnBlock")) thin = SpawnBlock::THICKNESS;
  if (type == QLatin1String("SeatBlock")) thin = SeatBlock::SEAT_THICKNESS;
  // A positive thickness tells that the type matched. A height of 1.0004 is replaced, while 1.01
  // is a deliberate size and stays. The tolerance absorbs rounding in stored numbers.
  if (thin > 0.0 && engine::is_number(size_y) && std::abs(size_y.toDouble() - 1.0) < 0.001) size_y = thin;
}

// Only lower-case keys count as fields here, so "SizeX" or "_meta" ends up among the extras like
// any other key. Fields not present stay unmarked, which to_metadata relies on to leave them out
// again.
BlockRecord BlockRecord::from_metadata(const QVariantMap& metadata) {
  BlockRecord r;
  const QHash<QString, Field>& fields = keys().by_metadata_key;
  for (auto it = metadata.constBegin(); it != metadata.constEnd(); ++it) {
    auto f = fields.constFind(it.key());
    if (f == fields.constEnd()) {
      r.extra.insert(it.key(), engine::deep_copy(it.value()));
      continue;
    }
    // The apply step reads a text field that holds no text as absent.
    const QVariant& v = it.value();
    const bool textual = engine::is_string(v) || engine::is_number(v) || v.typeId() == QMetaType::Bool;
    // The value is dropped rather than moved to the extras, and the field stays unmarked with its
    // default: a name given as a list leaves "Brick" in place.
    if (FIELDS[*f].kind == Kind::Text && (v.isNull() || !textual)) continue;
    r.set(*f, v);
  }
  return r;
}

// Writes every field whether held or not, so a record made by from_metadata comes out complete.
// Null material or colour becomes the default text, and sizes and angles are converted to reals.
QVariantMap BlockRecord::to_entry(bool without_meta) const {
  // Built as the standard map underneath with the keys in their sorted order,
  // each placed at the end (QMap's own hinted insert walks the map to find
  // the hint again). A key out of order would still land in its place.
  std::map<QString, QVariant> out;
  const Keys& k = keys();
  // The hint at the end makes each insertion constant time as long as the calls below stay in the
  // alphabetical order of the capitalised keys, not in enum order.
  auto put = [&out, &k](Field f, QVariant v) { out.emplace_hint(out.end(), k.record[f], std::move(v)); };
  put(Anchored, anchored);
  put(CanCollide, can_collide);
  put(Color, text_or(color, QStringLiteral("#FFFFFF")));
  put(Id, id);
  put(Locked, locked);
  put(Material, text_or(material, QStringLiteral("Plastic")));
  put(Name, name);
  put(ParentId, text_or(parent_id, QString()));
  put(RotX, engine::to_double(rot_x, 0.0));
  put(RotY, engine::to_double(rot_y, 0.0));
  put(RotZ, engine::to_double(rot_z, 0.0));
  put(SculptNegate, sculpt_negate);
  put(SculptRole, sculpt_role);
  // An empty list needs no deep copy, which spares the common case of a block without operations.
  put(SculptureOps, sculpture_ops.isEmpty() ? QVariant(QVariantList()) : engine::deep_copy(QVariant(sculpture_ops)));
  put(SculptureUseSingleColor, sculpture_use_single_color);
  put(SizeX, engine::to_double(size_x, 1.0));
  put(SizeY, engine::to_double(size_y, 1.0));
  put(SizeZ, engine::to_double(size_z, 1.0));
  put(Transparency, transparency_value());
  put(Type, type);
  put(X, x);
  put(Y, y);
  put(Z, z);
  // "_meta" sorts after every capitalised key.
  if (!without_meta) out.emplace_hint(out.end(), META, engine::deep_copy(extra));
  return QVariantMap(std::move(out));
}

// Starts from the extras and lays the held fields over them, so a field wins over an extra key of
// the same name.
QVariantMap BlockRecord::to_metadata() const {
  QVariantMap out = extra;
  for (int i = 0; i < FieldCount; ++i) {
    if (holds(Field(i))) out.insert(metadata_key(Field(i)), field_value(*this, Field(i)));
  }
  return out;
}

QVariant BlockRecord::value(const QString& key) const {
  auto f = keys().by_key.constFind(key);
  // A key that names a field never falls through to the extras: when the field is not held the
  // answer is an invalid value.
  if (f != keys().by_key.constEnd()) return holds(*f) ? field_value(*this, *f) : QVariant();
  return extra.value(key);
}

bool BlockRecord::has(const QString& key) const {
  auto f = keys().by_key.constFind(key);
  if (f != keys().by_key.constEnd()) return holds(*f);
  return extra.contains(key);
}

std::optional<BlockRecord::Field> BlockRecord::field_of(const QString& key) {
  auto f = keys().by_key.constFind(key);
  if (f == keys().by_key.constEnd()) return std::nullopt;
  return *f;
}

// Matches the lower-case spelling only, unlike value and has, which accept both; a capitalised key
// is stored as an extra.
void BlockRecord::set(const QString& metadata_key, const QVariant& v) {
  auto f = keys().by_metadata_key.constFind(metadata_key);
  if (f != keys().by_metadata_key.constEnd()) set(*f, v);
  else extra.insert(metadata_key, v);
}

namespace {

// A real the renderer and the physics can hold: beyond a float's range it
// counts as no number (like NaN), and bounded ones stay inside the world.
float world_number(const QVariant& v, double fallback, double bound) {
  double d = engine::to_double(v, fallback);
  // Tested before the clamp, since clamping NaN gives NaN and infinity would land on the bound.
  // With a bound of 1000000, a position of 2.5e7 becomes 1000000, but 1e39 exceeds a float and
  // becomes the fallback 0.
  if (!std::isfinite(d) || std::abs(d) > double(std::numeric_limits<float>::max())) d = fallback;
  return float(std::clamp(d, -bound, bound));
}

// Equal to the limit already tested in world_number, so the clamp there changes nothing.
constexpr double NO_BOUND = double(std::numeric_limits<float>::max());

}  // namespace

engine::vec3 BlockRecord::position() const {
  return engine::vec3(world_number(x, 0.0, WORLD_BOUND), world_number(y, 0.0, WORLD_BOUND),
                      world_number(z, 0.0, WORLD_BOUND));
}

// An axis without a usable number counts as 1, not 0, so the block keeps an extent. Zero and
// negative sizes pass through unchanged.
engine::vec3 BlockRecord::size() const {
  return engine::vec3(world_number(size_x, 1.0, WORLD_BOUND), world_number(size_y, 1.0, WORLD_BOUND),
                      world_number(size_z, 1.0, WORLD_BOUND));
}

// Angles are no distances, so they are held to a float's range but not to the world bound.
engine::vec3 BlockRecord::rotation() const {
  return engine::vec3(world_number(rot_x, 0.0, NO_BOUND), world_number(rot_y, 0.0, NO_BOUND),
                      world_number(rot_z, 0.0, NO_BOUND));
}

double BlockRecord::transparency_value() const { return engine::to_double(transparency, 0.0); }

QString BlockRecord::material_name() const {
  if (material.isNull()) return QStringLiteral("Plastic");
  // Lists, maps and other types have no sensible text and give the default, while a number or
  // boolean is turned into its text.
  if (engine::is_string(material) || engine::is_number(material) || material.typeId() == QMetaType::Bool)
    return material.toString();
  return QStringLiteral("Plastic");
}

QString BlockRecord::color_text() const {
  if (color.isNull()) return QStringLiteral("#FFFFFF");
  if (engine::is_string(color) || engine::is_number(color) || color.typeId() == QMetaType::Bool) return color.toString();
  return QStringLiteral("#FFFFFF");
}

QString BlockRecord::parent() const { return text_or(parent_id, QString()); }

// Replaces whatever was stored, texts included, with reals. The floats are widened, not rounded:
// 0.1f is kept as about 0.100000001. Nothing is clamped here; the accessors do that on reading.
void BlockRecord::set_transform(const engine::vec3& p, const engine::vec3& s, const engine::vec3& r) {
  x = double(p.x);
  y = double(p.y);
  z = double(p.z);
  size_x = double(s.x);
  size_y = double(s.y);
  size_z = double(s.z);
  rot_x = double(r.x);
  rot_y = double(r.y);
  rot_z = double(r.z);
  for (Field f : {X, Y, Z, SizeX, SizeY, SizeZ, RotX, RotY, RotZ}) mark(f);
}

// Looks at capitalised keys only, so records in the internal form pass through untouched, as do
// list items that are no maps.
QVariantList& BlockRecord::clean_numbers(QVariantList& entries) {
  static const Field numeric[] = {X, Y, Z, RotX, RotY, RotZ, SizeX, SizeY, SizeZ, Transparency};
  for (QVariant& item : entries) {
    if (!engine::is_map(item)) continue;
    QVariantMap m = item.toMap();
    bool changed = false;
    for (Field f : numeric) {
      // Read through the shared copy: a writing lookup would copy every record.
      auto it = m.constFind(record_key(f));
      if (it == m.constEnd()) continue;
      QVariant fixed;
      if (engine::is_number(*it)) {
        const double d = it->toDouble();
        // A finite number within a float's range keeps its stored value and type, so an integer
        // stays an integer.
        if (!std::isfinite(d) || std::abs(d) > double(std::numeric_limits<float>::max())) fixed = 0.0;
      } else if (engine::is_string(*it)) {
        bool ok = false;
        // QString's conversion follows the C locale: " 2.5 " gives 2.5 after trimming, while "2,5"
        // fails and becomes 0.0. This holds for sizes too, which do not fall back to 1 here.
        const double d = it->toString().trimmed().toDouble(&ok);
        fixed = (ok && std::isfinite(d) && std::abs(d) <= double(std::numeric_limits<float>::max())) ? d : 0.0;
      }
      // Still invalid when the value was fine, or was neither number nor text, such as null; those
      // are left alone.
      if (!fixed.isValid()) continue;
      // The first insertion detaches the map from the list's item, which ends the use of the
      // iterator above. The next round looks its key up afresh.
      m.insert(record_key(f), fixed);
      changed = true;
    }
    // Written back only after a change, so untouched records go on sharing their data.
    if (changed) item = m;
  }
  return entries;
}
