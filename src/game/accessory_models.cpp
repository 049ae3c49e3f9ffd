/*
 * Turns JSON model texts into flat lists of boxes and keeps the lists for the life of the process.
 * Built-in models are read from a top-level block list with capitalised keys, custom ones from a
 * nested tree that accepts both spellings. Both parsers share the same record reader and skip
 * reference records, and one store holds both caches together with the replaceable file reader.
 */
#include "game/accessory_models.h"

#include "engine/core/json.h"
#include "engine/core/resources.h"
#include "engine/core/variant_util.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QVariantList>
#include <QVariantMap>
#include <cmath>

const QStringList AccessoryModels::CATEGORIES = {QStringLiteral("hat"), QStringLiteral("glasses"), QStringLiteral("mask"),
                                                 QStringLiteral("back")};

namespace {

constexpr double PI = 3.141592653589793;

// Category and key together choose the file, which is named without folder or extension; built_in
// adds those.
struct Item {
  const char* category;
  const char* key;
  const char* file;
};
constexpr Item ITEMS[] = {
    {"hat", "cap", "hat-cap"},
    {"hat", "tophat", "hat-tophat"},
    {"hat", "crown", "hat-crown"},
    {"glasses", "shades", "glasses-shades"},
    {"glasses", "specs", "glasses-round"},
    {"mask", "bandana", "mask-bandana"},
    {"mask", "visor", "mask-visor"},
    {"back", "backpack", "back-backpack"},
    {"back", "wings", "back-wings"},
};

struct Store {
  // Keyed by file name; an empty list means that the file was tried and gave no boxes.
  QHash<QString, AccessoryBlocks> built_in;
  // Keyed by the id alone, so a kept list is returned whatever path a later call gives.
  QHash<QString, AccessoryBlocks> custom;
  AccessoryModels::FileReader reader;
};

Store& store() {
  static Store s;
  return s;
}

std::optional<QByteArray> read_shipped(const QString& relative) {
  // A set reader replaces the resources entirely: when it finds nothing, there is no second look
  // there.
  if (store().reader) return store().reader(relative);
  return engine::Resources::read(relative);
}

// Either spelling of the flag, or the lower-case one inside _meta, is enough to mark a record as a
// reference.
bool is_reference(const QVariantMap& r) {
  if (engine::to_bool(r.value(QStringLiteral("Reference")), false)) return true;
  if (engine::to_bool(r.value(QStringLiteral("reference")), false)) return true;
  const QVariant meta = r.value(QStringLiteral("_meta"));
  return engine::is_map(meta) && engine::to_bool(meta.toMap().value(QStringLiteral("reference")), false);
}

// The first of the keys the record holds, read as a finite number.
double number(const QVariantMap& r, std::initializer_list<const char*> keys, double fallback) {
  for (const char* key : keys) {
    const QString k = QString::fromLatin1(key);
    if (!r.contains(k)) continue;
    bool ok = false;
    const double v = engine::to_double(r.value(k), fallback, &ok);
    // A key that is present ends the search even when its value cannot be used: if size_x is
    // unreadable and SizeX is 2, the result is the fallback, not 2.
    return ok && std::isfinite(v) ? v : fallback;
  }
  return fallback;
}

QString text(const QVariantMap& r, std::initializer_list<const char*> keys, const QString& fallback) {
  for (const char* key : keys) {
    const QString k = QString::fromLatin1(key);
    if (r.contains(k)) return r.value(k).toString();
  }
  return fallback;
}

// A block record; with `lower` the lower-case key is read first, else only
// the capitalised one.
AccessoryBlock block_of(const QVariantMap& r, bool lower) {
  auto num = [&](const char* low, const char* cap, double fallback) {
    return lower ? number(r, {low, cap}, fallback) : number(r, {cap}, fallback);
  };
  // A record with none of the keys becomes a white, opaque cube of side 0.1 at the holder's
  // origin.
  const double side = AccessoryModels::DEFAULT_SIDE;
  AccessoryBlock b;
  b.size = engine::vec3(float(num("size_x", "SizeX", side)), float(num("size_y", "SizeY", side)),
                        float(num("size_z", "SizeZ", side)));
  b.position = engine::vec3(float(num("x", "X", 0.0)), float(num("y", "Y", 0.0)), float(num("z", "Z", 0.0)));
  b.rotation = engine::vec3(float(num("rot_x", "RotX", 0.0)), float(num("rot_y", "RotY", 0.0)), float(num("rot_z", "RotZ", 0.0)));
  const QString white = QStringLiteral("#FFFFFF");
  b.color = lower ? text(r, {"color", "Color"}, white) : text(r, {"Color"}, white);
  b.transparency = num("transparency", "Transparency", 0.0);
  return b;
}

// Anything but a JSON object gives an invalid variant, whose toMap is empty, so parse_built_in
// finds no blocks in it.
QVariant parse_object(const QByteArray& text) {
  const QVariant doc = engine::Json::parse_or_null(text);
  return engine::is_map(doc) ? doc : QVariant();
}

// Goes depth first: a node's own blocks come before those of its nested children. Positions are
// copied as written, with no offset added from the enclosing node.
void collect(const QVariantMap& tree, AccessoryBlocks& out) {
  for (const QVariant& v : tree.value(QStringLiteral("blocks")).toList()) {
    if (!engine::is_map(v)) continue;
    const QVariantMap r = v.toMap();
    if (!is_reference(r)) out << block_of(r, true);
  }
  for (const QVariant& child : tree.value(QStringLiteral("nested")).toList()) {
    if (engine::is_map(child)) collect(child.toMap(), out);
  }
}

}  // namespace

