#pragma once

#include "engine/math/math.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace engine {
class MeshNode;
}  // namespace engine

// One other block as the snap functions see it. Fields left unset are zero;
// the shape defaults to a cube.
struct SnapNeighbor {
  engine::MeshNode* block = nullptr;
  engine::vec3 position{0.0f};
  engine::vec3 half{0.0f};
  engine::vec3 rotation{0.0f};  // Euler radians about X, Y, Z
  QString shape = QStringLiteral("Cube");
  // The shape is the block's metadata `type`, read only when a pull needs it
  // (most neighbours of a drag frame are too far away to ask).
  bool shape_from_block = false;

  // The shape text: the block's `type` ("Cube" when missing), else `shape`.
  QString shape_text() const;
  // The record for a block as it stands now (its position, world half box,
  // rotation and shape).
  static SnapNeighbor of(engine::MeshNode* block);
  // A neighbour from a dictionary with "block", "position", "half",
  // "rotation" and "shape"; missing fields are zero. Not a dictionary: none.
  static std::optional<SnapNeighbor> from_variant(const QVariant& record);
  // The dictionaries of a list, anything that is not one skipped.
  static std::vector<SnapNeighbor> list_from_variants(const QVariantList& records);
};

using SnapNeighbors = std::vector<SnapNeighbor>;

// Snapping to other blocks: which kinds are on (class-wide, kept in the
// per-user data folder's "settings.cfg", section "snap") and the geometric
// pulls that the move and resize tools and the free drag apply on each drag
// frame. Grid rounding is the tools' own. The pulls change nothing; each
// returns the snapped value, or its input when nothing is near.
class SnapModes {
public:
  static constexpr const char* FILE_NAME = "settings.cfg";
  static constexpr const char* SECTION = "snap";

  // The switches; read the first time anything here is used.
  static inline bool snap_to_objects_enabled = true;
  static inline bool edge_enabled = true;
  static inline bool slope_enabled = false;
  static inline bool length_enabled = false;
  static constexpr double tolerance = 0.25;              // metres
  static constexpr double slope_angle_tolerance = 6.0;   // degrees
  static constexpr double length_tolerance = 0.06;       // metres
  // Boxes that merely touch sideways are not inside one another.
  static constexpr double INSIDE_ALLOWANCE = 0.02;
  static constexpr double MIN_TILT_DEG = 1.0;

  // Once per process; a failed read is not tried again.
  static void _ensure_loaded();
  // Forgets the switches and the load, so the next use reads the file again.
  static void unload();
  static QString settings_path();

  // The master switch and all three modes at once.
  static void set_snap_to_objects(bool enabled);
  // "slope", "edge" or "length"; another name changes no switch but is
  // still stored.
  static void set_mode(const QString& mode, bool enabled);
  static bool get_mode(const QString& mode);
  static bool is_snap_to_objects();

  static bool is_box_like(const QString& shape);
  // Half extents of the box along the world axes that encloses the block as
  // turned and scaled; (0, 0, 0) for no block.
  static engine::vec3 world_half(const engine::MeshNode* block);

  // The candidate's coordinate on the axis (0 X, 1 Y, 2 Z), flush with or
  // aligned to a near neighbour's face when one lies closer than tol.
  static double snap_edge(const engine::vec3& candidate, const engine::vec3& half, int axis,
                          const SnapNeighbors& others, double tol);
  // The candidate's Y resting on or hanging under a near box-like neighbour.
  static double snap_vertical(const engine::vec3& candidate, const engine::vec3& half, const SnapNeighbors& others,
                              double tol);
  // The candidate's Y, lifted onto any box-like neighbour it would sink into.
  static double avoid_inside(const engine::vec3& candidate, const engine::vec3& half, const SnapNeighbors& others,
                             const QString& moving_shape = QStringLiteral("Cube"));
  // The size on the axis matched to a neighbour's size within tol.
  static double snap_length(const engine::vec3& size, int axis, const SnapNeighbors& others, double tol);
  // The rotation with the neighbour's X (else Z) tilt copied in when it is
  // within tol_deg; none gives the rotation unchanged.
  static engine::vec3 snap_slope_rotation(const engine::vec3& current_rot, const std::optional<SnapNeighbor>& near_entry,
                                          double tol_deg);

private:
  static inline bool _loaded = false;
  // Stores the keys into the file's section, keeping everything else.
  static void _store(const QList<QPair<QString, bool>>& keys);
};
