/*
 * Generates the sky material's setters from one macro, so that they share the same change check
 * and notification.
 */
#include "engine/scene/procedural_sky_material.h"

namespace engine {

// The field is stored before changed() runs, so whatever reacts to it reads the new value; setting
// an equal value notifies nobody.
#define ZV_SETTER(fn, field, type)         \
  void ProceduralSkyMaterial::fn(type v) { \
    if (field == v) return;                \
    field = v;                             \
    changed();                             \
  }

ZV_SETTER(set_sky_top_color, _sky_top, const Color&)
ZV_SETTER(set_sky_horizon_color, _sky_horizon, const Color&)
ZV_SETTER(set_sky_curve, _sky_curve, float)
ZV_SETTER(set_ground_bottom_color, _ground_bottom, const Color&)
ZV_SETTER(set_ground_horizon_color, _ground_horizon, const Color&)
ZV_SETTER(set_ground_curve, _ground_curve, float)
ZV_SETTER(set_sun_angle_max, _sun_angle_max, float)
ZV_SETTER(set_sun_curve, _sun_curve, float)

#undef ZV_SETTER

}  // namespace engine