// Any category other than "back" gives the head, an unknown one included.
QString AccessoryModels::anchor_part(const QString& category) {
  return category == QLatin1String("back") ? QStringLiteral("torso") : QStringLiteral("head");
}

QString AccessoryModels::file_name(const QString& category, const QString& item) {
  for (const Item& i : ITEMS) {
    if (category == QLatin1String(i.category) && item == QLatin1String(i.key)) return QString::fromLatin1(i.file);
  }
  return QString();
}

double AccessoryModels::yaw(const QString& category, const QString& item) {
  // The crown's front is modelled on its back side.
  if (category == QLatin1String("hat") && item == QLatin1String("crown")) return PI;
  return 0.0;
}

AccessoryBlocks AccessoryModels::parse_built_in(const QByteArray& text) {
  const QVariant doc = parse_object(text);
  const QVariant blocks = doc.toMap().value(QStringLiteral("blocks"));
  AccessoryBlocks out;
  if (!engine::is_list(blocks)) return out;
  for (const QVariant& v : blocks.toList()) {
    if (!engine::is_map(v)) continue;
    const QVariantMap r = v.toMap();
    if (!is_reference(r)) out << block_of(r, false);
  }
  return out;
}

AccessoryBlocks AccessoryModels::parse_custom(const QByteArray& text) {
  const QVariant doc = parse_object(text);
  AccessoryBlocks out;
  if (!doc.isValid()) return out;
  const QVariantMap m = doc.toMap();
  // The tree may sit under an entity key; otherwise the document itself is the tree. An entity
  // that is present but is no object gives no boxes, without falling back to the document.
  const QVariant tree = m.contains(QStringLiteral("entity")) ? m.value(QStringLiteral("entity")) : doc;
  if (engine::is_map(tree)) collect(tree.toMap(), out);
  return out;
}

AccessoryBlocks AccessoryModels::built_in(const QString& file_name) {
  Store& s = store();
  const auto found = s.built_in.constFind(file_name);
  if (found != s.built_in.constEnd()) return *found;
  const std::optional<QByteArray> text = read_shipped(QString::fromLatin1(MODEL_DIR) + file_name + QString::fromLatin1(MODEL_EXT));
  const AccessoryBlocks blocks = text ? parse_built_in(*text) : AccessoryBlocks();
  s.built_in.insert(file_name, blocks);
  // The returned list shares its data with the cached one until either is changed, so returning it
  // by value is cheap.
  return blocks;
}

std::optional<AccessoryBlocks> AccessoryModels::cached_custom(const QString& id) {
  const auto found = store().custom.constFind(id);
  if (found == store().custom.constEnd()) return std::nullopt;
  return *found;
}

AccessoryBlocks AccessoryModels::custom(const QString& id, const QString& path) {
  // The cache comes before the path check, so a model already read is found even with an empty
  // path.
  if (const std::optional<AccessoryBlocks> cached = cached_custom(id)) return *cached;
  if (path.isEmpty() || !QFileInfo(path).isFile()) return {};
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const AccessoryBlocks blocks = parse_custom(f.readAll());
  // Leaving an empty result out lets a later call read the file again once it has usable content.
  if (!blocks.isEmpty()) store().custom.insert(id, blocks);
  return blocks;
}

void AccessoryModels::set_file_reader(FileReader reader) {
  Store& s = store();
  s.reader = std::move(reader);
  // Both caches must go, or lists parsed before the change would still be returned.
  s.built_in.clear();
  s.custom.clear();
}
