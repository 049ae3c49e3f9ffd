/*
 * Keeps the block-snapping switches in the settings file and computes the pulls that bring a
 * dragged centre, size or tilt into line with neighbouring blocks. The switch functions load the
 * file through _ensure_loaded before they read or change a field, and the setters then write their
 * keys back. The pulls neither load nor look at those switches, so choosing which of them to apply
 * is left to the caller. They work on SnapNeighbor records; snap_edge, snap_vertical and
 * snap_length feed candidate values to consider, which keeps the nearest one within the tolerance.
 */
#include "studio/viewport/snap_modes.h"

#include "engine/core/config_file.h"
#include "engine/core/paths.h"
#include "engine/core/variant_util.h"
#include "engine/scene/mesh.h"
#include "engine/scene/mesh_node.h"
#include "world/block_keys.h"

#include <QFileInfo>
#include <cmath>

namespace {

const QString kSection = QString::fromLatin1(SnapModes::SECTION);

bool read_bool(const engine::ConfigFile& cfg, const char* key, bool fallback) {
  return engine::to_bool(cfg.get_value(kSection, QString::fromLatin1(key)), fallback);
}

engine::vec3 read_vec3(const QVariantMap& m, const char* key) {
  auto it = m.constFind(QString::fromLatin1(key));
  return it == m.constEnd() ? engine::vec3(0.0f) : engine::variant_to_vec3(it.value(), engine::vec3(0.0f));
}

// Wrapped into [-180, 180).
double wrap_degrees(double deg) {
  // fmod keeps the sign of its first operand, hence the added turn for negatives: 190 gives 10 and
  // then -170, while -190 gives -10, 350 and then 170.
  double r = std::fmod(deg + 180.0, 360.0);
  if (r < 0.0) r += 360.0;
  return r - 180.0;
}

// A neighbour counts for an axis when it overlaps the candidate, within tol,
// on both other axes.
bool near_for_axis(const engine::vec3& candidate, const engine::vec3& half, const SnapNeighbor& n, int axis,
                   double tol) {
  // Widening by tol lets a neighbour just past the edge count: with halves of 0.5 and a tol of
  // 0.25, centres up to 1.25 apart pass.
  for (int b = 0; b < 3; ++b) {
    if (b == axis) continue;
    if (std::abs(double(candidate[b]) - n.position[b]) > double(half[b]) + n.half[b] + tol) return false;
  }
  return true;
}

// Positions and sizes are stored in single precision: a distance within this
// of the best so far counts as equal, so a face exactly the tolerance away
// stays out and the first of two equal candidates stays in.
constexpr double EQUAL_DISTANCE = 1e-6;
// The same for angles, in degrees.
constexpr double EQUAL_ANGLE = 1e-5;

// Takes a tried centre when it is strictly nearer than the best so far.
void consider(double value, double tried, double& best, double& best_dist) {
  // Callers start best_dist at their tolerance, so the first candidate must beat that and later
  // ones must beat the winner: from 0.25, two candidates both 0.1 away keep the first.
  const double d = std::abs(tried - value);
  if (d < best_dist - EQUAL_DISTANCE) {
    best = tried;
    best_dist = d;
  }
}

}  // namespace

// --- neighbour records

SnapNeighbor SnapNeighbor::of(engine::MeshNode* block) {
  SnapNeighbor n;
  n.block = block;
  if (!block) return n;
  n.position = block->global_position();
  n.half = SnapModes::world_half(block);
  n.rotation = block->rotation();
  // The metadata is left for shape_text to read on demand through the raw pointer, so the block
  // must outlive the record.
  n.shape_from_block = true;
  return n;
}

QString SnapNeighbor::shape_text() const {
  if (!shape_from_block) return shape;
  if (!block) return QStringLiteral("Cube");
  const QVariant type = block->get_meta(BlockKeys::TYPE);
  return type.isValid() ? type.toString() : QStringLiteral("Cube");
}

