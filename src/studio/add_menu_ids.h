#pragma once

#include <array>

// The ids of the ribbon's Insert and Add Element popups, which the root
// answers: a shape's id is its position in SHAPES.
namespace add_menu_ids {

// The shapes the editor inserts; the position is the shape id everywhere.
inline constexpr std::array<const char*, 8> SHAPES{"Cube",  "Sphere",     "Cylinder",  "Wedge",
                                                   "Torus", "SpawnBlock", "SeatBlock", "Sculpture"};
// Add Element popup ids; the component kinds take their own (world/component_kinds.h).
inline constexpr int AE_BASE = 100;
inline constexpr int AE_SCRIPT = 200;
inline constexpr int AE_MODEL = 201;

}  // namespace add_menu_ids
