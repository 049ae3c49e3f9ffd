#pragma once

#include "engine/math/math.h"

#include <QString>
#include <QVariantMap>

namespace engine {
class Light3D;
}

// Where a Light entity's light stands and which way it shines, the same in
// the Studio and in the game: its facing in the block's own axes, the
// orientation that points the light's -Z along it with the record's tilt,
// the offset that puts a spot on the face it shines out of, and the light's
// own settings (colour, brightness, range, cone).
class LightPlacement {
public:
  static constexpr float ATTENUATION = 0.5f;
  static constexpr double DEFAULT_BRIGHTNESS = 2.0;
  static constexpr double DEFAULT_RANGE = 10.0;
  static constexpr double DEFAULT_ANGLE = 89.0;
  static inline const QString TYPE_TAG = QStringLiteral("light_type");

  // The record's LightType, "Point" when missing.
  static QString light_type(const QVariantMap& record);
  static bool is_spot(const QString& light_type) { return light_type == QLatin1String("Spot"); }
  // "Top", "Bottom", "Front", "Back", "Left", "Right"; any other text is up.
  static engine::vec3 facing_local_dir(const QString& facing);
  // The record's Facing ("Top" when missing) in the block's own axes.
  static engine::vec3 record_facing(const QVariantMap& record);
  // A frame whose -Z points along d; up is +Y unless d is nearly vertical.
  static engine::mat3 basis_from_dir(const engine::vec3& d);
  // basis_from_dir(dir) turned about its own X by rot_x (held to -90..90)
  // and then about its own Y by rot_y (degrees).
  static engine::mat3 orientation(const engine::vec3& dir, double rot_x, double rot_y);
  // The spot's place on its block: per axis the half extent with the sign of
  // the beam, 0 where the beam has no part along that axis.
  static engine::vec3 face_offset_local(const engine::mat3& orientation, const engine::vec3& half);
  // Angle clamped to 1..89, halved.
  static float cone_half_angle(double angle);
  // Colour, brightness, range, attenuation and cone; no shadows, no specular.
  static void apply_settings(engine::Light3D* light, const QVariantMap& record);
  static QString vec_text(const engine::vec3& v);
};
