#pragma once

#include "engine/math/math.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// One block: the fields of a block record, typed. Files, snapshots, messages
// and scripts see it as a dictionary, either with capitalised keys (the block
// record, extra keys under "_meta") or in the internal form with lower-case
// keys (extra keys at the top level); the Studio's block store and both
// faces' block factory use the struct itself.
struct BlockRecord {
  enum Field : int {
    Id, Name, Type, Material, Color, Transparency, ParentId, X, Y, Z, SizeX, SizeY, SizeZ,
    RotX, RotY, RotZ, Anchored, CanCollide, Locked, SculptNegate, SculptRole, SculptureOps,
    SculptureUseSingleColor, FieldCount
  };

  QString id;
  QString name = QStringLiteral("Brick");
  QString type = QStringLiteral("Cube");
  // Kept as they were given (a text where a number belongs stays a text until
  // the clean-up before a save); read them through the accessors below.
  QVariant material = QStringLiteral("Plastic");
  QVariant color = QStringLiteral("#FFFFFF");
  QVariant transparency = 0.0;
  QVariant parent_id = QString();
  double x = 0.0, y = 0.0, z = 0.0;
  QVariant size_x = 1.0, size_y = 1.0, size_z = 1.0;
  QVariant rot_x = 0.0, rot_y = 0.0, rot_z = 0.0;
  bool anchored = true;
  bool can_collide = true;
  bool locked = false;
  bool sculpt_negate = false;
  QString sculpt_role;
  QVariantList sculpture_ops;
  bool sculpture_use_single_color = false;
  // Every further key, kept through every read and write.
  QVariantMap extra;
  // The fields the record holds; the others keep the defaults above, and the
  // writers and the apply step use their own defaults for them.
  quint32 given = 0;

  // --- the two spellings of each field
  static const QString& record_key(Field f);    // "SizeX"
  static const QString& metadata_key(Field f);  // "size_x"
  // The lower-case keys of every field, in field order.
  static const QStringList& metadata_keys();

  // --- reading
  // A block record, an internal record or a mix of both spellings: each field
  // from its capitalised key, else its lower-case key, else its default;
  // `_meta` (when it is an object) becomes the extra keys, other keys are
  // dropped. Every field counts as held. With thin_shapes a spawn pad or seat
  // whose height lies within 0.001 of 1 takes its own thickness.
  // `stored`, when given, receives what find() would answer for each field.
  static BlockRecord read(const QVariantMap& entry, bool thin_shapes = true,
                          const QVariant* (*stored)[FieldCount] = nullptr);
  // The thin_shapes step of read, for a record read without it.
  void thin_shape();
  // An internal record as it stands: the fields its lower-case keys hold,
  // every other key an extra one.
  static BlockRecord from_metadata(const QVariantMap& metadata);
  // The value of a field in either spelling, capitalised first; null when neither is there.
  static const QVariant* find(const QVariantMap& entry, Field f);

  // --- writing
  // The block record: capitalised keys, the extra keys under "_meta" (an
  // empty object when there are none) unless without_meta.
  QVariantMap to_entry(bool without_meta = false) const;
  // The internal form: the held fields in lower case, the extra keys beside them.
  QVariantMap to_metadata() const;

  // --- one key at a time
  bool holds(Field f) const { return given & (1u << f); }
  void mark(Field f) { given |= 1u << f; }
  // The field a key names in either spelling.
  static std::optional<Field> field_of(const QString& key);
  // A held field's value (key in either spelling), or an extra key's; invalid
  // when the record has neither.
  QVariant value(const QString& key) const;
  bool has(const QString& key) const;
  // A key of the internal form: a field by its lower-case key, converted as
  // the reader converts it, or else an extra key.
  void set(const QString& metadata_key, const QVariant& v);
  void set(Field f, const QVariant& v);

  // --- the fields as the block is drawn
  // Positions and sizes handed to the scene stay within this distance of the origin.
  static constexpr double WORLD_BOUND = 1000000.0;
  engine::vec3 position() const;
  engine::vec3 size() const;
  engine::vec3 rotation() const;
  double transparency_value() const;
  QString material_name() const;
  QString color_text() const;
  QString parent() const;
  void set_transform(const engine::vec3& position, const engine::vec3& size, const engine::vec3& rotation);

  // --- the clean-up before block records are saved
  // In every dictionary of the list: numeric texts and non-finite numbers of
  // the numeric keys become reals (0.0 for what spells no finite number).
  // Changes the list in place and returns it.
  static QVariantList& clean_numbers(QVariantList& entries);
};
