/*
 * Reads and writes model files as JSON maps and works out the space a model takes up. The payload
 * step removes the wrapper that wrap_model adds, and trees_preorder flattens nested entities so
 * that pivot and bounds cover blocks at every level. placement_of combines these into one result.
 * Failures come back as an empty map, an empty optional or false, so callers have to test for
 * them.
 */
#include "editor_model/model_files.h"

#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/core/variant_util.h"

#include <QFile>
#include <limits>
#include <optional>

using dvec3 = glm::dvec3;

namespace {

const QString K_ENTITY = QStringLiteral("entity");
const QString K_BLOCKS = QStringLiteral("blocks");
const QString K_NESTED = QStringLiteral("nested");
const QString K_PRIMARY = QStringLiteral("PrimaryPart");

QVariant vec_value(const dvec3& v) { return QVariantList{v.x, v.y, v.z}; }

// The lower-case key decides whenever it is present, even if the upper-case one exists too.
double number(const QVariantMap& r, const char* lower, const char* upper, double fallback) {
  const QString l = QString::fromLatin1(lower);
  if (r.contains(l)) return engine::to_double(r.value(l), fallback);
  const QString u = QString::fromLatin1(upper);
  if (r.contains(u)) return engine::to_double(r.value(u), fallback);
  return fallback;
}

}  // namespace

QVariantMap ModelPlacement::to_map() const {
  return {{QStringLiteral("pivot"), vec_value(pivot)},         {QStringLiteral("min"), vec_value(min)},
          {QStringLiteral("max"), vec_value(max)},             {QStringLiteral("size"), vec_value(size)},
          {QStringLiteral("bottom_offset"), bottom_offset},    {QStringLiteral("half_height"), half_height}};
}

QVariantMap ModelFiles::read_model_data(const QString& path) {
  if (path.isEmpty() || !QFile::exists(path)) return {};
  const std::optional<QByteArray> text = engine::read_file(path);
  if (!text) return {};
  const engine::Json::ParseResult doc = engine::Json::parse(*text);
  if (!doc.ok || !engine::is_map(doc.value)) return {};
  return doc.value.toMap();
}

QVariantMap ModelFiles::payload(const QVariantMap& data) {
  const QVariant e = data.value(K_ENTITY);
  // Data without an entity map is taken to be the bare tree itself.
  return engine::is_map(e) ? e.toMap() : data;
}

QList<QVariantMap> ModelFiles::trees_preorder(const QVariantMap& tree) {
  QList<QVariantMap> out;
  // Explicit stack: a hostile file may nest deeply.
  QList<QVariantMap> stack = {tree};
  while (!stack.isEmpty()) {
    const QVariantMap t = stack.takeLast();
    out.append(t);
    const QVariantList nested = t.value(K_NESTED).toList();
    // Children are pushed in reverse because the stack hands back the last one first: for nested
    // [a, b], a and its whole subtree come out before b.
    for (int i = int(nested.size()) - 1; i >= 0; --i) {
      if (engine::is_map(nested[i])) stack.append(nested[i].toMap());
    }
  }
  return out;
}

QVariantList ModelFiles::all_block_records(const QVariantMap& tree) {
  QVariantList out;
  for (const QVariantMap& t : trees_preorder(tree)) {
    for (const QVariant& b : t.value(K_BLOCKS).toList()) {
      if (engine::is_map(b)) out.append(b);
    }
  }
  return out;
}

dvec3 ModelFiles::_serialized_pivot(const QVariantMap& payload) {
  const QVariant inner = payload.value(K_ENTITY);
  // An entity map inside the payload may name the primary block, and that name wins over one on
  // the payload itself.
  const QString primary = engine::is_map(inner) && inner.toMap().contains(K_PRIMARY)
                              ? inner.toMap().value(K_PRIMARY).toString()
                              : payload.value(K_PRIMARY).toString();
  const double inf = std::numeric_limits<double>::infinity();
  dvec3 lo(inf), hi(-inf);
  bool any = false;
  std::optional<dvec3> at_primary;
  for (const QVariant& v : all_block_records(payload)) {
    const QVariantMap b = v.toMap();
    const QString id = b.value(QStringLiteral("id")).toString();
    // Blocks without an id do not affect the pivot, though they still count towards the bounds.
    if (id.isEmpty()) continue;
    const dvec3 p(engine::vget_double(b, QStringLiteral("x")), engine::vget_double(b, QStringLiteral("y")),
                  engine::vget_double(b, QStringLiteral("z")));
    // The first block of the primary id holds the pivot.
    if (!at_primary && !primary.isEmpty() && id == primary) at_primary = p;
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
    any = true;
  }
  if (!any) return dvec3(0.0);
  if (at_primary) return *at_primary;
  // This is the middle of the box around the block positions, not their average: x values 0, 1 and
  // 10 give 5.
  return (lo + hi) * 0.5;
}

bool ModelFiles::_collect_serialized_block_bounds(const QVariantMap& payload, dvec3& lo, dvec3& hi) {
  const double inf = std::numeric_limits<double>::infinity();
  // The inverted infinite box lets the first block set both corners. With no blocks it stays
  // infinite, so lo and hi are usable only when the result is true.
  lo = dvec3(inf);
  hi = dvec3(-inf);
  bool any = false;
  for (const QVariant& v : all_block_records(payload)) {
    const QVariantMap b = v.toMap();
    const dvec3 p(number(b, "x", "X", 0.0), number(b, "y", "Y", 0.0), number(b, "z", "Z", 0.0));
    const dvec3 s(number(b, "size_x", "SizeX", 1.0), number(b, "size_y", "SizeY", 1.0), number(b, "size_z", "SizeZ", 1.0));
    // The position is the block's centre: y 2 with size 4 spans 0 to 4.
    lo = glm::min(lo, p - s * 0.5);
    hi = glm::max(hi, p + s * 0.5);
    any = true;
  }
  return any;
}

std::optional<ModelPlacement> ModelFiles::placement_of(const QVariantMap& data) {
  if (data.isEmpty()) return {};
  const QVariantMap p = payload(data);
  ModelPlacement m;
  if (!_collect_serialized_block_bounds(p, m.min, m.max)) return {};
  m.pivot = _serialized_pivot(p);
  m.size = m.max - m.min;
  // Height of the pivot above the lowest point, which equals half_height only for a pivot at
  // mid-height. With y from 0 to 4 and the pivot at 1, it is 1 while half_height is 2.
  m.bottom_offset = m.pivot.y - m.min.y;
  m.half_height = (m.max.y - m.min.y) / 2.0;
  return m;
}

QVariantMap ModelFiles::wrap_model(const QVariantMap& tree) {
  return {{QStringLiteral("format"), ZVMODEL_FORMAT}, {QStringLiteral("version"), ZVMODEL_VERSION}, {K_ENTITY, tree}};
}

bool ModelFiles::write_json_file(const QString& path, const QVariantMap& data) {
  if (path.isEmpty()) return false;
  const QByteArray text = engine::Json::write(data, engine::Json::Indent::Tab);
  if (text.isEmpty()) return false;
  return engine::write_file_atomic(path, text);
}