std::optional<SnapNeighbor> SnapNeighbor::from_variant(const QVariant& record) {
  if (record.typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap m = record.toMap();
  SnapNeighbor n;
  // An object that is not a MeshNode becomes null here, but the record is kept with its other
  // fields. shape_from_block stays false, so the dictionary's shape is used even when a block is
  // given.
  n.block = qobject_cast<engine::MeshNode*>(m.value(QStringLiteral("block")).value<QObject*>());
  n.position = read_vec3(m, "position");
  n.half = read_vec3(m, "half");
  n.rotation = read_vec3(m, "rotation");
  const QVariant shape = m.value(QStringLiteral("shape"));
  if (shape.isValid()) n.shape = shape.toString();
  return n;
}

std::vector<SnapNeighbor> SnapNeighbor::list_from_variants(const QVariantList& records) {
  std::vector<SnapNeighbor> out;
  out.reserve(size_t(records.size()));
  for (const QVariant& r : records) {
    if (auto n = from_variant(r)) out.push_back(std::move(*n));
  }
  return out;
}

// --- switches and their file

QString SnapModes::settings_path() { return engine::Paths::user_data_file(QString::fromLatin1(FILE_NAME)); }

void SnapModes::_ensure_loaded() {
  if (_loaded) return;
  _loaded = true;
  engine::ConfigFile cfg;
  if (cfg.load(settings_path()) != engine::ConfigFile::LoadResult::Ok) return;
  snap_to_objects_enabled = read_bool(cfg, "snap_to_objects_v2", true);
  slope_enabled = read_bool(cfg, "slope_enabled_v2", false);
  edge_enabled = read_bool(cfg, "edge_enabled_v2", true);
  length_enabled = read_bool(cfg, "length_enabled_v2", false);
  // With the master switch off the modes are forced off, whatever their own keys say.
  if (!snap_to_objects_enabled) {
    edge_enabled = false;
    slope_enabled = false;
    length_enabled = false;
  }
}

void SnapModes::unload() {
  // Only memory is reset, to the same values as the fields' initialisers; the file stays as it is.
  _loaded = false;
  snap_to_objects_enabled = true;
  edge_enabled = true;
  slope_enabled = false;
  length_enabled = false;
}

void SnapModes::_store(const QList<QPair<QString, bool>>& keys) {
  const QString path = settings_path();
  engine::ConfigFile cfg;
  // A file that exists but does not parse is somebody's: rewriting it would
  // lose its other sections, so the switch holds for this run only.
  if (cfg.load(path) == engine::ConfigFile::LoadResult::Unparsable) return;
  for (const auto& [key, value] : keys) cfg.set_value(kSection, key, value);
  cfg.save(path);
}

void SnapModes::set_snap_to_objects(bool enabled) {
  // Without loading first, the next use would read the file and overwrite the fields set here.
  _ensure_loaded();
  snap_to_objects_enabled = enabled;
  edge_enabled = enabled;
  slope_enabled = enabled;
  length_enabled = enabled;
  _store({{QStringLiteral("snap_to_objects_enabled"), enabled},
          {QStringLiteral("snap_to_objects_v2"), enabled},
          {QStringLiteral("slope_enabled"), enabled},
          {QStringLiteral("edge_enabled"), enabled},
          {QStringLiteral("edge_enabled_v2"), enabled},
          {QStringLiteral("length_enabled"), enabled}});
}

void SnapModes::set_mode(const QString& mode, bool enabled) {
  _ensure_loaded();
  if (mode == QLatin1String("slope")) slope_enabled = enabled;
  else if (mode == QLatin1String("edge")) edge_enabled = enabled;
  else if (mode == QLatin1String("length")) length_enabled = enabled;
  // For "edge" this writes edge_enabled and edge_enabled_v2; _ensure_loaded reads the second.
  _store({{mode + QStringLiteral("_enabled"), enabled}, {mode + QStringLiteral("_enabled_v2"), enabled}});
}

bool SnapModes::get_mode(const QString& mode) {
  _ensure_loaded();
  if (mode == QLatin1String("slope")) return slope_enabled;
  if (mode == QLatin1String("edge")) return edge_enabled;
  if (mode == QLatin1String("length")) return length_enabled;
  return false;
}

bool SnapModes::is_snap_to_objects() {
  _ensure_loaded();
  return snap_to_objects_enabled;
}

// --- geometry

bool SnapModes::is_box_like(const QString& shape) {
  // An empty shape counts as a box, in line with the "Cube" default of the neighbour records.
  return shape.isEmpty() || shape == QLatin1String("Cube") || shape == QLatin1String("SpawnBlock") ||
         shape == QLatin1String("SeatBlock") || shape == QLatin1String("Block");
}

engine::vec3 SnapModes::world_half(const engine::MeshNode* block) {
  if (!block || block->is_queued_for_deletion()) return engine::vec3(0.0f);
  engine::vec3 size(1.0f);
  if (const engine::MeshPtr& mesh = block->mesh()) {
    // A mesh box with no extent at all falls back to the unit cube; a flat one, zero on one axis,
    // keeps its size.
    const engine::vec3 s = mesh->aabb().size;
    if (s.x != 0.0f || s.y != 0.0f || s.z != 0.0f) size = s;
  }
  const engine::vec3 h = size * 0.5f;
  const engine::mat3& b = block->global_transform().basis;  // columns: local axes in world space, scaled
  engine::vec3 out;
  // Each world axis adds up the absolute reach of the three scaled local axes: a unit cube turned
  // 45 degrees about Y reaches 0.354 + 0.354, about 0.707, along X.
  for (int i = 0; i < 3; ++i) out[i] = std::abs(b[0][i]) * h.x + std::abs(b[1][i]) * h.y + std::abs(b[2][i]) * h.z;
  return out;
}

double SnapModes::snap_edge(const engine::vec3& candidate, const engine::vec3& half, int axis,
                            const SnapNeighbors& others, double tol) {
  // A bad axis gives 0.0 rather than the input, since there is no component to return.
  if (axis < 0 || axis > 2) return 0.0;
  const double value = candidate[axis];
  const double own = half[axis];
  double best = value;
  double best_dist = tol;
  for (const SnapNeighbor& n : others) {
    if (!near_for_axis(candidate, half, n, axis, tol)) continue;
    const double faces[2] = {double(n.position[axis]) - n.half[axis], double(n.position[axis]) + n.half[axis]};
    // Either side of the block may meet either face, which gives touching and aligned positions.
    // At 1.1 with an own half of 0.5, a neighbour at 0 with half 0.5 has a face at 0.5; 0.5 + 0.5
    // = 1.0 is 0.1 away and wins under a tol of 0.25.
    for (double f : faces) {
      consider(value, f + own, best, best_dist);
      consider(value, f - own, best, best_dist);
    }
  }
  return best;
}

double SnapModes::snap_vertical(const engine::vec3& candidate, const engine::vec3& half, const SnapNeighbors& others,
                                double tol) {
  const double value = candidate.y;
  double best = value;
  double best_dist = tol;
  for (const SnapNeighbor& n : others) {
    // The distance test comes first so that shape_text, which may read block metadata, runs for
    // near neighbours only.
    if (!near_for_axis(candidate, half, n, 1, tol) || !is_box_like(n.shape_text())) continue;
    // Just the two touching heights are tried, without the top-to-top alignment that snap_edge
    // offers.
    consider(value, double(n.position.y) + n.half.y + half.y, best, best_dist);
    consider(value, double(n.position.y) - n.half.y - half.y, best, best_dist);
  }
  return best;
}

double SnapModes::avoid_inside(const engine::vec3& candidate, const engine::vec3& half, const SnapNeighbors& others,
                               const QString& moving_shape) {
  if (!is_box_like(moving_shape)) return candidate.y;
  double y = candidate.y;
  // Taken from the starting height and not updated as y rises, so the order of the neighbours does
  // not change which of them count as overhead.
  const double own_top = double(candidate.y) + half.y;
  for (const SnapNeighbor& n : others) {
    if (std::abs(double(candidate.x) - n.position.x) >= double(half.x) + n.half.x - INSIDE_ALLOWANCE) continue;
    if (std::abs(double(candidate.z) - n.position.z) >= double(half.z) + n.half.z - INSIDE_ALLOWANCE) continue;
    if (!is_box_like(n.shape_text())) continue;
    const double bottom = double(n.position.y) - n.half.y;
    const double top = double(n.position.y) + n.half.y;
    if (own_top <= bottom + 0.001) continue;  // wholly below it
    // y can only rise, so the highest top wins. With half 0.5 at y 0.8 over a top at 0.5, the
    // underside at 0.3 is too low and y becomes 1.0. The 0.001 margin leaves a block alone that
    // already rests on the top.
    if (y - half.y < top - 0.001) y = std::max(y, top + half.y);
  }
  return y;
}

double SnapModes::snap_length(const engine::vec3& size, int axis, const SnapNeighbors& others, double tol) {
  if (axis < 0 || axis > 2) return 0.0;
  const double value = size[axis];
  double best = value;
  double best_dist = tol;
  for (const SnapNeighbor& n : others) {
    const double other = 2.0 * n.half[axis];
    // A neighbour with practically no extent on this axis is passed over, or it could pull a small
    // size to zero.
    if (other <= 0.0001) continue;
    consider(value, other, best, best_dist);
  }
  return best;
}

engine::vec3 SnapModes::snap_slope_rotation(const engine::vec3& current_rot, const std::optional<SnapNeighbor>& near_entry,
                                            double tol_deg) {
  if (!near_entry) return current_rot;
  // X is tried before Z and the first match returns, so one call changes at most one axis and
  // leaves Y alone. A neighbour tilted 30 degrees draws 26 to 30 under a tolerance of 6.
  for (int axis : {0, 2}) {
    const double theirs = wrap_degrees(double(near_entry->rotation[axis]) * 180.0 / M_PI);
    const double own = wrap_degrees(double(current_rot[axis]) * 180.0 / M_PI);
    // A nearly level neighbour is skipped, so it cannot flatten a slight tilt.
    if (std::abs(theirs) < MIN_TILT_DEG) continue;
    if (std::abs(theirs - own) <= tol_deg + EQUAL_ANGLE) {
      engine::vec3 out = current_rot;
      out[axis] = float(theirs * M_PI / 180.0);
      return out;
    }
  }
  return current_rot;
}
